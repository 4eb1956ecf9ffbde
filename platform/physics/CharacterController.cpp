/*
 * Moves a capsule through the physics world by sweeping it instead of simulating it. simpleMove
 * turns a horizontal speed and an accumulated fall speed into one motion and hands it to move,
 * which sweeps up to four times, climbing low steps or sliding along what stops it, then writes
 * the result to both the GameObject and the Bullet object. flags_, grounded_ and velocity_ are
 * left over from the last move, and simpleMove reads grounded_ from the call before to decide
 * whether a fall goes on.
 */
#include "platform/physics/CharacterController.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"
#include "platform/physics/PhysicsWorld.h"

namespace Tolvane::Platform {

using detail::fromBt;
using detail::toBt;

namespace {

// The nearest hit of the capsule swept along a motion, ignoring itself, triggers and
// surfaces it moves away from (so a capsule that starts touching can leave).
struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
    const btCollisionObject* self;
    std::uint32_t mask;
    // Unit direction of the sweep. Normalizing needs a non-zero motion, which the length test in
    // move's sweep lambda ensures.
    btVector3 dir;
    SweepCallback(const btCollisionObject* s, std::uint32_t m, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), self(s), mask(m), dir((to - from).normalized()) {}
    // Replaces Bullet's own group and mask test: only the layer bit in `mask` decides, so a layer
    // must be below 32. Objects without a PhysObj tag are passed through.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (o == self) return false;
        auto* tag = static_cast<detail::PhysObj*>(o->getUserPointer());
        if (!tag || tag->trigger) return false;
        return (mask & (1u << tag->layer)) != 0;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Returning the current closest fraction drops this hit without shortening the sweep.
        // Walking into a wall gives a dot of -1 and counts; gliding along it gives 0 and does not.
        if (n.dot(dir) > -1e-3f) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
    }
};

} // namespace

void CharacterController::visitFields(FieldVisitor& v) {
    Collider::visitFields(v);
    v.field("radius", radius);
    v.field("height", height);
    v.field("slopeLimit", slopeLimit);
    v.field("stepOffset", stepOffset);
    v.field("skinWidth", skinWidth);
    v.field("minMoveDistance", minMoveDistance);
}

std::unique_ptr<btCollisionShape> CharacterController::buildShape(Vector3 scale) {
    float r = radius * std::max(scale.x, scale.z);
    float hgt = height * scale.y;
    if (!(r > 0) || !(hgt > 0)) {
        Log::warning("CharacterController on \"" + gameObject().name() + "\": radius and height must be positive; no shape");
        return nullptr;
    }
    // Bullet wants the length between the cap centres, not the total height: radius 0.5 and height
    // 2 give 1. A height below twice the radius gives 0, a sphere that is taller than the height
    // asked for.
    return std::make_unique<btCapsuleShape>(r, std::max(0.0f, hgt - 2 * r));
}

