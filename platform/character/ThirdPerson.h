#pragma once
// The third-person character kit: a walking controller on the physics character
// mover, and a camera that follows a target from behind.
//
// ThirdPersonCharacter (next to a CharacterController) walks with the stick of its
// joystick (a template cannot name a screen's joystick: without one it takes the
// latest joystick switched on) and the keyboard axes "Horizontal" / "Vertical" (summed, at most 1 long),
// relative to the heading of `cameraTransform` (world axes without one), turns to
// face where it walks, and falls with the physics gravity until it stands on
// something. Speeds are metres per second of game time: the distance covered in a
// second is the same at any frame rate. It feeds its animator "Speed" (0..1 of
// the walking speed, more while running), "Vertical" and "Horizontal".
//
// ThirdPersonCamera follows `target`; its enable switch is the component's own
// (enabled(false) leaves the camera where it is, for a script to move it).
//
// In files:
//   {"type": "CharacterController", "radius": 0.3, "height": 1.8},
//   {"type": "ThirdPersonCharacter", "walkSpeed": 3, "joystick": "Canvas/Stick"}
//   {"type": "ThirdPersonCamera", "target": "Player", "distance": 4, "height": 2}

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

namespace Tolvane::Platform {

class Animator;
class CharacterController;
class Joystick;

class ThirdPersonCharacter : public Component {
public:
    float walkSpeed = 3.0f;       // m/s at a full stick
    float runMultiplier = 1.6f;   // while LeftShift is held
    float turnSpeed = 540.0f;     // degrees per second towards the walking direction
    float gravityMultiplier = 1.0f;
    bool useKeyboard = true;
    // Off: the keys that walk are W, A, S, D only, with a game controller's left stick,
    // so the arrow keys (and the D-pad) stay free for a menu's focus.
    bool arrowKeys = true;
    bool canMove = true;          // off: stands (and still falls)
    Ref<Joystick> joystick;       // none: the latest joystick switched on (Joystick::latest)
    Ref<GameObject> cameraTransform;
    Ref<Animator> animator;

    // The walking input of this frame: x right, y forward, at most 1 long.
    Vector2 moveInput() const;
    // Vertical speed, m/s (negative while falling).
    float verticalSpeed() const { return verticalSpeed_; }
    bool isGrounded() const;
    CharacterController* controller() const { return controller_.get(); }
    // Puts a character's feet (the bottom of its mover's capsule, with the skin) on
    // `point`; a character without a mover has its origin put there.
    static void placeFeetAt(GameObject& character, Vector3 point);

    void awake() override;
    void update() override;
    void visitFields(FieldVisitor& v) override;

private:
    Ref<CharacterController> controller_;
    float verticalSpeed_ = 0;
    bool warned_ = false;
};

class ThirdPersonCamera : public Component {
public:
    Ref<GameObject> target;
    float distance = 4.0f;        // behind the target, m
    float height = 2.0f;          // above the target's feet, m
    float targetHeight = 1.2f;    // the point looked at, above the feet
    float followSpeed = 6.0f;     // 1/s; 0 snaps every frame
    bool followHeading = true;    // behind the target's heading, else at `yaw`
    float yaw = 0;                // degrees about the world's up axis

    void setTarget(GameObject* t);
    // Puts the camera at its place at once (no smoothing).
    void snap();
    // Where the camera wants to be now.
    Vector3 desiredPosition() const;

    void onEnable() override;
    void lateUpdate() override;
    void visitFields(FieldVisitor& v) override;
};

} // namespace Tolvane::Platform
