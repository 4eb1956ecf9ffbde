/*
 * Turns a ground plane and the body's motion into the forces of one wheel. castGround stores the
 * plane the ray met, and simulate then intersects that plane with the moving body in each
 * sub-step, so the suspension follows the chassis without a new ray. simulate leaves its results
 * in grounded_, compression_, omega_, spinAngle_ and hit_, which the getters and getWorldPose
 * read. castGround tolerates a missing or dead body, but simulate dereferences body_ at once and
 * needs a live one.
 */
#include "platform/physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/physics/PhysicsWorld.h"

namespace Tolvane::Platform {

using detail::fromBt;
using detail::toBt;

namespace {
constexpr float kTwoPi = 2.0f * kPi;
// Below these speeds slip is measured against them (no division by zero at rest).
constexpr float kMinSlipSpeed = 0.3f;
constexpr float kMinLateralSpeed = 0.5f;
// Past the end of its travel the suspension meets a bump stop this many times stiffer.
constexpr float kBumpStop = 10.0f;
// The ray looks this far (in radii) below full extension, so the plane is known
// before the wheel lands.
constexpr float kLookAhead = 0.5f;
// Side force per unit of load and sine of camber: 5 degrees gives 0.1 * 0.087, about 0.9% of the
// load.
constexpr float kCamberThrust = 0.1f;

float smoothstep(float t) {
    t = Mathf::clamp01(t);
    return t * t * (3 - 2 * t);
}
} // namespace

// Works on the magnitude of the slip, so the caller must put the direction back. With the default
// curve a slip of 0.075 gives t = 0.5 and 0.5 * 1.5 = 0.75; a slip of 0.375 lies halfway down the
// fall and gives 0.875.
float WheelFrictionCurve::evaluate(float slip) const {
    float s = std::abs(slip);
    // The floor keeps the division below defined for a curve whose extremum is at zero slip.
    float ext = std::max(extremumSlip, 1e-4f);
    float v;
    if (s < ext) {
        float t = s / ext;
        v = extremumValue * t * (2 - t); // rises with zero slope at the extremum
    } else if (s < asymptoteSlip && asymptoteSlip > ext) {
        // Here ext <= s < asymptoteSlip, so the divisor is positive. A curve whose asymptote is
        // not beyond its extremum skips this part and steps straight to the asymptote value.
        v = extremumValue + (asymptoteValue - extremumValue) * smoothstep((s - ext) / (asymptoteSlip - ext));
    } else {
        v = asymptoteValue;
    }
    return v * stiffness;
}

void WheelFrictionCurve::visitFields(FieldVisitor& v) {
    v.field("extremumSlip", extremumSlip);
    v.field("extremumValue", extremumValue);
    v.field("asymptoteSlip", asymptoteSlip);
    v.field("asymptoteValue", asymptoteValue);
    v.field("stiffness", stiffness);
}

void WheelCollider::visitFields(FieldVisitor& v) {
    v.field("radius", radius);
    v.field("mass", mass);
    v.field("suspensionDistance", suspensionDistance);
    v.field("spring", spring);
    v.field("damper", damper);
    v.field("center", center);
    v.field("forceAppPointDistance", forceAppPointDistance);
    v.field("rollingResistance", rollingResistance);
    v.field("forwardFriction", forwardFriction);
    v.field("sidewaysFriction", sidewaysFriction);
    // The mask passes through a signed 64-bit local, which holds every 32-bit mask without a sign
    // change; copying it back lets a value set by the visitor take effect.
    std::int64_t mask = layerMask;
    v.field("layerMask", mask);
    layerMask = static_cast<std::uint32_t>(mask);
    v.field("camber", camber);
}

void WheelCollider::onEnable() {
    grounded_ = false;
    detail::PhysicsWorld::get().addWheel(*this);
}

// Drops the contact, but omega_ and spinAngle_ survive, so a wheel enabled again goes on from its
// old spin.
void WheelCollider::onDisable() {
    detail::PhysicsWorld::get().removeWheel(*this);
    grounded_ = false;
    hit_ = WheelHit{};
}

Rigidbody* WheelCollider::attachedRigidbody() const { return body_ && !body_->dead ? body_->rb : nullptr; }

// Leaves `hit` untouched when it returns false.
bool WheelCollider::getGroundHit(WheelHit& hit) const {
    if (!grounded_) return false;
    hit = hit_;
    hit.collider = ground_.get(); // none once the ground is gone
    return true;
}

float WheelCollider::rpm() const { return omega_ * 60.0f / kTwoPi; }

Vector3 WheelCollider::mountPoint() const {
    // A live body gives the mount from the physics transform; without one, the object's own
    // position and rotation with `center` have to do.
    if (body_ && !body_->dead) return fromBt(body_->body->getWorldTransform() * toBt(mountInBody_));
    const GameObject& g = gameObject();
    return g.position() + g.rotation() * center;
}

void WheelCollider::getWorldPose(Vector3& position, Quaternion& rotation) const {
    Quaternion bodyRot = gameObject().rotation();
    if (Rigidbody* rb = attachedRigidbody()) bodyRot = rb->gameObject().rotation();
    Vector3 up = bodyRot * Vector3::up();
    float hang = suspensionDistance;
    // The centre hangs by the travel not yet used: 0.2 m of travel compressed by 0.05 leaves 0.15.
    // The clamp holds the wheel at the mount when the bump stop is compressed.
    if (grounded_) hang = std::clamp(suspensionDistance - compression_, 0.0f, suspensionDistance);
    position = mountPoint() - up * hang;
    // Applied right to left: spin about the axle, then steer, then the body's rotation. Another
    // order would make the axle wobble with the spin.
    rotation = bodyRot * Quaternion::angleAxis(steerAngle, Vector3::up()) * Quaternion::angleAxis(spinAngle_, Vector3::right());
}

void WheelCollider::castGround() {
    // Cleared before the early returns, so a miss or a lost body cannot leave the last step's
    // plane in use.
    hasPlane_ = false;
    ground_.reset();
    if (!body_ || body_->dead) return;
    auto& world = detail::PhysicsWorld::get();
    const btTransform& t = body_->body->getWorldTransform();
    Vector3 mount = fromBt(t * toBt(mountInBody_));
    Vector3 down = fromBt(t.getBasis() * btVector3(0, -1, 0));
    detail::PhysicsWorld::RayFilter f;
    f.mask = layerMask;
    // Without this the ray could stop at the wheel's own chassis.
    f.ignore = body_;
    // With the default fields this is 0.2 + 0.35 * 1.5 = 0.725 m, while contact begins at 0.55 m.
    float length = std::max(0.0f, suspensionDistance) + radius * (1.0f + kLookAhead);
    auto hit = world.raycast(mount, down, length, f);
    if (!hit) return;
    hasPlane_ = true;
    planePoint_ = hit->point;
    planeNormal_ = hit->normal;
    hit_.collider = hit->collider;
    ground_ = hit->collider;
}

void WheelCollider::simulate(float h, int groundedWheels) {
    btRigidBody& body = *body_->body;
    const btTransform& t = body.getWorldTransform();
    const btMatrix3x3& basis = t.getBasis();
    Vector3 up = fromBt(basis * btVector3(0, 1, 0));
    Vector3 fwdBody = fromBt(basis * btVector3(0, 0, 1));
    Vector3 down = -up;
    Vector3 mount = fromBt(t * toBt(mountInBody_));
    Vector3 com = fromBt(body.getCenterOfMassPosition());
    const float r = std::max(radius, 0.01f);
    const float travel = std::max(suspensionDistance, 0.0f);
    // Half m r squared plus the drivetrain: 20 kg at 0.35 m gives 1.225. The floors on mass and
    // radius keep it above zero for the divisions below.
    const float inertia = 0.5f * std::max(mass, 0.1f) * r * r + std::max(extraInertia, 0.0f);

    auto spin = [&](float fx, float normalForce) {
        // Wheel spin: drive, tyre and friction torques (brake and rolling resistance
        // never reverse the spin).
        float omegaFree = omega_ + h * (motorTorque - fx * r) / inertia;
        // Brake and rolling resistance are summed as one friction torque without a sign; the
        // direction comes from the spin below.
        float friction = std::max(brakeTorque, 0.0f) + rollingResistance * normalForce * r;
        // The most that friction can change the spin in this sub-step. If d is 5 rad/s, a free
        // spin of 20 becomes 15 and one of 3 stops at 0.
        float d = friction * h / inertia;
        if (std::abs(omegaFree) <= d)
            omega_ = 0;
        else
            omega_ = omegaFree - (omegaFree > 0 ? d : -d);
        spinAngle_ = std::fmod(spinAngle_ + omega_ * h * kRad2Deg, 360.0f);
    };

    grounded_ = false;
    float dist = 0;
    float denom = 0;
    if (hasPlane_) {
        denom = Vector3::dot(down, planeNormal_);
        // A plane facing the wheel gives a negative denom; the -0.2 limit rejects surfaces more
        // than about 78 degrees from square to the ray and keeps the division away from zero.
        if (denom < -0.2f) dist = Vector3::dot(planePoint_ - mount, planeNormal_) / denom;
    }
    const float reach = travel + r;
    if (!hasPlane_ || denom >= -0.2f || dist > reach) {
        compression_ = 0;
        hit_.force = 0;
        // In the air the wheel still answers to motor and brake, without tyre force or load.
        spin(0, 0);
        return;
    }
    // In contact: the suspension.
    grounded_ = true;
    float x = reach - dist; // compression from full extension
    compression_ = x;
    Vector3 contact = mount + down * dist;
    Vector3 n = planeNormal_;

    Vector3 groundVel;
    Rigidbody* groundBody = nullptr;
    Collider* groundCollider = ground_.get();
    if (groundCollider)
        if (Rigidbody* grb = groundCollider->attachedRigidbody()) {
            groundVel = grb->getPointVelocity(contact);
            // A kinematic ground still moves the contact point, but receives no reaction force.
            if (!grb->isKinematic()) groundBody = grb;
        }
    Vector3 vMount = fromBt(body.getVelocityInLocalPoint(toBt(mount - com)));
    // Dividing by the negative denom makes compression positive: on flat ground a mount sinking at
    // 1 m/s gives -1 / -1 = 1.
    float compressionRate = Vector3::dot(vMount - groundVel, n) / denom;
    float fs = spring * x + damper * compressionRate;
    // The extra damping works on compression alone, so the rebound is not held back twice. The
    // clamp after it keeps the suspension from pulling the body down.
    if (x > travel) fs += spring * kBumpStop * (x - travel) + damper * std::max(0.0f, compressionRate);
    fs = std::max(fs, 0.0f);

    // The tyre.
    Vector3 f0 = Quaternion::angleAxis(steerAngle, up) * fwdBody;
    Vector3 fwd = (f0 - n * Vector3::dot(f0, n)).normalized();
    // A usable direction has a squared length near 1; less means the steered direction was almost
    // parallel to the normal.
    if (fwd.sqrMagnitude() < 0.5f) fwd = fwdBody;
    Vector3 side = Vector3::cross(n, fwd).normalized();
    Vector3 vContact = fromBt(body.getVelocityInLocalPoint(toBt(contact - com))) - groundVel;
    float vLong = Vector3::dot(vContact, fwd);
    float vLat = Vector3::dot(vContact, side);

    // Positive when the tread runs faster than the wheel travels, which pushes the body forwards.
    float slipVel = omega_ * r - vLong;
    float kappa = slipVel / std::max({std::abs(vLong), std::abs(omega_ * r), kMinSlipSpeed});
    float tanAlpha = vLat / std::max(std::abs(vLong), kMinLateralSpeed);
    float camberRad = camber * kDeg2Rad;
    float cosCamber = std::cos(camberRad);

    float sx = std::abs(kappa) / std::max(forwardFriction.extremumSlip, 1e-4f);
    float sy = std::abs(tanAlpha) / std::max(sidewaysFriction.extremumSlip, 1e-4f);
    // Each slip is measured in units of its own peak, so rho = 1 means the combined slip is at the
    // peak of both curves. With sx = 0.6 and sy = 0.8 the tyre gives 0.6 and 0.8 of its peak
    // forces.
    float rho = std::sqrt(sx * sx + sy * sy);
    float fxMag = 0, fyMag = 0;
    if (rho > 1e-6f) {
        fxMag = fs * forwardFriction.evaluate(rho * forwardFriction.extremumSlip) * std::max(forwardGrip, 0.0f) *
                cosCamber * (sx / rho);
        fyMag = fs * sidewaysFriction.evaluate(rho * sidewaysFriction.extremumSlip) * std::max(sidewaysGrip, 0.0f) *
                (sy / rho);
    }
    // Never more than what removes the slip within this sub-step: the chassis share of
    // this wheel, and the wheel's own spin inertia for the rolling direction.
    const float invChassis = body.getInvMass() * static_cast<float>(std::max(groundedWheels, 1));
    float fxStop = std::abs(slipVel) / (h * (r * r / inertia + invChassis));
    // A body with zero inverse mass cannot be moved, so no limit applies and the division is
    // avoided.
    float fyStop = invChassis > 0 ? std::abs(vLat) / (h * invChassis) : fyMag;
    float fx = (slipVel >= 0 ? 1.0f : -1.0f) * std::min(fxMag, fxStop);
    float fy = (vLat >= 0 ? -1.0f : 1.0f) * std::min(fyMag, fyStop);
    // Added after the limit, since this force comes from the tilt and not from slip.
    fy += fs * kCamberThrust * std::sin(camberRad);

    spin(fx, fs);

    Vector3 force = n * fs + fwd * fx + side * fy;
    // Raising the point towards the centre of mass shortens the lever arm and makes the body roll
    // and pitch less.
    Vector3 at = contact + up * forceAppPointDistance;
    body.applyForce(toBt(force), toBt(at - com));
    if (groundBody) groundBody->addForceAtPosition(-force, contact); // inside the sub-step: acts now

    hit_.point = contact;
    hit_.normal = n;
    hit_.forwardDir = fwd;
    hit_.sidewaysDir = side;
    hit_.force = fs;
    hit_.forwardSlip = kappa;
    hit_.sidewaysSlip = tanAlpha;
    hit_.collider = groundCollider;
}

} // namespace Tolvane::Platform

TOLVANE_COMPONENT(Tolvane::Platform::WheelCollider, "WheelCollider")
