#pragma once
// What a contact callback (Component::onCollisionEnter/Stay/Exit) receives: one
// record per pair of touching colliders per physics step, seen from the receiving
// side. The pointers are valid during the callback only; keep Refs to keep them.

#include <span>

#include "platform/base/Math.h"

namespace Tolvane::Platform {

class Collider;
class Rigidbody;
class GameObject;

struct ContactPoint {
    Vector3 point;          // world position, on the surface of the other collider
    Vector3 normal;         // points from the other collider towards this one
    float separation = 0;   // negative when penetrating
    float impulse = 0;      // normal impulse of this point over the step, N·s
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

struct Collision {
    static constexpr int kMaxContacts = 4;

    // The other side: its rigid body's object when it has one, else its collider's.
    GameObject* gameObject = nullptr;
    Collider* collider = nullptr;      // the other collider
    Rigidbody* rigidbody = nullptr;    // the other body (none for a static collider)
    Collider* thisCollider = nullptr;
    Rigidbody* thisRigidbody = nullptr;

    // Total contact impulse received by this side over the step (N·s). Zero on exit.
    Vector3 impulse;
    // Velocity of the other side relative to this one at the first contact point,
    // measured before the step resolved the contact (m/s).
    Vector3 relativeVelocity;

    int contactCount = 0;
    ContactPoint contacts[kMaxContacts];

    std::span<const ContactPoint> contactPoints() const { return {contacts, static_cast<std::size_t>(contactCount)}; }
};

} // namespace Tolvane::Platform
