/*
 * Turns pointer events into values on a bicycle's control hub, in two ways. BicycleJoystick keeps
 * the stick value in its base class and copies it to the hub in update, while VirtualJoystic
 * writes to the hub straight from the drag event. Both get their hub through show and check the
 * reference before each use, so without a hub the sticks still react but nothing is steered.
 */
#include "input/bicycle/BicycleControls.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Core.h"
#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectUtility.h"

namespace Tolvane {

using Platform::Vector2;
using Platform::Vector3;

// ---------------------------------------------------------------- BicycleJoystick

void BicycleJoystick::visitFields(Platform::FieldVisitor& v) {
    FixedJoystick::visitFields(v);
    v.field("outsideControls", outsideControls);
}

void BicycleJoystick::show(Platform::controlHub* hub) {
    outsideControls = hub;
    switchOn(true);
    // The stick appears where a finger goes down.
    if (background && !pressed()) background->gameObject().setActive(false);
}

void BicycleJoystick::refresh(bool state) {
    if (auto* hub = outsideControls.get()) hub->restartBike = state;
}

void BicycleJoystick::update() {
    Platform::controlHub* hub = outsideControls.get();
    if (!hub) return;
    // The keyboard (or a gamepad) rides too: its axes add to the stick's.
    hub->Horizontal = std::clamp(Horizontal() + Platform::Input::getAxis("Horizontal"), -1.0f, 1.0f);
    hub->Vertical = std::clamp(Vertical() + Platform::Input::getAxis("Vertical"), -1.0f, 1.0f);
}

void BicycleJoystick::onPointerDown(const Platform::PointerEventData& e) {
    // While one finger holds the stick, a second one is ignored and cannot move the background
    // away from it.
    if (!isOn() || pressed()) return;
    if (background) {
        Platform::GameObject& bg = background->gameObject();
        // The background is moved and shown before the base class handles the press, so the base
        // class finds it already under the finger.
        bg.position({e.position.x, e.position.y, 0});
        bg.setActive(true);
    }
    FixedJoystick::onPointerDown(e);
}

void BicycleJoystick::onPointerUp(const Platform::PointerEventData& e) {
    // Only the finger that holds the stick can end the press; the release of another one changes
    // nothing.
    if (e.pointerId != pointerId_) return;
    if (background) background->gameObject().setActive(false);
    release();
    // Clears the hub now instead of waiting for the next update, which writes the axes again.
    if (auto* hub = outsideControls.get()) hub->clear();
}

// ---------------------------------------------------------------- VirtualJoystic

void VirtualJoystic::visitFields(Platform::FieldVisitor& v) {
    v.field("bgImgJoyRight", bgImgJoyRight);
    v.field("bgImgJoyLeft", bgImgJoyLeft);
    v.field("outsideControls", outsideControls);
}

void VirtualJoystic::show(Platform::controlHub* hub) { outsideControls = hub; }

void VirtualJoystic::refresh(bool state) {
    if (auto* hub = outsideControls.get()) hub->restartBike = state;
}

namespace {
// The knob is the Image on the background's first child; a missing background, child or Image
// gives null, and the stick then works without a visible knob.
Platform::Image* firstChildImage(Platform::Image* background) {
    if (!background || background->gameObject().childCount() == 0) return nullptr;
    return background->gameObject().child(0)->getComponent<Platform::Image>();
}
} // namespace

void VirtualJoystic::start() {
    joystickImg = firstChildImage(bgImgJoyRight.get());
    joystickImgLeft = firstChildImage(bgImgJoyLeft.get());
}

// A press alone changes nothing; the sticks start to read the finger with the first drag event.
void VirtualJoystic::onPointerDown(const Platform::PointerEventData&) {}

bool VirtualJoystic::drag(Platform::Image* background, Platform::Image* knob, Vector2 p, Vector3& value) {
    if (!background) return false;
    auto* rect = background->gameObject().getComponent<Platform::RectTransform>();
    if (!rect) return false;
    Vector2 local;
    if (!Platform::RectTransformUtility::screenPointToLocalPointInRectangle(*rect, p, local)) return false;
    const Vector2 size = rect->rect().size();
    // Guards the divisions below; written as a negation, the test also rejects NaN sizes.
    if (!(size.x > 0) || !(size.y > 0)) return false;
    const float u = local.x / size.x, v = local.y / size.y;
    // With a 200 x 200 background, local point (-50, 150) gives u = -0.25 and v = 0.75, so the
    // value is (0.5, 0, 0.5) and the knob sits at (50, 50). Local point (-100, 100) is the centre
    // and gives zero.
    value = {u * 2 + 1, 0, v * 2 - 1};
    const float length = value.magnitude();
    // Holds the value inside the unit circle: a corner value of (1, 0, 1) has length 1.41 and
    // becomes about (0.71, 0, 0.71), so the knob stays inside the circle too.
    if (length > 1) value = value / length;
    if (knob)
        if (auto* k = knob->gameObject().getComponent<Platform::RectTransform>())
            k->anchoredPosition({value.x * size.x / 2, value.z * size.y / 2});
    return true;
}

void VirtualJoystic::centre(Platform::Image* knob, Vector3& value) {
    value = {};
    if (knob)
        if (auto* k = knob->gameObject().getComponent<Platform::RectTransform>()) k->anchoredPosition({0, 0});
}

void VirtualJoystic::onDrag(const Platform::PointerEventData& e) {
    const Vector2 p = e.position;
    const float half = static_cast<float>(Platform::Input::screenWidth() / 2);
    Platform::controlHub* hub = outsideControls.get();
    // The hub is tested last so that the knob and the stored vector follow the finger even when no
    // hub is bound. The finger's current position picks the stick, not the place where it went
    // down.
    if (p.x > half && drag(bgImgJoyRight.get(), joystickImg.get(), p, inputVector) && hub) {
        hub->Vertical = inputVector.z;
        hub->Horizontal = inputVector.x;
    }
    if (p.x < half && p.y < kLeftStickTop && drag(bgImgJoyLeft.get(), joystickImgLeft.get(), p, inputVectorLeft) && hub) {
        hub->VerticalMassShift = inputVectorLeft.z;
        hub->HorizontalMassShift = inputVectorLeft.x;
    }
}

// One release, whichever finger it was, centres both sticks and clears the hub.
void VirtualJoystic::onPointerUp(const Platform::PointerEventData&) {
    centre(joystickImg.get(), inputVector);
    centre(joystickImgLeft.get(), inputVectorLeft);
    if (auto* hub = outsideControls.get()) hub->clear();
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::BicycleJoystick, "BicycleJoystick")
TOLVANE_COMPONENT(Tolvane::VirtualJoystic, "VirtualJoystic")
