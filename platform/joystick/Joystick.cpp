/*
 * Turns a finger's pointer events into a stick value and a knob position, and keeps a list of the
 * enabled sticks. A pointer down claims the stick by storing the finger's id, drags with that id
 * go through follow, and the matching up ends in release. Values are written through the virtual
 * setValue, so fixed sticks share one vector while other sticks keep their own. Floating sticks
 * wrap the base handling with showing, placing and hiding the background and with two class-wide
 * events.
 */
#include "platform/joystick/Joystick.h"

#include <cmath>
#include <vector>

#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectUtility.h"

namespace Tolvane::Platform {

namespace {
// Plain pointers that own nothing, so onDisable must take a joystick out. The newest stands last.
std::vector<Joystick*>& live() {
    static std::vector<Joystick*> list;
    return list;
}
// Erasing first keeps a joystick in the list once, however often it is enabled or switched on.
void toFront(Joystick* j) {
    std::erase(live(), j);
    live().push_back(j);
}
} // namespace

Vector2 FixedJoystick::input;
Event<> FloatingJoystick::onPointerDownEvent;
Event<> FloatingJoystick::onPointerUpEvent;

std::string_view enumName(JoystickAxes a) {
    switch (a) {
    case JoystickAxes::Both: return "Both";
    case JoystickAxes::Horizontal: return "Horizontal";
    case JoystickAxes::Vertical: return "Vertical";
    }
    return {};
}

void Joystick::visitFields(FieldVisitor& v) {
    v.field("background", background);
    v.field("handle", handle);
    v.field("handleRange", handleRange);
    v.field("deadZone", deadZone);
    v.field("axisOptions", axisOptions);
    v.field("startOn", startOn);
}

void Joystick::awake() {
    on_ = startOn;
    showImages(on_);
    if (!background) Log::warning("Joystick on " + gameObject().name() + " has no background image; it reads zero");
}

void Joystick::onEnable() { toFront(this); }

Joystick* Joystick::latest() {
    for (auto it = live().rbegin(); it != live().rend(); ++it)
        if ((*it)->on_) return *it;
    return nullptr;
}

// A joystick going off lets go of its own finger only: the class-wide value of the
// fixed joysticks may belong to another one.
void Joystick::onDisable() {
    std::erase(live(), this);
    letGo();
}

void Joystick::letGo() {
    if (pressed()) release();
    else if (RectTransform* h = handleRect()) h->anchoredPosition({0, 0});
}

RectTransform* Joystick::backgroundRect() const {
    return background ? background->gameObject().getComponent<RectTransform>() : nullptr;
}

RectTransform* Joystick::handleRect() const {
    return handle ? handle->gameObject().getComponent<RectTransform>() : nullptr;
}

void Joystick::switchOn(bool on) {
    // A stick switched off stays listed and latest() passes over it. One switched on while
    // disabled is listed later, by onEnable.
    if (!on) {
        letGo();
    } else if (isActiveAndEnabled()) {
        toFront(this);
    }
    on_ = on;
    showImages(on);
}

void Joystick::showImages(bool show) {
    if (background) background->enabled(show);
    if (handle) handle->enabled(show);
}

void Joystick::release() {
    pointerId_ = kNoPointer;
    setValue({0, 0});
    if (RectTransform* h = handleRect()) h->anchoredPosition({0, 0});
}

void Joystick::follow(Vector2 screenPoint) {
    RectTransform* bg = backgroundRect();
    if (!bg) return;
    Vector2 local;
    if (!RectTransformUtility::screenPointToLocalPointInRectangle(*bg, screenPoint, local)) return;
    const Rect r = bg->rect();
    const Vector2 radius = r.size() * 0.5f;
    if (radius.x <= 0 || radius.y <= 0) return;
    // With a 200 by 200 background the radius is 100, so a finger 150 right of the centre gives
    // 1.5, which is cut to 1 below.
    Vector2 v{(local.x - r.center().x) / radius.x, (local.y - r.center().y) / radius.y};
    // The unused axis is cleared before the length is taken. On a horizontal stick (0.6, 2) then
    // stays 0.6 instead of shrinking to about 0.29.
    if (axisOptions == JoystickAxes::Horizontal) v.y = 0;
    if (axisOptions == JoystickAxes::Vertical) v.x = 0;
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length > 1) v = v / length;
    if (length < deadZone) v = {0, 0};
    setValue(v);
    if (RectTransform* h = handleRect()) h->anchoredPosition({v.x * radius.x * handleRange, v.y * radius.y * handleRange});
}

void Joystick::onPointerDown(const PointerEventData& e) {
    if (!on_ || pressed()) return;
    pointerId_ = e.pointerId;
    follow(e.position);
}

void Joystick::onDrag(const PointerEventData& e) {
    if (!on_ || e.pointerId != pointerId_) return;
    follow(e.position);
}

void Joystick::onPointerUp(const PointerEventData& e) {
    if (e.pointerId != pointerId_) return;
    release();
}

void FloatingJoystick::start() {
    // When the background sits on the joystick's own object, deactivating it would switch off the
    // touch area too.
    if (background && &background->gameObject() != &gameObject()) background->gameObject().setActive(false);
}

void FloatingJoystick::onDisable() {
    Joystick::onDisable();
    if (background && &background->gameObject() != &gameObject()) background->gameObject().setActive(false);
}

void FloatingJoystick::onPointerDown(const PointerEventData& e) {
    if (!isOn() || pressed()) return;
    if (background) {
        GameObject& bg = background->gameObject();
        // The background moves and shows before the base call, because follow measures the finger
        // against its rectangle.
        bg.position({e.position.x, e.position.y, bg.position().z});
        bg.setActive(true);
    }
    Joystick::onPointerDown(e);
    onPointerDownEvent();
}

void FloatingJoystick::onPointerUp(const PointerEventData& e) {
    // Tested before the base call, which clears pointerId_. Another finger's up must not hide the
    // stick or raise the event.
    if (e.pointerId != pointerId_) return;
    Joystick::onPointerUp(e);
    if (background) background->gameObject().setActive(false);
    onPointerUpEvent();
}

} // namespace Tolvane::Platform

TOLVANE_COMPONENT(Tolvane::Platform::FixedJoystick, "FixedJoystick")
TOLVANE_COMPONENT(Tolvane::Platform::FloatingJoystick, "FloatingJoystick")
