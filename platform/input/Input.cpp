/*
 * Collects input events as they arrive and turns them once per frame into the steady state that
 * game code polls. Event calls for keys and buttons write only the raw arrays; beginFrame() copies
 * them into the current frame's arrays, keeps the previous ones for edge tests, and then derives
 * the axes. Pointer position, touches, held axes and screen size skip that step and are visible at
 * once. Everything lives in one shared state without locking, so feeding and reading belong on one
 * thread.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/engine/Time.h"

namespace Tolvane::Platform {

namespace {

constexpr int kKeys = static_cast<int>(KeyCode::Count);
constexpr int kPadButtons = static_cast<int>(GamepadButton::Count);
constexpr int kButtons = 3;

// getAxis() reads smoothed and getAxisRaw() reads raw. fromStick remembers who drove the axis last
// frame, so that letting go of a stick can be told from letting go of a key.
struct AxisState {
    float smoothed = 0;
    float raw = 0;
    bool fromStick = false;
};

struct InputState {
    std::array<bool, kKeys> keyRaw{};      // as fed
    std::array<bool, kKeys> keyNow{};      // this frame
    std::array<bool, kKeys> keyBefore{};   // last frame
    std::array<bool, kKeys> pressedSince{}; // a press and release within one frame still counts as a press
    std::array<bool, kButtons> buttonRaw{}, buttonNow{}, buttonBefore{}, buttonPressedSince{};
    std::array<bool, kPadButtons> padRaw{}, padNow{}, padBefore{}, padPressedSince{};
    Vector2 padStick;
    Vector2 mouse, mouseBefore;
    Vector2 motion; // relative motion fed since the last frame
    CursorLockMode lock = CursorLockMode::None;
    bool cursorVisible = true;
    bool mouseSeen = false;
    std::vector<Touch> touches;
    // The transparent comparison lets these maps be searched with a string_view without building a
    // string.
    std::map<std::string, float, std::less<>> stick;
    std::map<std::string, float, std::less<>> held;
    std::map<std::string, AxisState, std::less<>> axes;
    int width = 1280, height = 720;
};

InputState& st() {
    static InputState s;
    return s;
}

// Indexed by the KeyCode value, so the order must follow the enum. The assertion below catches a
// wrong count but not two names swapped.
constexpr const char* kKeyNames[] = {
    "None", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U",
    "V", "W", "X", "Y", "Z", "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8",
    "Alpha9", "Space", "Escape", "Return", "Backspace", "Tab", "Delete", "LeftArrow", "RightArrow", "UpArrow",
    "DownArrow", "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt", "F1", "F2", "F3",
    "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == kKeys);

// Bad codes fall on slot 0, the place of None. keyEvent() never writes that slot, so asking about
// an unknown key gives false.
int idx(KeyCode k) {
    int i = static_cast<int>(k);
    return (i > 0 && i < kKeys) ? i : 0;
}

// Key-driven value of an axis: -1, 0 or 1.
float keyAxis(std::string_view name) {
    auto& s = st();
    // Reads the current frame's keys, so beginFrame() must have updated them before it asks for an
    // axis.
    auto down = [&](KeyCode k) { return s.keyNow[idx(k)]; };
    float v = 0;
    if (name == "Horizontal") {
        // Two keys for one direction count once, and opposite directions cancel: Left with A gives
        // -1, Left with D gives 0.
        if (down(KeyCode::LeftArrow) || down(KeyCode::A)) v -= 1;
        if (down(KeyCode::RightArrow) || down(KeyCode::D)) v += 1;
    } else if (name == "Vertical") {
        if (down(KeyCode::DownArrow) || down(KeyCode::S)) v -= 1;
        if (down(KeyCode::UpArrow) || down(KeyCode::W)) v += 1;
    }
    return v;
}

} // namespace

std::string_view keyName(KeyCode key) { return kKeyNames[idx(key)]; }

KeyCode keyFromName(std::string_view name) {
    // Starts after None, which is also the answer for an unknown name. Case matters.
    for (int i = 1; i < kKeys; ++i)
        if (name == kKeyNames[i]) return static_cast<KeyCode>(i);
    return KeyCode::None;
}

float Input::getAxis(std::string_view name) {
    auto& s = st();
    // A held value overrides keys, stick and mouse alike, with no smoothing. A name nobody has set
    // reads as 0.
    if (auto h = s.held.find(name); h != s.held.end()) return h->second;
    auto it = s.axes.find(name);
    return it == s.axes.end() ? 0.0f : it->second.smoothed;
}

float Input::getAxisRaw(std::string_view name) {
    auto& s = st();
    if (auto h = s.held.find(name); h != s.held.end()) return h->second;
    auto it = s.axes.find(name);
    return it == s.axes.end() ? 0.0f : it->second.raw;
}

bool Input::getKey(KeyCode k) { return st().keyNow[idx(k)]; }
// Down and up are differences between two frames, so each is true for a single frame and reads the
// same however often it is asked.
bool Input::getKeyDown(KeyCode k) { return st().keyNow[idx(k)] && !st().keyBefore[idx(k)]; }
bool Input::getKeyUp(KeyCode k) { return !st().keyNow[idx(k)] && st().keyBefore[idx(k)]; }
bool Input::anyKey() {
    auto& n = st().keyNow;
    return std::any_of(n.begin() + 1, n.end(), [](bool b) { return b; });
}
bool Input::getMouseButton(int b) { return b >= 0 && b < kButtons && st().buttonNow[b]; }
bool Input::getMouseButtonDown(int b) { return b >= 0 && b < kButtons && st().buttonNow[b] && !st().buttonBefore[b]; }
bool Input::getMouseButtonUp(int b) { return b >= 0 && b < kButtons && !st().buttonNow[b] && st().buttonBefore[b]; }
Vector3 Input::mousePosition() { return {st().mouse.x, st().mouse.y, 0}; }
int Input::touchCount() { return static_cast<int>(st().touches.size()); }
Touch Input::getTouch(int i) {
    auto& t = st().touches;
    // An index out of range gives a default Touch, so a stale index after a finger lifts does no
    // harm.
    return (i >= 0 && i < static_cast<int>(t.size())) ? t[static_cast<std::size_t>(i)] : Touch{};
}
const std::vector<Touch>& Input::touches() { return st().touches; }
int Input::screenWidth() { return st().width; }
int Input::screenHeight() { return st().height; }

void Input::keyEvent(KeyCode k, bool down) {
    int i = idx(k);
    if (!i) return;
    st().keyRaw[i] = down;
    // Release leaves this mark alone; beginFrame() uses it to notice a tap that is already over.
    if (down) st().pressedSince[i] = true;
}

void Input::mouseMoved(Vector2 p) {
    st().mouse = p;
    // The first position also becomes the previous one, otherwise the first frame would report a
    // jump from 0, 0.
    if (!st().mouseSeen) {
        st().mouseBefore = p;
        st().mouseSeen = true;
    }
}

// Adds up, since several motion events can arrive within one frame.
void Input::mouseMotion(Vector2 delta) { st().motion = st().motion + delta; }

std::string_view enumName(CursorLockMode m) {
    switch (m) {
    case CursorLockMode::None: return "None";
    case CursorLockMode::Locked: return "Locked";
    case CursorLockMode::Confined: return "Confined";
    }
    return {};
}

CursorLockMode Input::cursorLockState() { return st().lock; }
void Input::cursorLockState(CursorLockMode mode) {
    if (mode != CursorLockMode::None && mode != CursorLockMode::Locked && mode != CursorLockMode::Confined) return;
    st().lock = mode;
}
// Locking hides the cursor without touching the stored wish, which applies again after unlocking.
bool Input::cursorVisible() { return st().cursorVisible && st().lock != CursorLockMode::Locked; }
void Input::cursorVisible(bool visible) { st().cursorVisible = visible; }

void Input::mouseButtonEvent(int b, bool down) {
    if (b < 0 || b >= kButtons) return;
    st().buttonRaw[b] = down;
    if (down) st().buttonPressedSince[b] = true;
}

void Input::gamepadAxis(std::string_view name, float value) {
    // Takes effect on the axes at the next beginFrame().
    st().stick[std::string(name)] = Mathf::clamp(value, -1.0f, 1.0f);
}

static int padIndex(GamepadButton b) {
    const int i = static_cast<int>(b);
    // Button 0 is a real button here, unlike key 0, so a bad value needs -1 rather than a spare
    // slot.
    return i >= 0 && i < kPadButtons ? i : -1;
}

void Input::gamepadButtonEvent(GamepadButton b, bool down) {
    const int i = padIndex(b);
    if (i < 0) return;
    st().padRaw[i] = down;
    if (down) st().padPressedSince[i] = true;
}
bool Input::getGamepadButton(GamepadButton b) {
    const int i = padIndex(b);
    return i >= 0 && st().padNow[i];
}
bool Input::getGamepadButtonDown(GamepadButton b) {
    const int i = padIndex(b);
    return i >= 0 && st().padNow[i] && !st().padBefore[i];
}
void Input::gamepadStick(Vector2 v) { st().padStick = {Mathf::clamp(v.x, -1.0f, 1.0f), Mathf::clamp(v.y, -1.0f, 1.0f)}; }
Vector2 Input::gamepadStick() { return st().padStick; }

// Stays in force until clearHeldAxis(); neither beginFrame() nor releaseAll() drops it.
void Input::holdAxis(std::string_view name, float value) { st().held[std::string(name)] = Mathf::clamp(value, -1.0f, 1.0f); }

void Input::clearHeldAxis(std::string_view name) {
    auto& h = st().held;
    if (auto it = h.find(name); it != h.end()) h.erase(it);
}

void Input::setTouches(std::vector<Touch> touches) { st().touches = std::move(touches); }

void Input::screenSize(int w, int h) {
    // Kept at 1 or more so that callers can divide by the size.
    st().width = std::max(1, w);
    st().height = std::max(1, h);
}

// Clears what was fed, not the current frame's arrays. A key that is down now therefore still gets
// its key-up edge at the next beginFrame().
void Input::releaseAll() {
    auto& s = st();
    s.keyRaw.fill(false);
    s.buttonRaw.fill(false);
    s.padRaw.fill(false);
    s.padStick = {};
    s.stick.clear();
    s.touches.clear();
    s.motion = {};
}

// Has to run once per frame, after the events and before game code polls. A second call would
// overwrite the previous state and lose the down and up edges.
void Input::beginFrame(float dt) {
    auto& s = st();
    s.keyBefore = s.keyNow;
    for (int i = 0; i < kKeys; ++i) {
        // A key pressed and released between two frames is seen down for one frame.
        s.keyNow[i] = s.keyRaw[i] || (s.pressedSince[i] && !s.keyBefore[i]);
        s.pressedSince[i] = false;
    }
    s.buttonBefore = s.buttonNow;
    for (int i = 0; i < kButtons; ++i) {
        s.buttonNow[i] = s.buttonRaw[i] || (s.buttonPressedSince[i] && !s.buttonBefore[i]);
        s.buttonPressedSince[i] = false;
    }
    s.padBefore = s.padNow;
    for (int i = 0; i < kPadButtons; ++i) {
        s.padNow[i] = s.padRaw[i] || (s.padPressedSince[i] && !s.padBefore[i]);
        s.padPressedSince[i] = false;
    }
    // Keyboard axes move towards their target at 3 units a second and snap back
    // through zero when reversed; a stick gives its value directly.
    for (const char* name : {"Horizontal", "Vertical"}) {
        AxisState& a = s.axes[name];
        float keys = keyAxis(name);
        float stick = 0;
        if (auto it = s.stick.find(name); it != s.stick.end()) stick = it->second;
        // Keys win over the stick, and a deflection of 0.05 or less counts as rest, so a slightly
        // off-centre stick does not creep.
        if (std::abs(stick) > 0.05f && keys == 0) {
            a.raw = stick;
            a.smoothed = stick;
            a.fromStick = true;
            continue;
        }
        if (a.fromStick) a.smoothed = 0; // a released stick springs back at once
        a.fromStick = false;
        a.raw = keys;
        const float speed = 3.0f;
        // With smoothed at 0.6 and the opposite key down, the value drops to 0 and moves on to
        // -0.05 in the same 1/60 second frame. From rest, full deflection takes a third of a
        // second.
        if (keys != 0 && a.smoothed * keys < 0) a.smoothed = 0;
        a.smoothed = Mathf::moveTowards(a.smoothed, keys, speed * dt);
    }
    // Joins the change in absolute position with the relative motion, then resets both so that
    // each movement counts once. Moving 30 pixels gives 3.0; the frame time is not applied, as
    // this is already a distance per frame.
    Vector2 delta = s.mouse - s.mouseBefore + s.motion;
    s.mouseBefore = s.mouse;
    s.motion = {};
    const float mouseSensitivity = 0.1f;
    s.axes["Mouse X"] = AxisState{delta.x * mouseSensitivity, delta.x * mouseSensitivity, false};
    s.axes["Mouse Y"] = AxisState{delta.y * mouseSensitivity, delta.y * mouseSensitivity, false};
}

// Unscaled time keeps the axes moving at their usual rate when game time is slowed or stopped.
void InputSystem::beginFrame() { Input::beginFrame(Time::unscaledDeltaTime()); }

} // namespace Tolvane::Platform
