/*
 * Translates SDL keyboard, mouse, touch and controller events into calls on Input. The order is
 * beginPump, then handle for the waiting events, then endPump: text and edit keys collect in
 * between, while fingers and the left mouse button live on as pointers until endPump has reported
 * their end. Positions leave here in pixels, with y counting up from the bottom. Stick and trigger
 * values are stored, so one axis event can recompute steering and throttle from all of them.
 */
#include "platform/frontend/InputMapping.h"

#include <algorithm>
#include <cmath>

namespace Tolvane::Platform {

// Scancodes stand for key positions, not for the letters a layout puts there. The range arithmetic
// needs KeyCode to list letters, digits and function keys without gaps and in SDL's order: the
// scancode three past 1 becomes Alpha1 + 3. SDL puts 0 after 9, hence its own case below.
KeyCode keyFromScancode(SDL_Scancode c) {
    if (c >= SDL_SCANCODE_A && c <= SDL_SCANCODE_Z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (c - SDL_SCANCODE_A));
    if (c >= SDL_SCANCODE_1 && c <= SDL_SCANCODE_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (c - SDL_SCANCODE_1));
    if (c >= SDL_SCANCODE_F1 && c <= SDL_SCANCODE_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (c - SDL_SCANCODE_F1));
    switch (c) {
    case SDL_SCANCODE_0: return KeyCode::Alpha0;
    case SDL_SCANCODE_SPACE: return KeyCode::Space;
    case SDL_SCANCODE_ESCAPE: return KeyCode::Escape;
    case SDL_SCANCODE_AC_BACK: return KeyCode::Escape; // the Android back button
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return KeyCode::Return;
    case SDL_SCANCODE_BACKSPACE: return KeyCode::Backspace;
    case SDL_SCANCODE_TAB: return KeyCode::Tab;
    case SDL_SCANCODE_DELETE: return KeyCode::Delete;
    case SDL_SCANCODE_LEFT: return KeyCode::LeftArrow;
    case SDL_SCANCODE_RIGHT: return KeyCode::RightArrow;
    case SDL_SCANCODE_UP: return KeyCode::UpArrow;
    case SDL_SCANCODE_DOWN: return KeyCode::DownArrow;
    case SDL_SCANCODE_LSHIFT: return KeyCode::LeftShift;
    case SDL_SCANCODE_RSHIFT: return KeyCode::RightShift;
    case SDL_SCANCODE_LCTRL: return KeyCode::LeftControl;
    case SDL_SCANCODE_RCTRL: return KeyCode::RightControl;
    case SDL_SCANCODE_LALT: return KeyCode::LeftAlt;
    case SDL_SCANCODE_RALT: return KeyCode::RightAlt;
    default: return KeyCode::None;
    }
}

// The floor of 1 keeps toPixels from dividing by zero when a window reports no size.
void InputMapper::windowSize(int ww, int wh, int pw, int ph) {
    windowW_ = std::max(1, ww);
    windowH_ = std::max(1, wh);
    pixelW_ = std::max(1, pw);
    pixelH_ = std::max(1, ph);
    Input::screenSize(pixelW_, pixelH_);
}

// Window units and pixels differ on high-density displays. For an 800 by 600 window with 1600 by
// 1200 pixels, (100, 50) becomes (200, 1100): scaled by 2, with y measured from the bottom.
Vector2 InputMapper::toPixels(float x, float y) const {
    float sx = static_cast<float>(pixelW_) / windowW_, sy = static_cast<float>(pixelH_) / windowH_;
    return {x * sx, (windowH_ - y) * sy};
}

// SDL gives touches as fractions of the window: (0.25, 0.25) on 1600 by 1200 pixels becomes (400,
// 900). Clamping keeps positions beyond the edge on the screen.
Vector2 InputMapper::normalizedToPixels(float x, float y) const {
    return {Mathf::clamp01(x) * pixelW_, (1 - Mathf::clamp01(y)) * pixelH_};
}

// Skips ended pointers, so a source that comes back before endPump has dropped its old entry gets
// a new one.
InputMapper::Pointer* InputMapper::find(std::int64_t source) {
    for (auto& p : pointers_)
        if (p.source == source && !p.ended) return &p;
    return nullptr;
}

// Ids start at 1 because 0 belongs to the left mouse button. An ended pointer still occupies its
// id until endPump drops it.
int InputMapper::freeFingerId() const {
    for (int id = 1;; ++id) {
        bool used = std::any_of(pointers_.begin(), pointers_.end(), [&](const Pointer& p) { return p.id == id; });
        if (!used) return id;
    }
}

void InputMapper::beginPump() {
    text_.clear();
    editKeys_.clear();
}

void InputMapper::axisFromController() {
    // Cutting off without rescaling would make the value jump at the edge of the zone. If the dead
    // zone were 0.2, an input of 0.6 would give (0.6 - 0.2) / 0.8 = 0.5, and 1 would still give 1.
    auto dead = [](float v) {
        if (std::abs(v) < kDeadZone) return 0.0f;
        // Rescale so that the stick reaches full deflection smoothly from the dead zone.
        return std::copysign((std::abs(v) - kDeadZone) / (1 - kDeadZone), v);
    };
    steer_ = dead(stickX_);
    float triggers = rightTrigger_ - leftTrigger_;
    float stick = -dead(stickY_); // stick up is negative in SDL
    // The triggers win once their difference passes half the dead zone. Two triggers pulled
    // equally cancel out, and the stick takes over.
    throttle_ = std::abs(triggers) > kDeadZone * 0.5f ? triggers : stick;
    Input::gamepadAxis("Horizontal", steer_);
    Input::gamepadAxis("Vertical", throttle_);
}

void InputMapper::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        KeyCode k = keyFromScancode(e.key.keysym.scancode);
        if (k == KeyCode::None) break;
        bool down = e.type == SDL_KEYDOWN;
        if (down && (k == KeyCode::Backspace || k == KeyCode::Delete || k == KeyCode::Return || k == KeyCode::LeftArrow ||
                     k == KeyCode::RightArrow || k == KeyCode::Escape || k == KeyCode::Tab))
            editKeys_.push_back(k); // repeats count for editing
        if (e.key.repeat) break;     // the game sees one press per hold
        Input::keyEvent(k, down);
        break;
    }
    case SDL_TEXTINPUT: text_ += e.text.text; break;
    case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) break; // a finger, handled as a touch
        if (SDL_GetRelativeMouseMode()) { // cursor locked: only the motion counts
            // Subtracting toPixels(0, 0) removes the offset of the flipped y axis and leaves a
            // pure difference: 10 units down in a window 600 high at scale 2 is 1180 - 1200 = -20.
            Input::mouseMotion(toPixels(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel)) - toPixels(0, 0));
            break;
        }
        Vector2 p = toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        Input::mouseMoved(p);
        // While the left button is held, its touch follows the mouse; -1 is the source that marks
        // it.
        if (Pointer* m = find(-1)) m->position = p;
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
        if (b < 0) break;
        Vector2 p = toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        Input::mouseMoved(p);
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (b != 0) {
            Input::mouseButtonEvent(b, down);
            break;
        }
        // The left button is finger 0 (and only that): the game was made for touch
        // screens, and the event system sees one pointer per press.
        if (down) {
            if (!find(-1)) {
                Pointer ptr;
                ptr.id = 0;
                ptr.source = -1;
                ptr.position = ptr.reported = p;
                ptr.began = true;
                pointers_.push_back(ptr);
            }
        } else if (Pointer* m = find(-1)) {
            m->position = p;
            // The entry stays in the list, because endPump still has to report the end.
            m->ended = true;
        }
        break;
    }
    case SDL_FINGERDOWN: {
        if (find(static_cast<std::int64_t>(e.tfinger.fingerId))) break;
        Pointer ptr;
        ptr.id = freeFingerId();
        ptr.source = static_cast<std::int64_t>(e.tfinger.fingerId);
        ptr.position = ptr.reported = normalizedToPixels(e.tfinger.x, e.tfinger.y);
        ptr.began = true;
        pointers_.push_back(ptr);
        break;
    }
    case SDL_FINGERMOTION:
        if (Pointer* p = find(static_cast<std::int64_t>(e.tfinger.fingerId))) p->position = normalizedToPixels(e.tfinger.x, e.tfinger.y);
        break;
    case SDL_FINGERUP:
        if (Pointer* p = find(static_cast<std::int64_t>(e.tfinger.fingerId))) {
            p->position = normalizedToPixels(e.tfinger.x, e.tfinger.y);
            p->ended = true;
        }
        break;
    case SDL_CONTROLLERAXISMOTION: {
        float v = e.caxis.value / 32767.0f;
        // The lowest axis value, -32768, divides to slightly below -1.
        v = Mathf::clamp(v, -1.0f, 1.0f);
        switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: stickX_ = v; break;
        case SDL_CONTROLLER_AXIS_LEFTY: stickY_ = v; break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: leftTrigger_ = std::max(0.0f, v); break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: rightTrigger_ = std::max(0.0f, v); break;
        default: return;
        }
        axisFromController();
        // The stick also goes out without the dead zone, with y turned so that up is positive.
        Input::gamepadStick({stickX_, -stickY_});
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        KeyCode k = KeyCode::None;
        switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_A: k = KeyCode::Space; break;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_START: k = KeyCode::Escape; break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: k = KeyCode::LeftArrow; break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: k = KeyCode::RightArrow; break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: k = KeyCode::UpArrow; break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: k = KeyCode::DownArrow; break;
        default: break;
        }
        // One button can act twice, as a key and as a gamepad button: A gives both Space and
        // GamepadButton::A, X has no key, and the d-pad gives keys only.
        if (k != KeyCode::None) Input::keyEvent(k, e.type == SDL_CONTROLLERBUTTONDOWN);
        GamepadButton pad = GamepadButton::Count;
        switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_A: pad = GamepadButton::A; break;
        case SDL_CONTROLLER_BUTTON_B: pad = GamepadButton::B; break;
        case SDL_CONTROLLER_BUTTON_X: pad = GamepadButton::X; break;
        case SDL_CONTROLLER_BUTTON_Y: pad = GamepadButton::Y; break;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: pad = GamepadButton::LeftShoulder; break;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: pad = GamepadButton::RightShoulder; break;
        case SDL_CONTROLLER_BUTTON_START: pad = GamepadButton::Start; break;
        case SDL_CONTROLLER_BUTTON_BACK: pad = GamepadButton::Back; break;
        default: break;
        }
        if (pad != GamepadButton::Count) Input::gamepadButtonEvent(pad, e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
        // A removed device sends no more axis events, so a stick held at that moment would keep
        // steering without this reset.
        stickX_ = stickY_ = leftTrigger_ = rightTrigger_ = 0;
        axisFromController();
        Input::gamepadStick({0, 0});
        for (int b = 0; b < static_cast<int>(GamepadButton::Count); ++b) Input::gamepadButtonEvent(static_cast<GamepadButton>(b), false);
        break;
    default: break;
    }
}

