/*
 * Builds the Bullet shapes of box, sphere, capsule, mesh and height-field colliders and answers
 * queries about them. Enabling a collider registers it with PhysicsWorld; each buildShape takes a
 * scale and returns a shape with it applied, or null when the fields cannot give one. bounds and
 * attachedRigidbody read the record rec_ and give empty results without it. Triangle-mesh and
 * terrain shapes point into arrays the collider owns, while setMesh and setHeights only replace
 * the source data and raise version_.
 */
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/physics/PhysicsWorld.h"

namespace Tolvane::Platform {

using detail::fromBt;
using detail::toBt;

namespace {
// Lower limit for a box's half-extents and a sphere's radius, so thin but positive sizes still
// give a shape.
constexpr float kMinSize = 0.001f;

std::string where(const Collider& c, const char* type) { return std::string(type) + " on \"" + c.gameObject().name() + "\""; }
} // namespace

void PhysicMaterial::visitFields(FieldVisitor& v) {
    v.field("name", name);
    v.field("friction", friction);
    v.field("bounciness", bounciness);
}

// --- Collider ---

void Collider::onEnable() { detail::PhysicsWorld::get().addCollider(*this); }

void Collider::onDisable() { detail::PhysicsWorld::get().removeCollider(*this); }

void Collider::visitFields(FieldVisitor& v) {
    v.field("isTrigger", isTrigger);
    v.field("center", center);
    v.field("material", material);
}

// A body marked dead counts as none, so its Rigidbody pointer is not handed out.
Rigidbody* Collider::attachedRigidbody() const {
    if (!rec_ || !rec_->body || rec_->body->dead) return nullptr;
    return rec_->body->rb;
}

// Only records the request. Nothing is rebuilt inside this call, so bounds() still describes the
// present shape right afterwards.
void Collider::refresh() { refreshRequested_ = true; }

// World-space, axis-aligned box around the current shape. A collider without a shape or a placed
// object gives a default Bounds.
Bounds Collider::bounds() const {
    Bounds b;
    if (!rec_ || !rec_->shape) return b;
    btTransform t;
    if (rec_->object) {
        t = rec_->object->getWorldTransform();
    } else if (rec_->body && rec_->body->body) {
        // A collider that is part of a body has no object of its own, so its pose is the body's
        // pose combined with its place inside the body.
        t = rec_->body->body->getWorldTransform() * rec_->localInBody;
    } else {
        return b;
    }
    btVector3 mn, mx;
    rec_->shape->getAabb(t, mn, mx);
    b.center = fromBt((mn + mx) * 0.5f);
    b.extents = fromBt((mx - mn) * 0.5f);
    return b;
}

// --- primitives ---

void BoxCollider::visitFields(FieldVisitor& v) {
    Collider::visitFields(v);
    v.field("size", size);
}

std::unique_ptr<btCollisionShape> BoxCollider::buildShape(Vector3 scale) {
    Vector3 half = Vector3::scale(size, scale) * 0.5f;
    // Written as a negated test so that NaN is refused as well as zero and negative sizes.
    if (!(half.x > 0 && half.y > 0 && half.z > 0)) {
        Log::warning(where(*this, "BoxCollider") + ": size " + toString(size) + " is not positive; no shape");
        return nullptr;
    }
    half = {std::max(half.x, kMinSize), std::max(half.y, kMinSize), std::max(half.z, kMinSize)};
    return std::make_unique<btBoxShape>(toBt(half));
}

void SphereCollider::visitFields(FieldVisitor& v) {
    Collider::visitFields(v);
    v.field("radius", radius);
}

std::unique_ptr<btCollisionShape> SphereCollider::buildShape(Vector3 scale) {
    // A sphere cannot be stretched, so the largest axis wins: radius 0.5 under scale (1, 2, 3)
    // becomes 1.5.
    float r = radius * std::max({scale.x, scale.y, scale.z});
    if (!(r > 0)) {
        Log::warning(where(*this, "SphereCollider") + ": radius " + std::to_string(radius) + " is not positive; no shape");
        return nullptr;
    }
    return std::make_unique<btSphereShape>(std::max(r, kMinSize));
}

void CapsuleCollider::visitFields(FieldVisitor& v) {
    Collider::visitFields(v);
    v.field("radius", radius);
    v.field("height", height);
    v.field("direction", direction);
}

std::unique_ptr<btCollisionShape> CapsuleCollider::buildShape(Vector3 scale) {
    if (direction < 0 || direction > 2) {
        Log::warning(where(*this, "CapsuleCollider") + ": direction " + std::to_string(direction) +
                     " is not 0, 1 or 2; using 1 (Y)");
        // The field itself is corrected, so later builds do not warn again and visitFields then
        // sees 1.
        direction = 1;
    }
    // The length follows the capsule's own axis and the radius the larger of the other two. With
    // direction 0, scale (2, 1, 3), radius 0.5 and height 4, the radius is 1.5 and the cylinder 8
    // - 3 = 5.
    float axisScale = direction == 0 ? scale.x : (direction == 1 ? scale.y : scale.z);
    float radialScale = direction == 0 ? std::max(scale.y, scale.z)
                                       : (direction == 1 ? std::max(scale.x, scale.z) : std::max(scale.x, scale.y));
    float r = radius * radialScale;
    if (!(r > 0)) {
        Log::warning(where(*this, "CapsuleCollider") + ": radius is not positive; no shape");
        return nullptr;
    }
    float cylinder = std::max(0.0f, height * axisScale - 2 * r);
    switch (direction) {
    case 0: return std::make_unique<btCapsuleShapeX>(r, cylinder);
    case 2: return std::make_unique<btCapsuleShapeZ>(r, cylinder);
    default: return std::make_unique<btCapsuleShape>(r, cylinder);
    }
}

// --- mesh ---

struct MeshCollider::MeshData {
    std::vector<btVector3> points;
    std::vector<int> indices;
    // Refers to `points` and `indices` by address, so neither may be resized once this exists.
    // Being declared last, it is destroyed first.
    std::unique_ptr<btTriangleIndexVertexArray> array;
};

// Defined here, where MeshData is a complete type.
MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;

void MeshCollider::visitFields(FieldVisitor& v) {
    Collider::visitFields(v);
    v.field("vertices", vertices);
    v.field("triangles", triangles);
    v.field("convex", convex);
}

// Indices are not checked here; buildShape does that. Assigning the two fields directly does not
// raise version_.
void MeshCollider::setMesh(std::vector<Vector3> v, std::vector<std::int32_t> t) {
    vertices = std::move(v);
    triangles = std::move(t);
    ++version_;
}

std::unique_ptr<btCollisionShape> MeshCollider::buildShape(Vector3 scale) {
    if (vertices.empty() && triangles.empty()) return nullptr; // not given yet
    auto data = std::make_unique<MeshData>();
    data->points.reserve(vertices.size());
    for (const Vector3& v : vertices) data->points.push_back(toBt(Vector3::scale(v, scale)));
    // Bullet's triangle-mesh shape is meant for static geometry, so a mesh that belongs to a body
    // becomes a hull even when `convex` is off. A hull ignores `triangles`.
    const bool hull = convex || (rec_ && rec_->body);
    if (hull) {
        if (data->points.size() < 4) {
            Log::warning(where(*this, "MeshCollider") + ": a convex mesh needs at least 4 vertices (has " +
                         std::to_string(vertices.size()) + "); no shape");
            return nullptr;
        }
        // The stride is a whole btVector3, which skips its unused fourth component. Bullet copies
        // these points, unlike the arrays of the triangle mesh below.
        auto shape = std::make_unique<btConvexHullShape>(&data->points[0][0], static_cast<int>(data->points.size()),
                                                         static_cast<int>(sizeof(btVector3)));
        shape->optimizeConvexHull();
        // Has to follow the optimization, because it caches the bounds of the points that remain.
        shape->recalcLocalAabb();
        data_ = std::move(data);
        return shape;
    }
    if (triangles.size() % 3 != 0)
        Log::warning(where(*this, "MeshCollider") + ": " + std::to_string(triangles.size()) +
                     " triangle indices is not a multiple of 3; the rest is ignored");
    int skipped = 0;
    const int n = static_cast<int>(vertices.size());
    // Stops before an incomplete last triangle: seven indices give triangles at 0 and 3, and index
    // 6 is left out.
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        // Bullet would use a bad index to read outside `points`. With no vertices every triangle
        // is dropped here, and the empty test below returns before points[0] is touched.
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) {
            ++skipped;
            continue;
        }
        data->indices.insert(data->indices.end(), {a, b, c});
    }
    if (skipped)
        Log::warning(where(*this, "MeshCollider") + ": skipped " + std::to_string(skipped) +
                     " triangles with vertex indices outside 0.." + std::to_string(n - 1));
    if (data->indices.empty()) {
        Log::warning(where(*this, "MeshCollider") + ": no valid triangles; no shape");
        return nullptr;
    }
    data->array = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(data->indices.size() / 3), data->indices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(data->points.size()), &data->points[0][0], static_cast<int>(sizeof(btVector3)));
    auto shape = std::make_unique<btBvhTriangleMeshShape>(data->array.get(), true);
    // The shape keeps pointing at the arrays, so they live as long as it does.
    data_ = std::move(data);
    return shape;
}

