/*
 * Each frame update() turns stick and key input into one displacement for the CharacterController,
 * together with a vertical speed kept between frames, then turns the object and feeds the
 * animator. awake() has to find the controller first; without it update() warns once and does
 * nothing more. The camera runs in lateUpdate(), after the characters have moved, and eases
 * towards desiredPosition(), the same place that snap() takes at once.
 */
#include "platform/character/ThirdPerson.h"

#include <cmath>

#include "platform/animation/Animator.h"
#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/joystick/Joystick.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"

namespace Tolvane::Platform {

void ThirdPersonCharacter::visitFields(FieldVisitor& v) {
    v.field("walkSpeed", walkSpeed);
    v.field("runMultiplier", runMultiplier);
    v.field("turnSpeed", turnSpeed);
    v.field("gravityMultiplier", gravityMultiplier);
    v.field("useKeyboard", useKeyboard);
    v.field("arrowKeys", arrowKeys);
    v.field("canMove", canMove);
    v.field("joystick", joystick);
    v.field("cameraTransform", cameraTransform);
    v.field("animator", animator);
}

void ThirdPersonCharacter::placeFeetAt(GameObject& character, Vector3 point) {
    CharacterController* mover = character.getComponent<CharacterController>();
    if (!mover) {
        character.position(point);
        return;
    }
    const float sy = character.lossyScale().y;
    // The capsule's bottom lies half its height less center.y below the origin; the skin is added
    // unscaled. With height 1.8, center.y 0, scale 1 and skin 0.08 the origin goes 0.98 above the
    // point.
    const float below = (mover->height * 0.5f - mover->center.y) * sy + mover->skinWidth;
    character.position(point + Vector3{0, below, 0});
}

void ThirdPersonCharacter::awake() { controller_ = gameObject().getComponent<CharacterController>(); }

bool ThirdPersonCharacter::isGrounded() const { return controller_ && controller_->isGrounded(); }

Vector2 ThirdPersonCharacter::moveInput() const {
    Vector2 in;
    const Joystick* stick = joystick ? joystick.get() : Joystick::latest();
    // A stick that is disabled or switched off adds nothing; a named joystick in that state does
    // not fall back to the latest one.
    if (stick && stick->isActiveAndEnabled() && stick->isOn()) in = stick->value();
    if (useKeyboard && arrowKeys) {
        in = in + Vector2{Input::getAxis("Horizontal"), Input::getAxis("Vertical")};
    } else if (useKeyboard) {
        auto key = [](KeyCode k) { return Input::getKey(k) ? 1.0f : 0.0f; };
        in = in + Vector2{key(KeyCode::D) - key(KeyCode::A), key(KeyCode::W) - key(KeyCode::S)} + Input::gamepadStick();
    }
    // Keys D and W together give (1, 1), 1.41 long, cut to about (0.71, 0.71) so diagonals are no
    // faster. Shorter input keeps its length, so a half-pushed stick walks at half speed.
    const float length = std::sqrt(in.x * in.x + in.y * in.y);
    return length > 1 ? in / length : in;
}

void ThirdPersonCharacter::update() {
    if (!controller_) {
        if (!warned_) Log::warning("ThirdPersonCharacter on " + gameObject().name() + " has no CharacterController");
        warned_ = true;
        return;
    }
    const float dt = Time::deltaTime();
    // At time scale 0 nothing moves or turns, and the animator keeps its last values.
    if (dt <= 0) return;
    const Vector2 in = canMove ? moveInput() : Vector2{};

    // The walking plane's axes: the camera's heading, flattened.
    Vector3 forward = Vector3::forward(), right = Vector3::right();
    if (cameraTransform) {
        Vector3 f = cameraTransform->forward();
        f.y = 0;
        // A camera looking straight up or down has no heading once flattened, so the world axes
        // stay in use. Otherwise up x forward gives the right: (0, 0, 1) yields (1, 0, 0).
        if (f.sqrMagnitude() > 1e-6f) {
            forward = f.normalized();
            right = Vector3::cross(Vector3::up(), forward);
        }
    }
    const bool running = useKeyboard && Input::getKey(KeyCode::LeftShift);
    const float speed = walkSpeed * (running ? runMultiplier : 1.0f);
    const Vector3 horizontal = (right * in.x + forward * in.y) * speed;

    // Gravity builds while in the air; on the ground a small push keeps the feet down.
    if (controller_->isGrounded() && verticalSpeed_ < 0) verticalSpeed_ = -1.0f;
    // The reset above comes before this addition, so standing does not build up falling speed.
    // With gravity -10, multiplier 1 and a 0.02 s frame, a standing character is pushed down at
    // 1.2 m/s.
    verticalSpeed_ += Physics::gravity().y * gravityMultiplier * dt;
    const std::int32_t flags = controller_->move((horizontal + Vector3{0, verticalSpeed_, 0}) * dt);
    // Landing drops the falling speed at once, and hitting a ceiling ends the rise, so the
    // character starts falling instead of pressing against it.
    if ((flags & CollidedBelow) && verticalSpeed_ < 0) verticalSpeed_ = -1.0f;
    if ((flags & CollidedAbove) && verticalSpeed_ > 0) verticalSpeed_ = 0;

    // Without input the last facing stays. At 540 degrees per second a half turn takes a third of
    // a second.
    if (horizontal.sqrMagnitude() > 1e-6f) {
        const Quaternion facing = Quaternion::lookRotation(horizontal.normalized(), Vector3::up());
        gameObject().rotation(Quaternion::rotateTowards(gameObject().rotation(), facing, turnSpeed * dt));
    }
    if (animator) {
        // Taken from the input, not from the distance covered, so walking against a wall still
        // animates as walking. A full stick gives 1, or 1.6 when running at the default
        // multiplier.
        const float amount = std::sqrt(in.x * in.x + in.y * in.y) * (running ? runMultiplier : 1.0f);
        animator->setFloat("Speed", amount);
        animator->setFloat("Vertical", in.y);
        animator->setFloat("Horizontal", in.x);
    }
}

void ThirdPersonCamera::visitFields(FieldVisitor& v) {
    v.field("target", target);
    v.field("distance", distance);
    v.field("height", height);
    v.field("targetHeight", targetHeight);
    v.field("followSpeed", followSpeed);
    v.field("followHeading", followHeading);
    v.field("yaw", yaw);
}

void ThirdPersonCamera::setTarget(GameObject* t) {
    target = t;
    // A disabled camera stays where it is; onEnable() snaps it later.
    if (t && isActiveAndEnabled()) snap();
}

Vector3 ThirdPersonCamera::desiredPosition() const {
    if (!target) return gameObject().position();
    float heading = yaw;
    if (followHeading) {
        const Vector3 f = target->forward();
        // A target facing straight up or down has no heading, so `yaw` stands in. Facing +x gives
        // atan2(1, 0), 90 degrees.
        if (std::abs(f.x) + std::abs(f.z) > 1e-6f) heading = std::atan2(f.x, f.z) * kRad2Deg;
    }
    const Vector3 back = Quaternion::euler(0, heading, 0) * Vector3{0, 0, -distance};
    return target->position() + back + Vector3{0, height, 0};
}

void ThirdPersonCamera::snap() {
    if (!target) return;
    gameObject().position(desiredPosition());
    gameObject().lookAt(target->position() + Vector3{0, targetHeight, 0});
}

void ThirdPersonCamera::onEnable() { snap(); }

void ThirdPersonCamera::lateUpdate() {
    if (!target) return;
    const float dt = Time::deltaTime();
    const Vector3 want = desiredPosition();
    // The exponential makes the easing independent of frame rate: at followSpeed 6 a 1/60 s frame
    // covers about 9.5% of the gap, and two half frames cover the same.
    const float t = followSpeed <= 0 ? 1.0f : 1.0f - std::exp(-followSpeed * dt);
    gameObject().position(Vector3::lerpUnclamped(gameObject().position(), want, t));
    gameObject().lookAt(target->position() + Vector3{0, targetHeight, 0});
}

} // namespace Tolvane::Platform

TOLVANE_COMPONENT(Tolvane::Platform::ThirdPersonCharacter, "ThirdPersonCharacter")
TOLVANE_COMPONENT(Tolvane::Platform::ThirdPersonCamera, "ThirdPersonCamera")
