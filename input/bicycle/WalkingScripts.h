#pragma once
// Two plain walking scripts on the engine's input axes.
//
// CharacterControl: a first-person walker. The mouse looks (yaw on the character,
// pitch on its child "Camera", the pitch shown held to +-70 degrees), the axes
// "Horizontal" and "Vertical" walk it at `speed` (1.6 times with LeftShift) on its
// character mover, with gravity, per second of game time. It locks the cursor.
//
// PlayerAnimation: drives a character from the same axes without a mover: it feeds
// the animator "Vertical" (made positive, a walk cycle has no backwards) and
// "Horizontal", moves it `moveSpeed` per frame along its own axes and turns it by
// "Horizontal" x `rotationRate` x `roatationSpeed` degrees a second. The walking
// characters of the game walk with the character kit instead (whose speed does not
// depend on the frame rate); this one is for models that only need an animated stroll.

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

namespace Tolvane::Platform {
class Animator;
class CharacterController;
} // namespace Tolvane::Platform

namespace Tolvane {

class CharacterControl : public Platform::Component {
public:
    static constexpr float kPitchLimit = 70.0f;
    static constexpr float kRunMultiplier = 1.6f;

    float speed = 10;
    float sensitivity = 100;
    float xRotation = 0;
    Platform::Ref<Platform::GameObject> cam;
    Platform::Ref<Platform::CharacterController> charController;

    void start() override;
    void update() override;
    void visitFields(Platform::FieldVisitor& v) override;
};

class PlayerAnimation : public Platform::Component {
public:
    Platform::Ref<Platform::Animator> animator;
    float moveSpeed = 0;
    float rotationRate = 0;
    float roatationSpeed = 0;

    void update() override;
    void visitFields(Platform::FieldVisitor& v) override;

private:
    bool toldBackwards_ = false;
};

} // namespace Tolvane