// --- height field ---

TerrainCollider::~TerrainCollider() = default;

void TerrainCollider::visitFields(FieldVisitor& v) {
    Collider::visitFields(v);
    v.field("samplesX", samplesX);
    v.field("samplesZ", samplesZ);
    v.field("spacing", spacing);
    v.field("heights", heights);
}

bool TerrainCollider::setHeights(int sx, int sz, Vector2 sp, std::vector<float> h) {
    // The counts are widened before multiplying so that the product cannot overflow int. On a
    // mismatch, such as 11 heights for 3 x 4 samples, all fields keep their old values.
    if (sx < 2 || sz < 2 || h.size() != static_cast<std::size_t>(sx) * static_cast<std::size_t>(sz)) {
        Log::warning(where(*this, "TerrainCollider") + ": " + std::to_string(h.size()) + " heights for " +
                     std::to_string(sx) + " x " + std::to_string(sz) + " samples; heights not changed");
        return false;
    }
    samplesX = sx;
    samplesZ = sz;
    spacing = sp;
    heights = std::move(h);
    ++version_;
    return true;
}

std::unique_ptr<btCollisionShape> TerrainCollider::buildShape(Vector3 scale) {
    if (heights.empty() && samplesX == 0 && samplesZ == 0) return nullptr; // not given yet
    // Checked again because the fields can also be set without going through setHeights.
    if (samplesX < 2 || samplesZ < 2 || heights.size() != static_cast<std::size_t>(samplesX) * samplesZ) {
        Log::warning(where(*this, "TerrainCollider") + ": " + std::to_string(heights.size()) + " heights for " +
                     std::to_string(samplesX) + " x " + std::to_string(samplesZ) + " samples; no shape");
        return nullptr;
    }
    if (!(spacing.x > 0 && spacing.y > 0)) {
        Log::warning(where(*this, "TerrainCollider") + ": spacing must be positive; no shape");
        return nullptr;
    }
    // The shape reads this copy by pointer, so later edits to `heights` do not alter the collision
    // surface until a rebuild.
    built_ = heights;
    // Must come before the minimum and maximum are taken: NaN would upset the comparisons and an
    // infinity would ruin the bounds.
    for (float& v : built_)
        if (!std::isfinite(v)) v = 0;
    auto [mn, mx] = std::minmax_element(built_.begin(), built_.end());
    minHeight_ = *mn;
    maxHeight_ = *mx;
    // Gives a nearly flat field some thickness without moving its middle: a field flat at 2 spans
    // 1.95 to 2.05, so shapeOrigin still centres it on 2.
    if (maxHeight_ - minHeight_ < 0.1f) {
        minHeight_ -= 0.05f;
        maxHeight_ += 0.05f;
    }
    auto shape = std::make_unique<btHeightfieldTerrainShape>(samplesX, samplesZ, built_.data(), minHeight_, maxHeight_, 1,
                                                             false);
    // Bullet puts samples one unit apart, so the spacing enters through the scaling. spacing.y is
    // the distance along Z, not a height.
    shape->setLocalScaling(btVector3(spacing.x * scale.x, scale.y, spacing.y * scale.z));
    shape->buildAccelerator();
    return shape;
}

