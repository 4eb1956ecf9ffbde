/*
 * Turns a component's settings and script calls into operations on a Bullet body that PhysicsWorld
 * owns. The link is rec_: while it is null, velocities go to pending members, forces are dropped
 * and placement falls back to the game object. Once it is set, velocities and impulses reach
 * Bullet at once, while continuous forces called outside a substep are summed in the record.
 * Kinematic bodies ignore velocities and forces and take movement targets instead.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/physics/PhysicsWorld.h"

namespace Tolvane::Platform {

namespace {
using detail::fromBt;
using detail::toBt;

std::string_view collisionModeName(CollisionDetectionMode m) {
    switch (m) {
    case CollisionDetectionMode::Discrete: return "Discrete";
    case CollisionDetectionMode::Continuous: return "Continuous";
    }
    // An out-of-range value, such as one cast from an integer, gets an empty name.
    return {};
}
} // namespace

std::string_view enumName(CollisionDetectionMode m) { return collisionModeName(m); }

void Rigidbody::onEnable() { detail::PhysicsWorld::get().addBody(*this); }

void Rigidbody::onDisable() { detail::PhysicsWorld::get().removeBody(*this); }

void Rigidbody::visitFields(FieldVisitor& v) {
    v.field("mass", mass);
    v.field("drag", drag);
    v.field("angularDrag", angularDrag);
    v.field("useGravity", useGravity);
    v.field("isKinematic", kinematic_);
    v.field("centerOfMass", centerOfMass);
    v.field("constraints", constraints);
    v.field("canSleep", canSleep);
    v.field("maxAngularVelocity", maxAngularVelocity);
    v.field("collisionDetectionMode", collisionDetectionMode);
}

// The flag is stored before the rebuild so that the rebuild works from the new mode. A body that
// turns dynamic starts at rest, without any velocity left from its kinematic motion.
void Rigidbody::isKinematic(bool value) {
    if (kinematic_ == value) return;
    kinematic_ = value;
    if (rec_) {
        detail::PhysicsWorld::get().rebuildBody(*rec_);
        if (!value) {
            rec_->body->setLinearVelocity(btVector3(0, 0, 0));
            rec_->body->setAngularVelocity(btVector3(0, 0, 0));
        }
    }
}

Vector3 Rigidbody::velocity() const { return rec_ ? fromBt(rec_->body->getLinearVelocity()) : pendingVelocity_; }

void Rigidbody::velocity(Vector3 v) {
    if (!rec_) {
        pendingVelocity_ = v;
        return;
    }
    if (kinematic_) return;
    rec_->body->setLinearVelocity(toBt(v));
    // Bullet does not integrate a sleeping body, so without this the new velocity would have no
    // effect until something else woke it.
    rec_->body->activate(true);
}

Vector3 Rigidbody::angularVelocity() const { return rec_ ? fromBt(rec_->body->getAngularVelocity()) : pendingAngular_; }

void Rigidbody::angularVelocity(Vector3 w) {
    if (!rec_) {
        pendingAngular_ = w;
        return;
    }
    if (kinematic_) return;
    rec_->body->setAngularVelocity(toBt(w));
    rec_->body->activate(true);
}

Vector3 Rigidbody::getPointVelocity(Vector3 p) const {
    if (!rec_) return pendingVelocity_;
    // Bullet wants the offset from the centre of mass in world axes and returns v + w x r. With v
    // = (1,0,0), w = (0,2,0) and r = (0,0,3) the result is (7,0,0).
    return fromBt(rec_->body->getVelocityInLocalPoint(toBt(p) - rec_->body->getCenterOfMassPosition()));
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (rec_) return fromBt(rec_->body->getCenterOfMassPosition());
    return gameObject().position() + gameObject().rotation() * centerOfMass;
}

void Rigidbody::addForce(Vector3 force, ForceMode mode) {
    if (!rec_ || kinematic_) return;
    btRigidBody& b = *rec_->body;
    btVector3 f = toBt(force);
    auto& world = detail::PhysicsWorld::get();
    switch (mode) {
    case ForceMode::Acceleration:
        // Scaling by mass makes the result independent of it: 3 m/s² on a 2 kg body becomes a
        // force of 6 N.
        f *= b.getMass();
        [[fallthrough]];
    case ForceMode::Force:
        // Outside a substep, calls add up in the record instead of going to Bullet directly.
        if (world.inSubstep())
            b.applyCentralForce(f);
        else
            rec_->stepForce += f;
        break;
    case ForceMode::Impulse: b.applyCentralImpulse(f); break;
    // setLinearVelocity does not apply the linear factor, so it is multiplied in here to keep
    // frozen axes still.
    case ForceMode::VelocityChange: b.setLinearVelocity(b.getLinearVelocity() + f * b.getLinearFactor()); break;
    }
    b.activate(true);
}

void Rigidbody::addRelativeForce(Vector3 f, ForceMode mode) { addForce(gameObject().rotation() * f, mode); }

void Rigidbody::addTorque(Vector3 torque, ForceMode mode) {
    if (!rec_ || kinematic_) return;
    btRigidBody& b = *rec_->body;
    btVector3 t = toBt(torque);
    auto& world = detail::PhysicsWorld::get();
    switch (mode) {
    case ForceMode::Acceleration: {
        // torque = I * alpha, with I the world inertia tensor
        btMatrix3x3 inv = b.getInvInertiaTensorWorld();
        btScalar det = inv.determinant();
        // A zero determinant means the inverse inertia cannot be inverted, as when rotation has no
        // inertia response; the torque then becomes zero instead of dividing by zero.
        t = det != 0 ? inv.inverse() * t : btVector3(0, 0, 0);
    }
        [[fallthrough]];
    case ForceMode::Force:
        if (world.inSubstep())
            b.applyTorque(t);
        else
            rec_->stepTorque += t;
        break;
    case ForceMode::Impulse: b.applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: b.setAngularVelocity(b.getAngularVelocity() + t * b.getAngularFactor()); break;
    }
    b.activate(true);
}

void Rigidbody::addRelativeTorque(Vector3 t, ForceMode mode) { addTorque(gameObject().rotation() * t, mode); }

void Rigidbody::addForceAtPosition(Vector3 force, Vector3 position, ForceMode mode) {
    if (!rec_ || kinematic_) return;
    btRigidBody& b = *rec_->body;
    btVector3 rel = toBt(position) - b.getCenterOfMassPosition();
    btVector3 f = toBt(force);
    auto& world = detail::PhysicsWorld::get();
    switch (mode) {
    case ForceMode::Acceleration:
        f *= b.getMass();
        [[fallthrough]];
    case ForceMode::Force:
        if (world.inSubstep()) {
            b.applyForce(f, rel);
        } else {
            // Splits the force as Bullet's applyForce does, with the lever arm fixed at the time
            // of the call. An offset of (2,0,0) and a force of (0,0,5) give a torque of (0,-10,0).
            rec_->stepForce += f * b.getLinearFactor();
            rec_->stepTorque += rel.cross(f * b.getLinearFactor()) * b.getAngularFactor();
        }
        break;
    case ForceMode::VelocityChange:
        // Mass times velocity change is an impulse, so this case falls through to the impulse
        // call.
        f *= b.getMass();
        [[fallthrough]];
    case ForceMode::Impulse: b.applyImpulse(f, rel); break;
    }
    b.activate(true);
}

Vector3 Rigidbody::position() const {
    // The body's own placement: inside a physics step it is ahead of the object's.
    if (!rec_ || !rec_->inWorld) return gameObject().position();
    const btTransform& t = rec_->body->getWorldTransform();
    // Bullet's origin is the centre of mass, so the rotated offset is taken off to get the
    // object's origin. Unrotated, with com.y = -0.5 and a Bullet height of 2, the object is at
    // 2.5.
    return fromBt(t.getOrigin()) - fromBt(t.getRotation()) * rec_->com;
}

Quaternion Rigidbody::rotation() const {
    if (!rec_ || !rec_->inWorld) return gameObject().rotation();
    return fromBt(rec_->body->getWorldTransform().getRotation());
}

void Rigidbody::position(Vector3 p) {
    gameObject().position(p);
    // The object is written first and then read back, because teleport needs the full placement,
    // including the half that did not change.
    if (rec_) detail::PhysicsWorld::get().teleport(*rec_, gameObject().position(), gameObject().rotation());
}

void Rigidbody::rotation(Quaternion q) {
    gameObject().rotation(q);
    if (rec_) detail::PhysicsWorld::get().teleport(*rec_, gameObject().position(), gameObject().rotation());
}

void Rigidbody::movePosition(Vector3 p) {
    if (!rec_ || !kinematic_) {
        position(p);
        return;
    }
    // The first target call fills in the other half from the object, so moving alone keeps the
    // rotation. Later calls leave that half untouched, so movePosition and moveRotation can come
    // in either order.
    if (!rec_->kinTargetSet) rec_->kinTargetRot = gameObject().rotation();
    rec_->kinTargetPos = p;
    rec_->kinTargetSet = true;
}

void Rigidbody::moveRotation(Quaternion q) {
    if (!rec_ || !kinematic_) {
        rotation(q);
        return;
    }
    if (!rec_->kinTargetSet) rec_->kinTargetPos = gameObject().position();
    rec_->kinTargetRot = q.normalized();
    rec_->kinTargetSet = true;
}

bool Rigidbody::isSleeping() const { return rec_ && rec_->body->getActivationState() == ISLAND_SLEEPING; }

void Rigidbody::sleep() {
    if (!rec_ || kinematic_ || !canSleep) return;
    // Clearing the velocities first keeps the body from resuming its old motion when it wakes.
    rec_->body->setLinearVelocity(btVector3(0, 0, 0));
    rec_->body->setAngularVelocity(btVector3(0, 0, 0));
    rec_->body->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::wakeUp() {
    // The true argument forces activation even for kinematic bodies, which Bullet would otherwise
    // skip.
    if (rec_) rec_->body->activate(true);
}

} // namespace Tolvane::Platform

TOLVANE_COMPONENT(Tolvane::Platform::Rigidbody, "Rigidbody")
