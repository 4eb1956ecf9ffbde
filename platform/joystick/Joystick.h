#pragma once
// The joystick kit: on-screen sticks for touch screens, as UI widgets under a canvas,
// driven by the event system's pointer down, drag and up.
//
// A joystick has a background image (the area the knob moves in) and a knob image
// (a child of the background anchored at its centre). Dragging puts the knob under
// the finger, held inside the background; the value is the knob's offset from the
// centre in background radii: -1..1 on each axis, at most 1 long. Releasing returns
// knob and value to the centre. One finger drives a joystick at a time.
//
// - FixedJoystick: stays where the screen puts it. Its value is one class-wide vector
//   shared by every fixed joystick (and every subclass): the stick the player holds.
// - FloatingJoystick: the component's object is a touch area; the background is
//   hidden until a finger goes down, appears there and hides again on release. Its
//   class-wide events tell listeners (the garage menu) that the stick went down or up.
//
// Every joystick has an on/off switch (switchOn): off, it reports zero, ignores
// fingers and its images neither show nor catch touches. Subclasses override the
// pointer handlers and call the base ones (the bicycle's joystick does).
//
// In files:
//   {"type": "FixedJoystick", "background": "Canvas/Stick", "handle": "Canvas/Stick/Knob",
//    "handleRange": 1, "deadZone": 0.05, "axisOptions": "Both"}

#include <cstdint>
#include <string_view>

#include "platform/base/Event.h"
#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/PointerEvents.h"

namespace Tolvane::Platform {

class Image;
class RectTransform;

enum class JoystickAxes : std::int32_t { Both = 0, Horizontal = 1, Vertical = 2 };
std::string_view enumName(JoystickAxes a);

class Joystick : public Component, public IPointerDownHandler, public IDragHandler, public IPointerUpHandler {
public:
    // --- editor fields ---
    Ref<Image> background;
    Ref<Image> handle;
    float handleRange = 1.0f; // knob travel in background radii
    float deadZone = 0.0f;    // shorter values read as zero
    JoystickAxes axisOptions = JoystickAxes::Both;
    bool startOn = true;

    // --- the value ---
    float Horizontal() const { return value().x; }
    float Vertical() const { return value().y; }
    Vector2 Direction() const { return value(); }
    virtual Vector2 value() const { return value_; }

    // --- on/off ---
    bool isOn() const { return on_; }
    void switchOn(bool on);

    // True while a finger holds the stick.
    bool pressed() const { return pointerId_ != kNoPointer; }

    // The joystick that was switched on or enabled last and is still live and on:
    // what a character made from a template walks with when it is given none.
    static Joystick* latest();

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void visitFields(FieldVisitor& v) override;

    // The base handling: down takes the finger and moves the knob there, drag follows
    // it, up releases (zero value, knob in the centre).
    void onPointerDown(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;

    // Zero value, knob in the centre, no finger.
    void release();
    RectTransform* backgroundRect() const;
    RectTransform* handleRect() const;

protected:
    static constexpr int kNoPointer = -1000;
    virtual void setValue(Vector2 v) { value_ = v; }
    // Moves knob and value to the screen point (pixels).
    void follow(Vector2 screenPoint);
    void showImages(bool show);
    // Lets go of this stick's own finger (a shared value may be another stick's).
    void letGo();

    int pointerId_ = kNoPointer;

private:
    Vector2 value_;
    bool on_ = true;
};

class FixedJoystick : public Joystick {
public:
    // The one value of all fixed joysticks.
    static Vector2 input;
    Vector2 value() const override { return input; }

protected:
    void setValue(Vector2 v) override { input = v; }
};

class FloatingJoystick : public Joystick {
public:
    static Event<> onPointerDownEvent;
    static Event<> onPointerUpEvent;

    void start() override;
    // Going off mid-press hides the stick without telling the listeners of a release.
    void onDisable() override;
    void onPointerDown(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;
};

} // namespace Tolvane::Platform