std::int32_t CharacterController::move(Vector3 motion) {
    GameObject& g = gameObject();
    const Vector3 start = g.position();
    auto& world = detail::PhysicsWorld::get();
    flags_ = CollidedNone;
    // Without a physics object the motion is applied in full, with no collision test, and the
    // controller counts as airborne.
    if (!rec_ || !rec_->object || !world.exists()) {
        g.position(start + motion);
        grounded_ = false;
        float dt = Time::deltaTime();
        velocity_ = dt > 0 ? motion / dt : Vector3{};
        return flags_;
    }
    // A motion this short leaves the position and grounded_ as they were, so a standing character
    // stays grounded even though flags_ is now empty.
    if (motion.magnitude() < minMoveDistance) {
        velocity_ = {};
        return flags_;
    }
    // The cast holds because buildShape makes nothing but a btCapsuleShape, which is convex.
    auto* shape = static_cast<btConvexShape*>(rec_->shape.get());
    const Quaternion rot = g.rotation();
    const Vector3 offset = rot * shapeOrigin(detail::PhysicsWorld::absScale(g));
    // Compared with the y of a unit normal: at 45 degrees the limit is about 0.707, so a 30 degree
    // slope (0.866) is floor and a 60 degree one (0.5) is a side.
    const float cosSlope = std::cos(slopeLimit * kDeg2Rad);
    const std::uint32_t mask = Physics::collisionMask(g.layer());
    btQuaternion q = toBt(Quaternion::identity());

    // One sweep: how far along `delta` the capsule gets, and what it hit.
    auto sweep = [&](Vector3 from, Vector3 delta, Vector3& normal) -> float {
        float len = delta.magnitude();
        if (len < 1e-6f) return 1.0f;
        btTransform a(q, toBt(from)), b(q, toBt(from + delta));
        SweepCallback cb(rec_->object.get(), mask, a.getOrigin(), b.getOrigin());
        world.world()->convexSweepTest(shape, a, b, cb);
        if (!cb.hasHit()) return 1.0f;
        normal = fromBt(cb.m_hitNormalWorld.normalized());
        // Stops skinWidth short of the contact, measured along the motion. With a length of 0.1, a
        // hit at 0.5 and a skin of 0.02, the result is 0.5 - 0.2 = 0.3. The clamp keeps a capsule
        // already within the skin from being moved backwards.
        return std::max(0.0f, cb.m_closestHitFraction - skinWidth / len);
    };
    auto classify = [&](Vector3 n) {
        if (n.y >= cosSlope) return static_cast<std::int32_t>(CollidedBelow);
        if (n.y <= -0.7f) return static_cast<std::int32_t>(CollidedAbove);
        return static_cast<std::int32_t>(CollidedSides);
    };

    // From here to the write-back, `pos` is the capsule's centre, not the object's position.
    Vector3 pos = start + offset;
    Vector3 remaining = motion;
    for (int iter = 0; iter < 4 && remaining.sqrMagnitude() > 1e-10f; ++iter) {
        Vector3 n;
        float f = sweep(pos, remaining, n);
        if (f >= 1.0f) {
            pos += remaining;
            break;
        }
        pos += remaining * f;
        std::int32_t kind = classify(n);
        Vector3 rest = remaining * (1.0f - f);
        if (kind == CollidedSides && stepOffset > 0) {
            // Try to climb: up, across, down onto something walkable.
            Vector3 horizontal{rest.x, 0, rest.z};
            Vector3 un, an, dn;
            // A low ceiling shortens the climb, so the later steps use the height really gained,
            // stepOffset * upF.
            float upF = sweep(pos, Vector3{0, stepOffset, 0}, un);
            Vector3 raised = pos + Vector3{0, stepOffset * upF, 0};
            float acrossF = sweep(raised, horizontal, an);
            if (acrossF > 0.05f) {
                Vector3 across = raised + horizontal * acrossF;
                // The extra two skin widths let the sweep reach ground slightly below the starting
                // level. For a 0.2 step, starting 0.02 above the floor and raised by 0.3, the gap
                // is 0.12; less the skin, the capsule drops 0.10 and ends 0.02 above the step.
                float downF = sweep(across, Vector3{0, -(stepOffset * upF + skinWidth * 2), 0}, dn);
                if (downF < 1.0f && dn.y >= cosSlope) {
                    pos = across + Vector3{0, -(stepOffset * upF + skinWidth * 2) * downF, 0};
                    flags_ |= CollidedBelow;
                    remaining = horizontal * (1.0f - acrossF);
                    continue;
                }
            }
        }
        // A climbed step has already continued the loop, so only a surface that really blocked the
        // capsule is reported here.
        flags_ |= kind;
        // Slide along the surface.
        remaining = rest - n * Vector3::dot(rest, n);
    }
    g.position(pos - offset);
    // Bullet is updated at once, so queries made before the next simulation step find the capsule
    // in its new place.
    rec_->object->setWorldTransform(btTransform(toBt(rot), toBt(pos)));
    world.world()->updateSingleAabb(rec_->object.get());
    rec_->lastPos = g.position();
    rec_->lastRot = g.rotation();
    grounded_ = (flags_ & CollidedBelow) != 0;
    float dt = Time::deltaTime();
    velocity_ = dt > 0 ? (g.position() - start) / dt : Vector3{};
    return flags_;
}

bool CharacterController::simpleMove(Vector3 speed) {
    float dt = Time::deltaTime();
    if (dt <= 0) return grounded_;
    if (grounded_)
        fallSpeed_ = 0;
    // Gravity is added even on the ground, so each move presses down a little and finds the floor
    // again. With gravity -10 and a frame of 0.02 s, that is -0.2 m/s, or 0.004 m.
    fallSpeed_ += Physics::gravity().y * dt;
    Vector3 motion{speed.x * dt, fallSpeed_ * dt, speed.z * dt};
    move(motion);
    if (grounded_) fallSpeed_ = 0;
    return grounded_;
}

} // namespace Tolvane::Platform

TOLVANE_COMPONENT(Tolvane::Platform::CharacterController, "CharacterController")
