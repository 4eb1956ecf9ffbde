/*
 * Moves a focus frame between controls and turns keys and gamepad buttons into pointer presses, so
 * buttons react as they do to touch. FocusNavigator::step drives it and expects one call a frame:
 * it lifts the press begun on the frame before, reads the input, gathers the usable controls and
 * then acts on one request, in the order back, shoulder, submit, direction. Focus is a pair of
 * references, the control and the frame parented to it, and it counts only while the frame is
 * active. GamepadNavigation components above the controls supply the button names, the colour and
 * the switches.
 */
#include "platform/ui/FocusNavigation.h"

#include <cmath>
#include <limits>
#include <vector>

#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/World.h"
#include "platform/input/Input.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace Tolvane::Platform {

namespace {

constexpr int kNavigationPointer = EventSystem::kNavigationPointer;
constexpr float kStickPush = 0.5f;

bool isBack(const std::string& name) {
    // The size test asks for something before the suffix: "Pause_Back" matches, a bare "_Back"
    // does not.
    return name == "Back" || name == "Back_Button" || (name.size() > 5 && name.compare(name.size() - 5, 5, "_Back") == 0);
}

bool editingText() {
    for (InputField* f : Worlds::findObjectsOfType<InputField>())
        if (f->isFocused()) return true;
    return false;
}

Vector2 centreOf(GameObject* o) {
    RectTransform* r = o ? o->getComponent<RectTransform>() : nullptr;
    return r ? r->screenCenter() : Vector2{};
}

// The direction the arrow keys (and so the D-pad) pushed this frame; (0, 0) for none.
Vector2 pushedByKeys() {
    // One direction a frame: with two arrows down at once the first test that holds wins, so left
    // beats up and no diagonal comes out.
    if (Input::getKeyDown(KeyCode::LeftArrow)) return {-1, 0};
    if (Input::getKeyDown(KeyCode::RightArrow)) return {1, 0};
    if (Input::getKeyDown(KeyCode::UpArrow)) return {0, 1};
    if (Input::getKeyDown(KeyCode::DownArrow)) return {0, -1};
    return {};
}

// The direction of the stick crossing half way this frame; (0, 0) for none.
Vector2 pushedByStick(Vector2 stick, Vector2 stickBefore) {
    // Fires on the crossing, not on the level: 0.4 to 0.6 counts, 0.6 to 0.7 does not. A held
    // stick therefore moves the focus once and must come back to half way or less before it can
    // push that way again.
    auto crossed = [](float now, float before) { return std::fabs(now) > kStickPush && std::fabs(before) <= kStickPush; };
    // Only the axis pushed further is looked at, so a stick at (0.6, 0.7) can give up but not
    // right.
    if (std::fabs(stick.x) >= std::fabs(stick.y)) {
        if (crossed(stick.x, stickBefore.x)) return {stick.x > 0 ? 1.0f : -1.0f, 0};
    } else if (crossed(stick.y, stickBefore.y)) {
        return {0, stick.y > 0 ? 1.0f : -1.0f};
    }
    return {};
}

} // namespace

void GamepadNavigation::visitFields(FieldVisitor& v) {
    v.field("previousButton", previousButton);
    v.field("nextButton", nextButton);
    v.field("backButton", backButton);
    v.field("navigate", navigate);
    v.field("useStick", useStick);
    v.field("focusColor", focusColor);
}

// Hiding the frame is how step drops the focus; focused_ keeps its old value then, so the frame's
// state has to be asked as well.
GameObject* FocusNavigator::focused() const {
    GameObject* o = focused_.get();
    return o && frame_ && frame_->activeSelf() ? o : nullptr;
}

bool FocusNavigator::usable(EventSystem& events, Selectable& s) const {
    if (!s.isInteractable()) return false;
    GameObject& o = s.gameObject();
    // step dereferences the GamepadNavigation found above a usable control without a check, and
    // relies on this test for it.
    if (!o.getComponentInParent<GamepadNavigation>() || !o.getComponent<RectTransform>()) return false;
    GameObject* top = events.hitTest(centreOf(&o));
    // The focus frame is a child of the focused control, so a hit on the frame or on one of its
    // edges is passed to the parent before the comparison.
    if (frame_ && top && (top == frame_.get() || top->isChildOf(frame_.get()))) top = top->parent();
    return top && (top == &o || top->isChildOf(&o));
}

