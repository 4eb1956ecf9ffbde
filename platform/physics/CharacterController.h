#pragma once
// A simple character mover: a capsule moved by scripts, sliding along what it hits
// and standing on slopes up to `slopeLimit`. It is a collider (it enters triggers and
// blocks rays) but not a rigid body: gravity is the script's business (or
// simpleMove's), and it neither pushes bodies nor is pushed by them.

#include <cstdint>

#include "platform/physics/Collider.h"

namespace Tolvane::Platform {

enum CollisionFlags : std::int32_t { CollidedNone = 0, CollidedSides = 1, CollidedAbove = 2, CollidedBelow = 4 };

class CharacterController : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;       // total, caps included; the capsule stands on the Y axis
    float slopeLimit = 45.0f;  // degrees
    float stepOffset = 0.3f;   // steps up to this height are climbed
    float skinWidth = 0.02f;
    float minMoveDistance = 0.001f;

    // Moves by `motion` (metres, world axes) with collisions; returns where it was
    // touched (CollisionFlags bits).
    std::int32_t move(Vector3 motion);
    // Moves at `speed` (m/s, horizontal) for this frame's time, with gravity.
    bool simpleMove(Vector3 speed);
    bool isGrounded() const { return grounded_; }
    std::int32_t collisionFlags() const { return flags_; }
    // Velocity of the last move, m/s.
    Vector3 velocity() const { return velocity_; }

    Kind kind() const override { return Kind::Character; }
    void visitFields(FieldVisitor& v) override;

protected:
    std::unique_ptr<btCollisionShape> buildShape(Vector3 scale) override;
    bool shapeFieldsChanged() const override { return radius != built_[0] || height != built_[1]; }
    void markShapeBuilt() override { built_[0] = radius, built_[1] = height; }

private:
    float built_[2] = {0, 0};
    bool grounded_ = false;
    std::int32_t flags_ = 0;
    Vector3 velocity_;
    float fallSpeed_ = 0;
};

} // namespace Tolvane::Platform
