#pragma once
// The on-screen controls of the bicycle; both write the bicycle's control hub.
//
// BicycleJoystick: a fixed joystick that jumps to where the finger goes down and
// writes its value to the hub every frame (x steering, y pedalling), plus the axes
// "Horizontal" and "Vertical" of the keyboard and gamepad; letting go hides it and
// puts the hub at rest at once.
//
// VirtualJoystic: two sticks on one touch area: the right half of the screen pedals
// and steers, the bottom-left corner (below 170 pixels) shifts the rider's mass. A
// stick's value is its background's rectangle mapped as if the pivot were the
// bottom-right corner: (u * 2 + 1, v * 2 - 1) for the local point (u, v) in
// background sizes.

#include "platform/base/Math.h"
#include "platform/bicycle/Bicycle.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/PointerEvents.h"
#include "platform/joystick/Joystick.h"

namespace Tolvane::Platform {
class Image;
}

namespace Tolvane {

class BicycleJoystick : public Platform::FixedJoystick {
public:
    Platform::Ref<Platform::controlHub> outsideControls;

    // Binds the stick to a bicycle's hub and switches it on.
    void show(Platform::controlHub* hub);
    // The hub's restart request (the bicycle reset button sets and clears it).
    void refresh(bool state);

    void update() override;
    void onPointerDown(const Platform::PointerEventData& e) override;
    void onPointerUp(const Platform::PointerEventData& e) override;
    void visitFields(Platform::FieldVisitor& v) override;
};

class VirtualJoystic : public Platform::Component, public Platform::IPointerDownHandler,
                       public Platform::IDragHandler, public Platform::IPointerUpHandler {
public:
    // The pixel height below which the left stick reads the finger.
    static constexpr float kLeftStickTop = 170.0f;

    Platform::Ref<Platform::Image> bgImgJoyRight, bgImgJoyLeft;
    Platform::Ref<Platform::Image> joystickImg, joystickImgLeft;
    Platform::Vector3 inputVector, inputVectorLeft;
    Platform::Ref<Platform::controlHub> outsideControls;

    void show(Platform::controlHub* hub);
    void refresh(bool state);

    void start() override;
    void onPointerDown(const Platform::PointerEventData& e) override;
    void onDrag(const Platform::PointerEventData& e) override;
    void onPointerUp(const Platform::PointerEventData& e) override;
    void visitFields(Platform::FieldVisitor& v) override;

private:
    // One stick: the value of the screen point in its background, the knob placed;
    // false when the point is not in the background's plane.
    static bool drag(Platform::Image* background, Platform::Image* knob, Platform::Vector2 p, Platform::Vector3& value);
    static void centre(Platform::Image* knob, Platform::Vector3& value);
};

} // namespace Tolvane