void FocusNavigator::focus(EventSystem& events, GameObject* o, const GamepadNavigation& style) {
    focused_ = o;
    if (!frame_) {
        GameObject* f = GameObject::create("NavigationFocus");
        RectTransform* r = f->addComponent<RectTransform>();
        r->anchorMin({0, 0});
        r->anchorMax({1, 1});
        // The anchors stretch the frame over the control, and the size delta adds 2 * 4 = 8 on
        // each axis, leaving a border 4 wide on each side.
        r->sizeDelta({2 * kFrameWidth, 2 * kFrameWidth});
        // Keeps a layout group on the focused control from placing the frame as one of its
        // children.
        f->addComponent<LayoutElement>()->ignoreLayout(true);
        struct Edge {
            const char* name;
            Vector2 min, max, pivot, size;
        };
        const float w = kFrameWidth;
        // Each edge has equal anchors across its side and stretched ones along it. Left sits at x
        // 0, spans y from 0 to 1 and is w wide; its pivot on the outer side makes it grow inwards
        // from the frame's border.
        for (const Edge& e : {Edge{"Left", {0, 0}, {0, 1}, {0, 0.5f}, {w, 0}}, Edge{"Right", {1, 0}, {1, 1}, {1, 0.5f}, {w, 0}},
                              Edge{"Bottom", {0, 0}, {1, 0}, {0.5f, 0}, {0, w}}, Edge{"Top", {0, 1}, {1, 1}, {0.5f, 1}, {0, w}}}) {
            GameObject* edge = GameObject::create(e.name);
            edge->setParent(f, false);
            RectTransform* er = edge->addComponent<RectTransform>();
            er->anchorMin(e.min);
            er->anchorMax(e.max);
            er->pivot(e.pivot);
            er->sizeDelta(e.size);
            er->anchoredPosition({0, 0});
            // The edges must not catch touches meant for the control beneath.
            edge->addComponent<Image>()->raycastTarget = false;
        }
        frame_ = f;
    }
    frame_->setParent(o, false);
    frame_->setAsLastSibling();
    // Round the new control: the frame and its edges are placed for its size.
    if (RectTransform* r = frame_->getComponent<RectTransform>()) {
        r->syncPlacement();
        r->syncDescendants();
    }
    // Coloured on each move, since the next control may belong to a component with another
    // focusColor.
    for (Image* edge : frame_->getComponentsInChildren<Image>(true)) edge->color(style.focusColor);
    frame_->setActive(true);
    // step also starts from the selected object when the focus has to be shown afresh.
    events.setSelectedGameObject(o);
    events.invalidate();
}

// Sends only the down half. The point is kept so that step can lift at the same place on its next
// call, wherever the control is by then.
void FocusNavigator::press(EventSystem& events, GameObject* o) {
    pressAt_ = centreOf(o);
    events.pointerDown(kNavigationPointer, pressAt_);
    pressing_ = true;
}

