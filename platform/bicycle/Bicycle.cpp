/*
 * Turns rider input into steering, drive, brakes and balance for a two-wheeled rigid body, and
 * makes a camera follow it. In fixedUpdate() the controller reads the hub, sets the wheels and
 * stores a target lean and pitch shift; physicsSubstep() then turns those stored targets into
 * torques using the body's current pose. lateUpdate() copies the simulated wheel poses and
 * steering to the visible models. awake() has to find the body before onEnable() can configure it,
 * and start() records the pose that a full restart returns to.
 */
#include "platform/bicycle/Bicycle.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

namespace Tolvane::Platform {

void controlHub::clear() {
    Vertical = Horizontal = VerticalMassShift = HorizontalMassShift = 0;
    rearBrakeOn = restartBike = fullRestartBike = reverse = false;
}

// The quoted names are separate from the member identifiers, so renaming a member leaves the name
// passed to the visitor unchanged.
void controlHub::visitFields(FieldVisitor& v) {
    v.field("Vertical", Vertical);
    v.field("Horizontal", Horizontal);
    v.field("VerticalMassShift", VerticalMassShift);
    v.field("HorizontalMassShift", HorizontalMassShift);
    v.field("rearBrakeOn", rearBrakeOn);
    v.field("restartBike", restartBike);
    v.field("fullRestartBike", fullRestartBike);
    v.field("reverse", reverse);
}

void BicycleController::visitFields(FieldVisitor& v) {
    v.field("hub", hub);
    v.field("frontWheel", frontWheel);
    v.field("rearWheel", rearWheel);
    v.field("frontWheelModel", frontWheelModel);
    v.field("rearWheelModel", rearWheelModel);
    v.field("fork", fork);
    v.field("pedalTorque", pedalTorque);
    v.field("maxSpeed", maxSpeed);
    v.field("reverseSpeed", reverseSpeed);
    v.field("brakeTorque", brakeTorque);
    v.field("maxSteerAngle", maxSteerAngle);
    v.field("highSpeedSteerAngle", highSpeedSteerAngle);
    v.field("highSpeedAt", highSpeedAt);
    v.field("maxLean", maxLean);
    v.field("massShiftLean", massShiftLean);
    v.field("balanceStiffness", balanceStiffness);
    v.field("balanceDamping", balanceDamping);
    v.field("pitchShiftAcceleration", pitchShiftAcceleration);
    v.field("restartLift", restartLift);
}

void BicycleController::awake() {
    body_ = gameObject().getComponent<Rigidbody>();
    // A hub assigned beforehand wins; otherwise one on the same object is used.
    if (!hub) hub = gameObject().getComponent<controlHub>();
    // lateUpdate() applies the steering to this stored rotation, so the angle does not add up from
    // frame to frame.
    if (fork) forkRest_ = fork->localRotation();
    // Only warns: fixedUpdate() and physicsSubstep() make their own checks and return early when a
    // part they need is absent.
    if (!body_ || !hub || !frontWheel || !rearWheel)
        Log::warning("BicycleController on " + gameObject().name() +
                     " needs a Rigidbody, a controlHub and two wheels; it will not ride");
}

void BicycleController::start() {
    startPosition_ = gameObject().position();
    startHeading_ = heading();
}

void BicycleController::onEnable() {
    // The bicycle stays upright through torque added in physicsSubstep(), so its body is kept from
    // sleeping even when it stands still.
    if (body_) body_->canSleep = false;
    // The listener is registered as a raw pointer to this object, so onDisable() has to remove it
    // again.
    Physics::addSubstepListener(this);
}

void BicycleController::onDisable() { Physics::removeSubstepListener(this); }

float BicycleController::heading() const {
    const Vector3 f = gameObject().forward();
    // Pointing straight up or down leaves no horizontal direction, so the heading falls back to 0.
    // Otherwise +Z is 0 and +X is 90 degrees.
    if (std::abs(f.x) + std::abs(f.z) < 1e-6f) return 0;
    return std::atan2(f.x, f.z) * kRad2Deg;
}

float BicycleController::speed() const {
    if (!body_) return 0;
    // Signed along the forward axis, so rolling backwards is negative. The factor converts metres
    // per second to kilometres per hour: 10 becomes 36.
    return Vector3::dot(body_->velocity(), gameObject().forward()) * 3.6f;
}

float BicycleController::lean() const {
    const Quaternion q = body_ ? body_->rotation() : gameObject().rotation();
    Vector3 f = q * Vector3::forward();
    f.y = 0;
    if (f.sqrMagnitude() < 1e-8f) return 0;
    // Lean is measured against the horizontal right of the current heading, so pitch and yaw do
    // not count as lean. Tipped 30 degrees to the right, the dot product is 0.5 and the result is
    // +30.
    const Vector3 rightFlat = Vector3::cross(Vector3::up(), f.normalized());
    return std::asin(Mathf::clamp(Vector3::dot(q * Vector3::up(), rightFlat), -1.0f, 1.0f)) * kRad2Deg;
}

bool BicycleController::grounded() const {
    return (frontWheel && frontWheel->isGrounded()) || (rearWheel && rearWheel->isGrounded());
}

void BicycleController::placeUpright(Vector3 position, float headingDegrees) {
    const Quaternion upright = Quaternion::euler(0, headingDegrees, 0);
    if (body_) {
        body_->position(position);
        body_->rotation(upright);
        // Without clearing both velocities the bicycle would carry its old motion into the new
        // pose.
        body_->velocity({});
        body_->angularVelocity({});
    } else {
        gameObject().setPositionAndRotation(position, upright);
    }
    // Wheel spin is held apart from the body's velocity, so it is cleared separately.
    for (WheelCollider* w : {frontWheel.get(), rearWheel.get()})
        if (w) w->angularVelocity(0);
}

// Keeps the place and heading but drops lean and pitch, lifting the bicycle by restartLift.
void BicycleController::restart() { placeUpright(gameObject().position() + Vector3{0, restartLift, 0}, heading()); }

void BicycleController::fullRestart() { placeUpright(startPosition_ + Vector3{0, restartLift, 0}, startHeading_); }

void BicycleController::fixedUpdate() {
    controlHub* in = hub.get();
    if (!in || !body_ || !frontWheel || !rearWheel) return;
    // Restarts on the rising edge: the reset button holds its flag for a while.
    if (in->fullRestartBike && !fullRestartWas_) fullRestart();
    else if (in->restartBike && !restartWas_) restart();
    // Storing both flags after the test makes a held flag fire once. If both rise in the same step
    // the full restart wins, and the plain one does not follow in the next step.
    fullRestartWas_ = in->fullRestartBike;
    restartWas_ = in->restartBike;

    const float v = speed();
    // Mathf::clamp would turn NaN into 1, meaning full lock, so input that is not finite counts as
    // 0 here and in the three lines below.
    const float steerIn = std::isfinite(in->Horizontal) ? Mathf::clamp(in->Horizontal, -1.0f, 1.0f) : 0.0f;
    const float pedal = std::isfinite(in->Vertical) ? Mathf::clamp(in->Vertical, -1.0f, 1.0f) : 0.0f;
    const float side = std::isfinite(in->HorizontalMassShift) ? Mathf::clamp(in->HorizontalMassShift, -1.0f, 1.0f) : 0.0f;
    const float pitch = std::isfinite(in->VerticalMassShift) ? Mathf::clamp(in->VerticalMassShift, -1.0f, 1.0f) : 0.0f;

    // The steering limit moves from maxSteerAngle to highSpeedSteerAngle as speed rises. With
    // limits of 40 and 10 and highSpeedAt = 40, a speed of 20 in either direction allows 25
    // degrees.
    const float lock = Mathf::lerp(maxSteerAngle, highSpeedSteerAngle, highSpeedAt > 0 ? std::abs(v) / highSpeedAt : 1.0f);
    steer_ = steerIn * lock;
    frontWheel->steerAngle = steer_;

    // Pedalling aims at a speed: the share of the top speed the pedal asks for; the
    // drive fades out over the last tenth before it.
    auto fade = [](float share) { return Mathf::clamp01((1.0f - share) * 10.0f); };
    float motor = 0, brakeFront = 0, brakeRear = 0;
    // With maxSpeed = 30, half pedal aims at 15. At 14.25 the share is 0.95, so half of that
    // pedal's drive remains, and at 15 none does.
    if (pedal > 0) {
        if (v < -1.0f) brakeFront = brakeRear = pedal * brakeTorque; // rolling back: pedalling brakes first
        else motor = pedal * pedalTorque * fade(maxSpeed > 0 ? v / (pedal * maxSpeed) : 1.0f);
    } else if (pedal < 0) {
        // Without the reverse flag a negative pedal only brakes. With it, braking lasts until
        // forward speed is down to 1, and then the motor runs backwards at half torque. Speed and
        // pedal are both negative by then, so the share passed to fade is positive again.
        if (!in->reverse) brakeFront = brakeRear = -pedal * brakeTorque;
        else if (v > 1.0f) brakeFront = brakeRear = -pedal * brakeTorque;
        else motor = pedal * pedalTorque * 0.5f * fade(reverseSpeed > 0 ? v / (pedal * reverseSpeed) : 1.0f);
    }
    // Taking the larger value means the rear brake flag cannot weaken braking the pedal already
    // asks for.
    if (in->rearBrakeOn) brakeRear = std::max(brakeRear, brakeTorque);
    rearWheel->motorTorque = motor;
    frontWheel->motorTorque = 0;
    frontWheel->brakeTorque = brakeFront;
    rearWheel->brakeTorque = brakeRear;

    // Into a turn it leans as far as keeps it balanced there: tan(lean) is the sideways
    // acceleration over gravity (speed times yaw rate over g).
    const float g = std::max(0.1f, -Physics::gravity().y);
    const float yawRate = Vector3::dot(body_->angularVelocity(), Vector3::up());
    // At 36 km/h, or 10 m/s, with a yaw rate of 0.5 rad/s and g = 9.81, this is atan(5 / 9.81),
    // about 27 degrees. In the air the turn contributes nothing.
    const float fromTurn = grounded() ? std::atan(v / 3.6f * yawRate / g) * kRad2Deg : 0.0f;
    const float leanLimit = maxLean + massShiftLean;
    // The turn's part is limited on its own before the rider's shift is added, so shifting weight
    // still has an effect in a hard turn.
    targetLean_ = Mathf::clamp(Mathf::clamp(fromTurn, -maxLean, maxLean) + side * massShiftLean, -leanLimit, leanLimit);
    pitchShift_ = pitch;
}

// Rotation and spin are read afresh on each call, while the targets stay as the last fixedUpdate()
// left them.
void BicycleController::physicsSubstep(float, int, int) {
    Rigidbody* rb = body_.get();
    if (!rb || !frontWheel || !rearWheel || !rb->inWorld() || rb->isKinematic() || !isActiveAndEnabled()) return;
    const Quaternion q = rb->rotation();
    Vector3 f = q * Vector3::forward();
    f.y = 0;
    if (f.sqrMagnitude() < 1e-8f) return; // pointing straight up or down: nothing to balance about
    f = f.normalized();
    const Vector3 rightFlat = Vector3::cross(Vector3::up(), f);
    const float leanRad = std::asin(Mathf::clamp(Vector3::dot(q * Vector3::up(), rightFlat), -1.0f, 1.0f));
    // A turn about +f tips the top to the left: the lean rate is its negative.
    const float leanRate = -Vector3::dot(rb->angularVelocity(), f);
    // A damped spring in radians: the first term pulls towards the target lean and the second
    // resists the current lean rate. Upright and still, with a stiffness of 100 and a target of
    // 0.1 rad, alpha is 10.
    const float alpha = balanceStiffness * (targetLean_ * kDeg2Rad - leanRad) - balanceDamping * leanRate;
    // Positive alpha means more lean to the right, which is a negative turn about f. Acceleration
    // mode keeps the response independent of the body's mass.
    rb->addTorque(f * -alpha, ForceMode::Acceleration);
    // Uses the body's own right axis, not the flattened one, so the pitch torque follows the lean.
    if (pitchShift_ != 0) rb->addTorque((q * Vector3::right()) * (pitchShift_ * pitchShiftAcceleration), ForceMode::Acceleration);
}

void BicycleController::lateUpdate() {
    // The models only display the pose; nothing is written back to the wheels.
    auto follow = [](WheelCollider* w, GameObject* model) {
        if (!w || !model) return;
        Vector3 p;
        Quaternion r;
        w->getWorldPose(p, r);
        model->setPositionAndRotation(p, r);
    };
    follow(frontWheel.get(), frontWheelModel.get());
    follow(rearWheel.get(), rearWheelModel.get());
    // The steering turn is the right-hand factor, so it happens about the fork's own up axis
    // before the rest rotation is applied.
    if (fork) fork->localRotation(forkRest_ * Quaternion::angleAxis(steer_, Vector3::up()));
}

void BicycleCamera::visitFields(FieldVisitor& v) {
    v.field("bicycle", bicycle);
    v.field("eyeOffset", eyeOffset);
    v.field("rollFollow", rollFollow);
    v.field("rotationSmoothing", rotationSmoothing);
    v.field("pitchDown", pitchDown);
}

void BicycleCamera::lateUpdate() {
    if (!bicycle) return;
    const GameObject& bike = bicycle->gameObject();
    // The position follows the bicycle rigidly; only the rotation further down is smoothed.
    gameObject().position(bike.transformPoint(eyeOffset));
    const Vector3 f = bike.forward();
    const float yaw = std::abs(f.x) + std::abs(f.z) > 1e-6f ? std::atan2(f.x, f.z) * kRad2Deg : 0.0f;
    // A positive turn about X looks down, so the sign is reversed: a forward y of 0.5 gives -30,
    // which looks up.
    const float bikePitch = -std::asin(Mathf::clamp(f.y, -1.0f, 1.0f)) * kRad2Deg;
    // Lean right tips the view's top to the right: a negative turn about forward.
    const Quaternion want = Quaternion::euler(bikePitch + pitchDown, yaw, -bicycle->lean() * rollFollow);
    // The exponential makes smoothing independent of frame rate: at a rate of 5, one step of 0.1 s
    // covers about 39 percent of the gap, as do two steps of 0.05 s. A rate of zero or less snaps
    // at once.
    const float t = rotationSmoothing <= 0 ? 1.0f : 1.0f - std::exp(-rotationSmoothing * Time::deltaTime());
    gameObject().rotation(Quaternion::slerp(gameObject().rotation(), want, t));
}

} // namespace Tolvane::Platform

// These lines stand outside the namespace, so the types are written with their full names; the
// quoted text is the short name paired with each.
TOLVANE_COMPONENT(Tolvane::Platform::controlHub, "controlHub")
TOLVANE_COMPONENT(Tolvane::Platform::BicycleController, "BicycleController")
TOLVANE_COMPONENT(Tolvane::Platform::BicycleCamera, "BicycleCamera")
