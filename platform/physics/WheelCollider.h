#pragma once
// A wheel on a rigid body: a suspension ray, a spring and damper, a spinning wheel
// and a tyre. The wheel's object is the suspension mount; the wheel hangs below it
// along the body's down axis, at most `suspensionDistance` + `radius` from it.
//
// Every sub-step the wheel turns its drive torque, brake torque and the ground into
// forces on its body: the suspension force along the ground normal, and the tyre
// forces from the slip ratio and slip angle through the friction curves, combined on
// a friction circle and never larger than what stops the slip within the sub-step.
// The ground is found by one ray per physics step; the sub-steps use its plane.

#include <cstdint>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/physics/Physics.h"

namespace Tolvane::Platform {

class FieldVisitor;
class Collider;
class Rigidbody;

namespace detail {
struct BodyRec;
class PhysicsWorld;
} // namespace detail

// Grip as a function of slip (slip ratio forwards, tangent of the slip angle
// sideways): rises to `extremumValue` at `extremumSlip`, falls to `asymptoteValue`
// at `asymptoteSlip` and stays there; all scaled by `stiffness`.
struct WheelFrictionCurve {
    float extremumSlip = 0.15f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.6f;
    float asymptoteValue = 0.75f;
    float stiffness = 1.0f;
    float evaluate(float slip) const;
    void visitFields(FieldVisitor& v);
};

struct WheelHit {
    Vector3 point;        // contact point on the ground
    Vector3 normal;       // ground normal
    Vector3 forwardDir;   // rolling direction on the ground
    Vector3 sidewaysDir;  // to the wheel's right on the ground
    float force = 0;      // suspension force, N
    float forwardSlip = 0;  // slip ratio (-1 locked .. +1 spinning)
    float sidewaysSlip = 0; // tangent of the slip angle
    Collider* collider = nullptr; // valid until the next physics step
};

class WheelCollider : public Component {
public:
    // --- editor fields ---
    float radius = 0.35f;
    float mass = 20.0f;               // kg, of the wheel (spin inertia ½ m r²)
    float suspensionDistance = 0.2f;  // travel, m
    float spring = 35000.0f;          // N/m
    float damper = 4500.0f;           // N·s/m
    Vector3 center;                   // mount offset in the object's axes
    float forceAppPointDistance = 0.1f; // tyre forces act this far above the contact point
    float rollingResistance = 0.015f;
    WheelFrictionCurve forwardFriction{0.15f, 1.0f, 0.6f, 0.75f, 1.0f};
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.6f, 0.75f, 1.0f};
    std::uint32_t layerMask = Physics::kDefaultRaycastLayers;

    // --- driven by scripts, every step ---
    float motorTorque = 0;   // N·m, positive drives forwards
    float brakeTorque = 0;   // N·m, always opposes the spin
    float steerAngle = 0;    // degrees about the body's up axis, positive to the right
    float camber = 0;        // degrees, positive tilts the top towards the body's +X
    float extraInertia = 0;  // drivetrain inertia carried by this wheel, kg·m²
    float forwardGrip = 1;   // grip multipliers (surface, handling)
    float sidewaysGrip = 1;

    // --- state ---
    bool isGrounded() const { return grounded_; }
    // The ground contact of the last sub-step; false when in the air.
    bool getGroundHit(WheelHit& hit) const;
    float rpm() const;
    float angularVelocity() const { return omega_; } // rad/s
    void angularVelocity(float w) { omega_ = w; }
    // Compression from full extension, m (may exceed the travel on the bump stop).
    float compression() const { return compression_; }
    float suspensionForce() const { return grounded_ ? hit_.force : 0.0f; }
    // Spin angle of the wheel, degrees.
    float spinAngle() const { return spinAngle_; }
    // The wheel centre and its rotation (steer and spin, not camber).
    void getWorldPose(Vector3& position, Quaternion& rotation) const;
    // The mount point in world space.
    Vector3 mountPoint() const;
    Rigidbody* attachedRigidbody() const;

    void onEnable() override;
    void onDisable() override;
    void visitFields(FieldVisitor& v) override;

private:
    friend class detail::PhysicsWorld;
    void castGround();
    void simulate(float h, int groundedWheels);

    detail::BodyRec* body_ = nullptr;
    Vector3 mountInBody_; // mount point in the body's frame (centre of mass origin)
    bool hasPlane_ = false;
    Vector3 planePoint_, planeNormal_;
    Ref<Collider> ground_; // what the last ray hit
    bool grounded_ = false;
    bool warnedNoBody_ = false;
    float omega_ = 0;
    float compression_ = 0;
    float spinAngle_ = 0;
    WheelHit hit_;
};

} // namespace Tolvane::Platform
