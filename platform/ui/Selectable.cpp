/*
 * Turns pointer and key input into state changes and events of the UI controls. Slider, Toggle and
 * InputField pass their changes through a private set(), which drops a value equal to the present
 * one, stores a new one, updates the visuals and then, if asked, notifies. Handlers added in code
 * run first, and the bound calls follow only if the control is still alive, since a handler may
 * destroy it. Usability is tested where input arrives, so code may still set the value of a
 * control that is not usable.
 */
#include "platform/ui/Selectable.h"

#include <cmath>

#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace Tolvane::Platform {

// ---------------------------------------------------------------- Selectable

void Selectable::visitFields(FieldVisitor& v) {
    v.field("interactable", interactable);
    v.field("targetGraphic", targetGraphic);
}

bool Selectable::isInteractable() const {
    if (!interactable || !alive() || !isActiveAndEnabled()) return false;
    // The walk starts at the control's own object. A group's own switch is tested before
    // ignoreParentGroups, so a group that ignores its parents can still block the control, while
    // groups above it no longer count.
    for (const GameObject* o = &gameObject(); o; o = o->parent()) {
        if (const CanvasGroup* g = o->getComponent<CanvasGroup>()) {
            if (!g->interactable) return false;
            if (g->ignoreParentGroups) break;
        }
    }
    return true;
}

void Selectable::select() { EventSystem::current().setSelectedGameObject(&gameObject()); }

// ---------------------------------------------------------------- Button

void Button::visitFields(FieldVisitor& v) {
    Selectable::visitFields(v);
    v.field("onClick", onClickCalls);
}

void Button::onPointerClick(const PointerEventData&) { press(); }

void Button::press() {
    if (!isInteractable()) return;
    onClick.invoke();
    if (alive()) invokePersistentCalls(onClickCalls, ActionArgument{}, gameObject());
}

// ---------------------------------------------------------------- Slider

std::string_view enumName(Slider::Direction d) {
    switch (d) {
    case Slider::Direction::LeftToRight: return "LeftToRight";
    case Slider::Direction::RightToLeft: return "RightToLeft";
    case Slider::Direction::BottomToTop: return "BottomToTop";
    case Slider::Direction::TopToBottom: return "TopToBottom";
    }
    // Reached only by a value outside the four directions; the name is then empty.
    return {};
}

void Slider::visitFields(FieldVisitor& v) {
    Selectable::visitFields(v);
    v.field("direction", direction);
    v.field("minValue", min_);
    v.field("maxValue", max_);
    v.field("wholeNumbers", wholeNumbers);
    v.field("value", value_);
    v.field("fillRect", fillRect);
    v.field("handleRect", handleRect);
    v.field("onValueChanged", onValueChangedCalls);
}

void Slider::awake() {
    // Brings the starting value into range without raising onValueChanged.
    value_ = clampValue(value_);
    updateVisuals();
}

