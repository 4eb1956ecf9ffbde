#pragma once
// A rigid body: makes its object (and the colliders under it) move under forces,
// gravity and contacts. The body's placement is its object's placement: the physics
// step writes the object, and moving the object from a script teleports the body
// (kinematic bodies are driven by their object instead).

#include <cstdint>
#include <string_view>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/physics/Physics.h"

namespace Tolvane::Platform {

class FieldVisitor;

namespace detail {
struct BodyRec;
class PhysicsWorld;
} // namespace detail

enum class CollisionDetectionMode { Discrete = 0, Continuous = 1 };
std::string_view enumName(CollisionDetectionMode m);

// Bits of Rigidbody::constraints.
enum RigidbodyConstraints : std::int32_t {
    FreezePositionX = 1 << 1,
    FreezePositionY = 1 << 2,
    FreezePositionZ = 1 << 3,
    FreezeRotationX = 1 << 4,
    FreezeRotationY = 1 << 5,
    FreezeRotationZ = 1 << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

class Rigidbody : public Component {
public:
    // Plain fields: changes apply at the next physics step.
    float mass = 1.0f;           // kg
    float drag = 0.0f;           // linear damping, 1/s
    float angularDrag = 0.05f;   // angular damping, 1/s
    bool useGravity = true;
    Vector3 centerOfMass;        // in the object's local axes (metres, unscaled)
    std::int32_t constraints = 0; // RigidbodyConstraints bits
    bool canSleep = true;        // false keeps the body awake (cars, moving platforms)
    float maxAngularVelocity = 50.0f; // rad/s
    CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;

    // --- kinematic switch: a kinematic body is moved by its object (or movePosition)
    // and pushes dynamic bodies without being pushed. Applies at once.
    bool isKinematic() const { return kinematic_; }
    void isKinematic(bool value);

    // --- velocities (world axes) ---
    Vector3 velocity() const;
    void velocity(Vector3 v);
    Vector3 angularVelocity() const; // rad/s
    void angularVelocity(Vector3 w);
    // Velocity of a world point moving with the body.
    Vector3 getPointVelocity(Vector3 worldPoint) const;
    Vector3 worldCenterOfMass() const;

    // --- forces ---
    void addForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void addRelativeForce(Vector3 localForce, ForceMode mode = ForceMode::Force);
    void addTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(Vector3 localTorque, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(Vector3 force, Vector3 worldPosition, ForceMode mode = ForceMode::Force);

    // --- placement (the body's own; inside a physics step it leads the object's) ---
    Vector3 position() const;
    Quaternion rotation() const;
    // Teleports the body (and its object) at once, keeping velocities.
    void position(Vector3 p);
    void rotation(Quaternion q);
    // Kinematic bodies: move there over the next step (contacts see the motion).
    // Dynamic bodies: the same as position() / rotation().
    void movePosition(Vector3 p);
    void moveRotation(Quaternion q);

    // --- sleep ---
    bool isSleeping() const;
    void sleep();
    void wakeUp();

    bool inWorld() const { return rec_ != nullptr; }

    void onEnable() override;
    void onDisable() override;
    void visitFields(FieldVisitor& v) override;

private:
    friend class detail::PhysicsWorld;
    friend class Physics;
    detail::BodyRec* rec_ = nullptr;
    bool kinematic_ = false;
    // Kept while the body is out of the world.
    Vector3 pendingVelocity_, pendingAngular_;
};

} // namespace Tolvane::Platform
