#pragma once
// The bicycle kit: a bicycle that rides on the physics world from the fields of its
// control hub, and a first-person camera for its rider.
//
// controlHub is the bicycle's input hub; on-screen controls (or any script) write
// it, BicycleController reads it every physics step:
//   Vertical             pedalling -1..1 (backwards only with `reverse`, else a brake)
//   Horizontal           steering -1..1 (positive to the right)
//   VerticalMassShift    rider leaning forwards (+) or back (-): pitches the bicycle
//   HorizontalMassShift  rider leaning right (+) or left (-): adds to the lean
//   rearBrakeOn          the rear brake
//   restartBike          on its rising edge: back on its wheels where it stands
//   fullRestartBike      on its rising edge: back on its wheels where it started
//   reverse              Vertical below 0 rides backwards instead of braking
//
// BicycleController sits next to the bicycle's Rigidbody, with two WheelColliders
// (front and rear) on child objects, the suspension mounts. It drives the rear wheel,
// steers the front one (less at speed), brakes, and keeps the bicycle balanced: a
// torque that holds the lean at the target: into a turn as far as balances it
// there, plus the rider's sideways shift. The wheel models, the fork and the frame follow the
// wheels every frame (spin, steering, suspension travel).
//
// In files:
//   {"name": "Bicycle", "components": [
//     {"type": "Rigidbody", "mass": 90, "centerOfMass": [0, 0.6, 0]},
//     {"type": "controlHub"},
//     {"type": "BicycleController", "frontWheel": "Bicycle/FrontMount", "rearWheel": "Bicycle/RearMount",
//      "frontWheelModel": "Bicycle/FrontMount/Wheel", "rearWheelModel": "Bicycle/RearMount/Wheel"}],
//    "children": [{"name": "FrontMount", "position": [0, 0.5, 0.55],
//                  "components": [{"type": "WheelCollider", "radius": 0.35, "suspensionDistance": 0.1}]}, ...]}

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/physics/Physics.h"

namespace Tolvane::Platform {

class Rigidbody;
class WheelCollider;

class controlHub : public Component {
public:
    float Vertical = 0;
    float Horizontal = 0;
    float VerticalMassShift = 0;
    float HorizontalMassShift = 0;
    bool rearBrakeOn = false;
    bool restartBike = false;
    bool fullRestartBike = false;
    bool reverse = false;

    // Every field back to rest (no pedalling, steering, shift, brake or restart).
    void clear();
    void visitFields(FieldVisitor& v) override;
};

class BicycleController : public Component, public PhysicsSubstepListener {
public:
    Ref<controlHub> hub; // empty: the hub on the same object
    Ref<WheelCollider> frontWheel;
    Ref<WheelCollider> rearWheel;
    Ref<GameObject> frontWheelModel;
    Ref<GameObject> rearWheelModel;
    Ref<GameObject> fork;           // turns with the steering (handlebar, fork)

    float pedalTorque = 90.0f;      // N·m at the rear wheel, full pedalling
    float maxSpeed = 32.0f;         // km/h; pedalling fades out towards it
    float reverseSpeed = 6.0f;      // km/h
    float brakeTorque = 600.0f;     // N·m per wheel, full brake
    float maxSteerAngle = 30.0f;    // degrees, at a standstill
    float highSpeedSteerAngle = 8.0f; // degrees, from `highSpeedAt` on
    float highSpeedAt = 30.0f;      // km/h
    float maxLean = 35.0f;          // degrees, the most a turn leans it
    float massShiftLean = 12.0f;    // degrees, full sideways shift
    float balanceStiffness = 1200.0f; // 1/s², lean error to angular acceleration
    float balanceDamping = 70.0f;   // 1/s
    float pitchShiftAcceleration = 8.0f; // rad/s², full forward or back shift
    float restartLift = 0.3f;       // m above where it stood

    // --- state ---
    float speed() const;           // km/h along the heading (negative backwards)
    float lean() const;            // degrees, positive leaning right
    float targetLean() const { return targetLean_; }
    float steerAngle() const { return steer_; }
    bool grounded() const;
    Rigidbody* body() const { return body_.get(); }
    controlHub* input() const { return hub.get(); }

    // The restarts the hub's flags ask for.
    void restart();     // upright where it stands, at rest
    void fullRestart(); // upright where it started, at rest

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void fixedUpdate() override;
    void lateUpdate() override;
    void visitFields(FieldVisitor& v) override;

    void physicsSubstep(float h, int index, int count) override;

private:
    void placeUpright(Vector3 position, float headingDegrees);
    float heading() const;

    Ref<Rigidbody> body_;
    Vector3 startPosition_;
    float startHeading_ = 0;
    bool restartWas_ = false, fullRestartWas_ = false;
    float steer_ = 0;
    float targetLean_ = 0;
    float pitchShift_ = 0;
    Quaternion forkRest_ = Quaternion::identity();
    bool warned_ = false;
};

// The rider's eyes: follows the bicycle's frame at `eyeOffset`, turning with its
// heading and pitch and with a part of its lean, smoothed.
class BicycleCamera : public Component {
public:
    Ref<BicycleController> bicycle;
    Vector3 eyeOffset{0, 1.55f, 0.05f};
    float rollFollow = 0.35f; // share of the lean the view takes
    float rotationSmoothing = 12.0f; // 1/s; 0 snaps
    float pitchDown = 8.0f;   // degrees below the horizon

    void lateUpdate() override;
    void visitFields(FieldVisitor& v) override;
};

} // namespace Tolvane::Platform
