#pragma once
// Colliders: the shapes of the physics world. A collider under a Rigidbody (on the
// same object or an ancestor) is part of that body; any other collider is static.
// A trigger reports overlaps (onTriggerEnter/Stay/Exit) instead of colliding.
//
// Shapes are built from the fields and the object's scale when the collider is
// enabled; field changes are picked up at the next physics step.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Bounds.h"
#include "platform/base/Math.h"
#include "platform/engine/Component.h"

class btCollisionShape;

namespace Tolvane::Platform {

class Rigidbody;
class FieldVisitor;

namespace detail {
struct ColliderRec;
class PhysicsWorld;
} // namespace detail

// Surface properties. Bullet multiplies the values of the two touching surfaces; we
// store square roots, so a contact gets the geometric mean of the two.
struct PhysicMaterial {
    std::string name;        // ground material lookups (tyre grip, smoke) use it
    float friction = 0.6f;
    float bounciness = 0.0f;
    void visitFields(FieldVisitor& v);
    bool operator==(const PhysicMaterial&) const = default;
};

class Collider : public Component {
public:
    enum class Kind { Box, Sphere, Capsule, Mesh, Terrain, Character };

    bool isTrigger = false;
    // A trigger meets only colliders on these layers (bit n: layer n; all by default).
    // A sensor that listens for one kind of object keeps its pairs, and their cost,
    // to that kind. Changes are picked up at the next physics step.
    std::uint32_t triggerLayers = 0xFFFFFFFFu;
    Vector3 center; // local offset of the shape
    PhysicMaterial material;

    // The body this collider belongs to, or none when static.
    Rigidbody* attachedRigidbody() const;
    bool inWorld() const { return rec_ != nullptr; }
    // World-space bounding box (empty when not in the world).
    Bounds bounds() const;
    // Ask for the shape to be rebuilt at the next step (fields and scale are also
    // compared every step; this forces it).
    void refresh();

    virtual Kind kind() const = 0;

    void onEnable() override;
    void onDisable() override;
    void visitFields(FieldVisitor& v) override;

protected:
    friend class detail::PhysicsWorld;
    // The shape for the given absolute scale, or none (with a log line) when the
    // fields cannot make one.
    virtual std::unique_ptr<btCollisionShape> buildShape(Vector3 scale) = 0;
    // True when the fields differ from those the current shape was built from.
    virtual bool shapeFieldsChanged() const = 0;
    // Remember the fields the shape was built from.
    virtual void markShapeBuilt() = 0;
    // Where the shape's origin sits in the object's rotated frame, in metres (the
    // scaled `center`; height fields add their own centring).
    virtual Vector3 shapeOrigin(Vector3 scale) const { return Vector3::scale(center, scale); }

    detail::ColliderRec* rec_ = nullptr;
    bool refreshRequested_ = false;
};

class BoxCollider : public Collider {
public:
    Vector3 size{1, 1, 1};
    Kind kind() const override { return Kind::Box; }
    void visitFields(FieldVisitor& v) override;

protected:
    std::unique_ptr<btCollisionShape> buildShape(Vector3 scale) override;
    bool shapeFieldsChanged() const override { return !(size == builtSize_); }
    void markShapeBuilt() override { builtSize_ = size; }

private:
    Vector3 builtSize_;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    Kind kind() const override { return Kind::Sphere; }
    void visitFields(FieldVisitor& v) override;

protected:
    std::unique_ptr<btCollisionShape> buildShape(Vector3 scale) override;
    bool shapeFieldsChanged() const override { return radius != builtRadius_; }
    void markShapeBuilt() override { builtRadius_ = radius; }

private:
    float builtRadius_ = 0;
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;  // total, caps included
    int direction = 1;    // axis: 0 X, 1 Y, 2 Z
    Kind kind() const override { return Kind::Capsule; }
    void visitFields(FieldVisitor& v) override;

protected:
    std::unique_ptr<btCollisionShape> buildShape(Vector3 scale) override;
    bool shapeFieldsChanged() const override {
        return radius != built_[0] || height != built_[1] || static_cast<float>(direction) != built_[2];
    }
    void markShapeBuilt() override { built_[0] = radius, built_[1] = height, built_[2] = static_cast<float>(direction); }

private:
    float built_[3] = {0, 0, 0};
};

// A triangle mesh. Static use keeps the exact triangles; under a rigid body the
// convex hull of the vertices is used (as with `convex` set). After changing the
// arrays in place call refresh(); setMesh does it.
class MeshCollider : public Collider {
public:
    std::vector<Vector3> vertices;
    std::vector<std::int32_t> triangles; // three vertex indices per triangle
    bool convex = false;

    void setMesh(std::vector<Vector3> vertices, std::vector<std::int32_t> triangles);
    Kind kind() const override { return Kind::Mesh; }
    void visitFields(FieldVisitor& v) override;
    MeshCollider();
    ~MeshCollider() override;

protected:
    std::unique_ptr<btCollisionShape> buildShape(Vector3 scale) override;
    bool shapeFieldsChanged() const override { return version_ != builtVersion_ || convex != builtConvex_; }
    void markShapeBuilt() override { builtVersion_ = version_, builtConvex_ = convex; }

private:
    struct MeshData;
    std::unique_ptr<MeshData> data_; // the arrays Bullet reads while the shape lives
    int version_ = 0, builtVersion_ = -1;
    bool builtConvex_ = false;
};

// A height field: `samplesX` × `samplesZ` heights in metres, row by row (Z rows of X
// samples), `spacing` metres apart. The object's position is the corner of sample (0, 0);
// the field extends along +X and +Z. After changing `heights` in place call refresh();
// setHeights does it.
class TerrainCollider : public Collider {
public:
    std::int32_t samplesX = 0;
    std::int32_t samplesZ = 0;
    Vector2 spacing{1, 1};
    std::vector<float> heights;

    // Replaces the heights; false (with a log line) when the sizes do not match.
    bool setHeights(int samplesX, int samplesZ, Vector2 spacing, std::vector<float> heights);
    // The height of the surface at a world point's X, Z (bilinear), or 0 outside.
    float sampleHeight(Vector3 worldPoint) const;
    Kind kind() const override { return Kind::Terrain; }
    void visitFields(FieldVisitor& v) override;
    ~TerrainCollider() override;

protected:
    std::unique_ptr<btCollisionShape> buildShape(Vector3 scale) override;
    bool shapeFieldsChanged() const override { return version_ != builtVersion_; }
    void markShapeBuilt() override { builtVersion_ = version_; }
    Vector3 shapeOrigin(Vector3 scale) const override;

private:
    friend class detail::PhysicsWorld;
    std::vector<float> built_; // the copy Bullet reads
    float minHeight_ = 0, maxHeight_ = 0;
    int version_ = 0, builtVersion_ = -1;
};

} // namespace Tolvane::Platform