Vector3 TerrainCollider::shapeOrigin(Vector3 scale) const {
    // Bullet centres the field on its bounding box.
    Vector3 half{0.5f * (samplesX - 1) * spacing.x * scale.x, 0.5f * (minHeight_ + maxHeight_) * scale.y,
                 0.5f * (samplesZ - 1) * spacing.y * scale.z};
    // Puts sample (0, 0) at the scaled `center`: five samples 2 apart span 8, so the shape's
    // origin lies 4 further along X. The height range comes from buildShape, which must therefore
    // have run first.
    return Vector3::scale(center, scale) + half;
}

// Reads `heights` and not the built copy, so it reflects new data before the shape does. Invalid
// data or a point outside the grid gives a world height of 0.
float TerrainCollider::sampleHeight(Vector3 p) const {
    if (samplesX < 2 || samplesZ < 2 || heights.size() != static_cast<std::size_t>(samplesX) * samplesZ) return 0;
    Vector3 local = gameObject().inverseTransformPoint(p) - center;
    float fx = local.x / spacing.x, fz = local.z / spacing.y;
    if (fx < 0 || fz < 0 || fx > samplesX - 1 || fz > samplesZ - 1) return 0;
    // Keeps the far edge inside the last cell: with five samples, fx = 4 gives x0 = 3 and tx = 1,
    // so x0 + 1 stays a valid index.
    int x0 = std::min(static_cast<int>(fx), samplesX - 2), z0 = std::min(static_cast<int>(fz), samplesZ - 2);
    float tx = fx - x0, tz = fz - z0;
    // Samples are stored row by row along X, one row for each Z.
    auto at = [&](int x, int z) { return heights[static_cast<std::size_t>(z) * samplesX + x]; };
    // Blends along X in both rows, then along Z. Rows (0, 2) and (4, 6) with tx 0.5 give 1 and 5,
    // and tz 0.25 gives 2. Bullet splits each cell into two triangles, so inside an uneven cell
    // the collision surface can differ slightly.
    float h0 = at(x0, z0) + (at(x0 + 1, z0) - at(x0, z0)) * tx;
    float h1 = at(x0, z0 + 1) + (at(x0 + 1, z0 + 1) - at(x0, z0 + 1)) * tx;
    float local_h = h0 + (h1 - h0) * tz;
    return gameObject().transformPoint(Vector3{local.x, local_h, local.z} + center).y;
}

} // namespace Tolvane::Platform

TOLVANE_COMPONENT(Tolvane::Platform::BoxCollider, "BoxCollider")
TOLVANE_COMPONENT(Tolvane::Platform::SphereCollider, "SphereCollider")
TOLVANE_COMPONENT(Tolvane::Platform::CapsuleCollider, "CapsuleCollider")
TOLVANE_COMPONENT(Tolvane::Platform::MeshCollider, "MeshCollider")
TOLVANE_COMPONENT(Tolvane::Platform::TerrainCollider, "TerrainCollider")