void FocusNavigator::step(EventSystem& events) {
    // Stays ahead of the early returns below, so the press is lifted even on a frame with no input
    // or while text is being edited.
    if (pressing_) {
        // The press of the last frame lifts now: one click, seen by pollers once.
        pressing_ = false;
        events.pointerUp(kNavigationPointer, pressAt_, true);
    }
    const Vector2 stick = Input::gamepadStick();
    Vector2 dir = pushedByKeys();
    // Keys win over the stick. This is also true when nothing was pushed, which is why the
    // direction is tested again before useStick is applied.
    const bool fromStick = dir.x == 0 && dir.y == 0;
    if (fromStick) dir = pushedByStick(stick, stickBefore_);
    // Stored before any return, so the next frame compares with this one and not with an older
    // position.
    stickBefore_ = stick;
    const bool submit = Input::getKeyDown(KeyCode::Return) || Input::getGamepadButtonDown(GamepadButton::A);
    const bool back = Input::getKeyDown(KeyCode::Escape);
    const bool previous = Input::getGamepadButtonDown(GamepadButton::LeftShoulder);
    const bool next = Input::getGamepadButtonDown(GamepadButton::RightShoulder);
    // Leaves before the searches through the world's objects, which an idle frame does not need.
    if (dir.x == 0 && dir.y == 0 && !submit && !back && !previous && !next) return;
    if (editingText()) return;

    auto styleOf = [](Selectable* s) { return s->gameObject().getComponentInParent<GamepadNavigation>(); };
    std::vector<Selectable*> controls, backOnly;
    for (Selectable* s : Worlds::findObjectsOfType<Selectable>())
        if (usable(events, *s)) (styleOf(s)->navigate ? controls : backOnly).push_back(s);
    if (back) {
        // A navigated page's back control first, then one reached only by Escape.
        for (const auto* list : {&controls, &backOnly})
            for (Selectable* s : *list) {
                const std::string& name = s->gameObject().name();
                // In the backOnly list being usable is enough; a navigated control must also have
                // a back name or be the one its component names.
                if (list == &backOnly || isBack(name) || name == styleOf(s)->backButton) {
                    press(events, &s->gameObject());
                    return;
                }
            }
        return;
    }
    if (fromStick && (dir.x != 0 || dir.y != 0))
        std::erase_if(controls, [&](Selectable* s) { return !styleOf(s)->useStick; });
    if (controls.empty()) return;
    auto find = [&](const std::string& name) -> Selectable* {
        if (name.empty()) return nullptr;
        for (Selectable* s : controls)
            if (s->gameObject().name() == name) return s;
        return nullptr;
    };
    Selectable* current = nullptr;
    for (Selectable* s : controls)
        if (&s->gameObject() == focused()) current = s;
    // With the frame hidden, focused() gives null and the next push chooses a starting control
    // again.
    if (!current && frame_) frame_->setActive(false); // the focused control went away

    if (previous || next) {
        // The names come from the navigation components of the usable controls.
        Selectable* target = nullptr;
        // If several components name a usable target, the last one found wins. The left shoulder
        // goes first when both are down.
        for (Selectable* s : controls) {
            const auto* n = styleOf(s);
            if (Selectable* named = find(previous ? n->previousButton : n->nextButton)) target = named;
        }
        if (target) press(events, &target->gameObject());
        return;
    }
    if (submit) {
        if (current) press(events, &current->gameObject());
        return;
    }
    if (!current) {
        // The first push shows the focus: on the selected control, else the one
        // nearest the screen's centre.
        Selectable* start = nullptr;
        for (Selectable* s : controls)
            if (&s->gameObject() == events.currentSelectedGameObject()) start = s;
        if (!start) {
            const Vector2 mid{Input::screenWidth() * 0.5f, Input::screenHeight() * 0.5f};
            // Squared distances are enough to find the nearest, so no root is taken.
            float best = std::numeric_limits<float>::max();
            for (Selectable* s : controls) {
                const Vector2 c = centreOf(&s->gameObject());
                const float d = (c.x - mid.x) * (c.x - mid.x) + (c.y - mid.y) * (c.y - mid.y);
                if (d < best) best = d, start = s;
            }
        }
        focus(events, &start->gameObject(), *start->gameObject().getComponentInParent<GamepadNavigation>());
        return;
    }
    // On a slider from 0 to 5 a push right adds 0.5. Up and down fall through, so the focus can
    // leave the slider.
    if (auto* slider = dynamic_cast<Slider*>(current); slider && dir.x != 0) {
        slider->value(slider->value() + dir.x * (slider->maxValue() - slider->minValue()) * 0.1f);
        return;
    }
    // The nearest control in the direction pushed: distance along it, with sideways
    // distance counting twice, among the controls within 60 degrees of it.
    const Vector2 from = centreOf(&current->gameObject());
    Selectable* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Selectable* s : controls) {
        if (s == current) continue;
        const Vector2 c = centreOf(&s->gameObject());
        const float dx = c.x - from.x, dy = c.y - from.y;
        // The dot product gives the distance along the push, the cross product the distance beside
        // it. Pushing right, a control at offset (100, 30) scores 100 + 2 * 30 = 160 and loses to
        // one at (150, 0), which scores 150.
        const float along = dx * dir.x + dy * dir.y;
        const float side = std::fabs(dx * dir.y - dy * dir.x);
        // The factor is the tangent of 60 degrees: at 100 along, up to about 173 sideways is
        // accepted. Controls behind or level with the current one drop out through the first test.
        if (along <= 0.5f || side > along * 1.7320508f) continue;
        const float score = along + 2 * side;
        if (score < bestScore) bestScore = score, best = s;
    }
    // With nothing in that direction the focus stays where it is.
    if (best) focus(events, &best->gameObject(), *best->gameObject().getComponentInParent<GamepadNavigation>());
}

} // namespace Tolvane::Platform

TOLVANE_COMPONENT(Tolvane::Platform::GamepadNavigation, "GamepadNavigation")