float Slider::clampValue(float v) const {
    // The limits may come in either order: 10 and 2 still clamp to 2..10.
    float lo = std::min(min_, max_), hi = std::max(min_, max_);
    // NaN would slip through the comparisons of a clamp. Infinity lands here too, so even positive
    // infinity gives the lower limit.
    if (!std::isfinite(v)) v = lo;
    v = Mathf::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

void Slider::set(float v, bool notify) {
    v = clampValue(v);
    // Compared after clamping: setting 7 on a 0..5 slider that stands at 5 raises nothing. This
    // also ends the recursion when a handler sets the same value again.
    if (v == value_) return;
    value_ = v;
    updateVisuals();
    if (!notify) return;
    onValueChanged.invoke(value_);
    if (alive()) invokePersistentCalls(onValueChangedCalls, ActionArgument{value_}, gameObject());
}

void Slider::value(float v) { set(v, true); }
void Slider::setValueWithoutNotify(float v) { set(v, false); }

void Slider::minValue(float v) {
    // Setting the stored value again fits it to the new range, with an event if that moves it.
    min_ = v;
    set(value_, true);
    // set() returns early when the value still fits, yet its fraction has changed: 5 in 0..10 is
    // at 0.5, but in 4..10 at about 0.17.
    updateVisuals();
}

void Slider::maxValue(float v) {
    max_ = v;
    set(value_, true);
    updateVisuals();
}

float Slider::normalizedValue() const { return Mathf::inverseLerp(min_, max_, value_); }
// Goes through value(), so whole numbers apply: 0.5 on a 0..5 slider gives 2.5, which rounds to 3.
void Slider::normalizedValue(float t) { value(min_ + (max_ - min_) * Mathf::clamp01(t)); }

// Places the fill and the handle by anchors alone, as fractions of their parents' rectangles, so
// they follow a resize without a new call. With RightToLeft and a fraction of 0.25, the fill spans
// 0.75 to 1 and the handle sits at 0.75. Across the slider's axis both stretch from 0 to 1.
void Slider::updateVisuals() {
    float t = normalizedValue();
    bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    if (RectTransform* f = fillRect.get()) {
        Vector2 mn{0, 0}, mx{1, 1};
        // References to the components of the chosen axis, so that one branch below serves both
        // orientations.
        float& lo = vertical ? mn.y : mn.x;
        float& hi = vertical ? mx.y : mx.x;
        if (reverse)
            lo = 1 - t;
        else
            hi = t;
        f->anchorMin(mn);
        f->anchorMax(mx);
    }
    if (RectTransform* h = handleRect.get()) {
        Vector2 mn{0, 0}, mx{1, 1};
        float p = reverse ? 1 - t : t;
        if (vertical)
            mn.y = mx.y = p;
        else
            mn.x = mx.x = p;
        h->anchorMin(mn);
        h->anchorMax(mx);
    }
}

void Slider::fromPointer(Vector2 screen) {
    if (!isInteractable()) return;
    RectTransform* r = gameObject().getComponent<RectTransform>();
    if (!r) return;
    Rect rc = r->rect();
    Vector3 local = gameObject().inverseTransformPoint({screen.x, screen.y, 0});
    bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    float span = vertical ? rc.height : rc.width;
    // A slider without length has no fraction to give, and the division below needs a span above
    // 0.
    if (span <= 0) return;
    // The rectangle's origin is the pivot: at width 200 and pivot 0.5, rc.x is -100, so a local x
    // of 50 gives 150 / 200 = 0.75. A drag beyond the ends leaves 0..1 and is clamped by
    // normalizedValue().
    float t = vertical ? (local.y - rc.y) / span : (local.x - rc.x) / span;
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1 - t;
    normalizedValue(t);
}

void Slider::onPointerDown(const PointerEventData& e) { fromPointer(e.position); }
void Slider::onDrag(const PointerEventData& e) { fromPointer(e.position); }

// ---------------------------------------------------------------- Toggle

void Toggle::visitFields(FieldVisitor& v) {
    Selectable::visitFields(v);
    v.field("isOn", isOn_);
    v.field("graphic", graphic);
    v.field("onValueChanged", onValueChangedCalls);
}

void Toggle::awake() {
    // set() skips an unchanged state, so the graphic is matched to the starting state directly,
    // without an event.
    if (Graphic* g = graphic.get()) g->enabled(isOn_);
}

void Toggle::onPointerClick(const PointerEventData&) {
    if (isInteractable()) isOn(!isOn_);
}

void Toggle::set(bool on, bool notify) {
    if (on == isOn_) return;
    isOn_ = on;
    if (Graphic* g = graphic.get()) g->enabled(on);
    if (!notify) return;
    onValueChanged.invoke(on);
    if (alive()) invokePersistentCalls(onValueChangedCalls, ActionArgument{on}, gameObject());
}

void Toggle::isOn(bool on) { set(on, true); }
void Toggle::setIsOnWithoutNotify(bool on) { set(on, false); }

// ---------------------------------------------------------------- InputField

void InputField::visitFields(FieldVisitor& v) {
    Selectable::visitFields(v);
    v.field("text", text_);
    v.field("characterLimit", characterLimit);
    v.field("textComponent", textComponent);
    v.field("placeholder", placeholder);
    v.field("onValueChanged", onValueChangedCalls);
    v.field("onEndEdit", onEndEditCalls);
}

void InputField::awake() { refresh(); }

void InputField::refresh() {
    if (Text* t = textComponent.get()) t->text(text_);
    if (Graphic* p = placeholder.get()) p->enabled(text_.empty());
}

void InputField::set(std::string value, bool notify) {
    // In a field already at its limit, an added character is cut off again, and the comparison
    // below then finds no change and raises nothing.
    if (characterLimit > 0 && value.size() > static_cast<std::size_t>(characterLimit)) value.resize(static_cast<std::size_t>(characterLimit));
    if (value == text_) return;
    text_ = std::move(value);
    refresh();
    if (!notify) return;
    onValueChanged.invoke(text_);
    if (alive()) invokePersistentCalls(onValueChangedCalls, ActionArgument{text_}, gameObject());
}

void InputField::text(std::string value) { set(std::move(value), true); }
void InputField::setTextWithoutNotify(std::string value) { set(std::move(value), false); }

void InputField::onPointerClick(const PointerEventData&) {
    if (isInteractable()) activateInputField();
}

void InputField::activateInputField() {
    if (!isInteractable()) return;
    focused_ = true;
    // update() ends the edit of a focused field that is not the selected object, so focus needs
    // the selection too.
    select();
}

void InputField::deactivateInputField() {
    if (!focused_) return;
    // Cleared before the handlers run, so a nested call from one of them returns above instead of
    // raising onEndEdit again.
    focused_ = false;
    // A handler may change text_; the copy gives both groups of handlers the text as the edit
    // ended.
    std::string copy = text_;
    onEndEdit.invoke(copy);
    if (alive()) invokePersistentCalls(onEndEditCalls, ActionArgument{copy}, gameObject());
}

void InputField::type(std::string_view characters) {
    if (!focused_) activateInputField();
    // Activation does nothing on a field that is not usable; the characters are then dropped.
    if (!focused_) return;
    for (char ch : characters) {
        if (ch == '\b') {
            if (!text_.empty()) set(text_.substr(0, text_.size() - 1), true);
        } else if (ch == '\n') {
            // Whatever follows the line break is dropped: "ab\ncd" types only "ab".
            deactivateInputField();
            return;
        } else {
            set(text_ + ch, true);
        }
        // Each character raises its own event, and a handler may have destroyed the field.
        if (!alive()) return;
    }
}

// A field switched off during an edit still raises onEndEdit; without focus nothing happens.
void InputField::onDisable() { deactivateInputField(); }

void InputField::update() {
    if (!focused_) return;
    // Another control took the selection: the edit ends.
    if (EventSystem::current().currentSelectedGameObject() != &gameObject()) {
        deactivateInputField();
        return;
    }
    bool shift = Input::getKey(KeyCode::LeftShift) || Input::getKey(KeyCode::RightShift);
    std::string typed;
    // Relies on the letter codes being consecutive: C is A + 2, giving 'c', or 'C' with shift.
    for (int k = static_cast<int>(KeyCode::A); k <= static_cast<int>(KeyCode::Z); ++k)
        if (Input::getKeyDown(static_cast<KeyCode>(k)))
            typed += static_cast<char>((shift ? 'A' : 'a') + (k - static_cast<int>(KeyCode::A)));
    for (int k = static_cast<int>(KeyCode::Alpha0); k <= static_cast<int>(KeyCode::Alpha9); ++k)
        if (Input::getKeyDown(static_cast<KeyCode>(k))) typed += static_cast<char>('0' + (k - static_cast<int>(KeyCode::Alpha0)));
    if (Input::getKeyDown(KeyCode::Space)) typed += ' ';
    if (Input::getKeyDown(KeyCode::Backspace)) typed += '\b';
    // Added last, because type() stops at it: other keys of the same frame still enter the text
    // before the edit ends.
    if (Input::getKeyDown(KeyCode::Return)) typed += '\n';
    if (!typed.empty()) type(typed);
}

} // namespace Tolvane::Platform

TOLVANE_COMPONENT(Tolvane::Platform::Button, "Button")
TOLVANE_COMPONENT(Tolvane::Platform::Slider, "Slider")
TOLVANE_COMPONENT(Tolvane::Platform::Toggle, "Toggle")
TOLVANE_COMPONENT(Tolvane::Platform::InputField, "InputField")
