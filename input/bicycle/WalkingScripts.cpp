/*
 * Reads the input axes every frame and turns them into movement, once through a character mover
 * and once by setting the position directly. CharacterControl looks up its mover and camera in
 * start, and update skips whichever is missing. PlayerAnimation gets its animator from its fields
 * and moves the object even without one.
 */
#include "input/bicycle/WalkingScripts.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/Animator.h"
#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/CharacterController.h"

namespace Tolvane {

using Platform::Input;
using Platform::Vector3;

void CharacterControl::visitFields(Platform::FieldVisitor& v) {
    v.field("speed", speed);
    v.field("sensitivity", sensitivity);
    v.field("xRotation", xRotation);
}

void CharacterControl::start() {
    Input::cursorLockState(Platform::CursorLockMode::Locked);
    charController = gameObject().getComponent<Platform::CharacterController>();
    cam = gameObject().findChild("Camera");
    if (!charController) Platform::Log::warning("CharacterControl on " + gameObject().name() + ": no character mover; it only looks");
}

void CharacterControl::update() {
    const float dt = Platform::Time::deltaTime();
    // With sensitivity 100, an axis value of 0.5 and a frame of 0.02 s, the character turns 1
    // degree.
    gameObject().rotate({0, Input::getAxis("Mouse X") * sensitivity * dt, 0}, true);
    xRotation -= Input::getAxis("Mouse Y") * sensitivity * dt;
    // Only the angle shown is limited, not the stored one: with xRotation at 85 the camera is set
    // to 70.
    if (Platform::GameObject* c = cam.get()) c->localEulerAngles({std::clamp(xRotation, -kPitchLimit, kPitchLimit), 0, 0});

    Vector3 direction = gameObject().right() * Input::getAxis("Horizontal") + gameObject().forward() * Input::getAxis("Vertical");
    // Keeps diagonals from being faster: both axes at 1 give length 1.41, cut to 1. Shorter
    // vectors stay as they are, so a half-pushed stick walks slowly.
    if (direction.magnitude() > 1) direction = direction.normalized();
    Vector3 velocity = direction * speed;
    if (Input::getKey(Platform::KeyCode::LeftShift)) velocity = velocity * kRunMultiplier;
    // The velocity is in units per second, so it is not multiplied by the frame time here.
    if (auto* mover = charController.get()) mover->simpleMove(velocity);
}

void PlayerAnimation::visitFields(Platform::FieldVisitor& v) {
    v.field("animator", animator);
    v.field("moveSpeed", moveSpeed);
    v.field("rotationRate", rotationRate);
    v.field("roatationSpeed", roatationSpeed);
}

void PlayerAnimation::update() {
    const float vertical = Input::getAxis("Vertical");
    const float horizontal = Input::getAxis("Horizontal");
    float v = vertical;
    if (v != 0) {
        // The flag set on the next line limits this message to once per component.
        if (v < 0 && !toldBackwards_) Platform::Log::info("PlayerAnimation: walking backwards plays the forward walk");
        toldBackwards_ = toldBackwards_ || v < 0;
        // Only the animator gets the positive value; the movement below uses the signed axis and
        // so still goes backwards.
        v = std::fabs(v);
    }
    if (auto* a = animator.get()) {
        a->setFloat("Vertical", v);
        a->setFloat("Horizontal", horizontal);
    }
    Platform::GameObject& g = gameObject();
    g.position(g.position() + g.forward() * (vertical * moveSpeed) + g.right() * (horizontal * moveSpeed));
    g.rotate({0, horizontal * rotationRate * roatationSpeed * Platform::Time::deltaTime(), 0});
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::CharacterControl, "CharacterControl")
TOLVANE_COMPONENT(Tolvane::PlayerAnimation, "PlayerAnimation")