// Turns the pointers into the touch list, one entry each, with a phase chosen by what happened
// since the last call. A tap that went down and up within one pump is reported as Began now and as
// Ended by the next call.
void InputMapper::endPump() {
    std::vector<Touch> touches;
    touches.reserve(pointers_.size());
    for (auto& p : pointers_) {
        Touch t;
        t.fingerId = p.id;
        t.position = p.position;
        if (p.began) {
            // A finger that went down and up between two frames still shows its press first.
            t.phase = TouchPhase::Began;
            t.deltaPosition = {};
            p.began = false;
            p.reported = p.position;
            touches.push_back(t);
            continue;
        }
        // reported holds the position sent last time, so several motion events in one pump add up
        // to one delta.
        t.deltaPosition = p.position - p.reported;
        if (p.canceled) t.phase = TouchPhase::Canceled;
        else if (p.ended) t.phase = TouchPhase::Ended;
        else if (t.deltaPosition.x != 0 || t.deltaPosition.y != 0) t.phase = TouchPhase::Moved;
        else t.phase = TouchPhase::Stationary;
        p.reported = p.position;
        touches.push_back(t);
        // The source is overwritten as a removal mark, so the entry goes only after its last
        // report has been added.
        if (p.ended || p.canceled) p.source = INT64_MIN; // reported: drop below
    }
    pointers_.erase(std::remove_if(pointers_.begin(), pointers_.end(), [](const Pointer& p) { return p.source == INT64_MIN; }),
                    pointers_.end());
    Input::setTouches(std::move(touches));
}

// Pointers are marked rather than dropped, so the next endPump reports them as Canceled, which it
// tests before Ended. With ended set, find no longer returns them, and further motion of the same
// finger has no effect.
void InputMapper::releaseAll() {
    Input::releaseAll();
    for (auto& p : pointers_) {
        p.canceled = true;
        p.ended = true;
        p.began = false;
    }
    stickX_ = stickY_ = leftTrigger_ = rightTrigger_ = 0;
    steer_ = throttle_ = 0;
}

} // namespace Tolvane::Platform
