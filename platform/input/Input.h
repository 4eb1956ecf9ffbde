#pragma once
// Engine input as the game reads it: keys, the mouse, touches and the named axes
// "Horizontal", "Vertical", "Mouse X" and "Mouse Y". The desktop front-end and the
// scenarios feed it; InputSystem turns the raw state into per-frame edges and axes.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Engine.h"

namespace Tolvane::Platform {

enum class KeyCode {
    None = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Escape, Return, Backspace, Tab, Delete,
    LeftArrow, RightArrow, UpArrow, DownArrow,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};

std::string_view keyName(KeyCode key);
// By name ("Space", "A", "LeftArrow" ...); KeyCode::None when unknown.
KeyCode keyFromName(std::string_view name);

// Game controller buttons (SDL's game controller layout). The front-end also reports A
// as Space, B and Start as Escape and the D-pad as the arrow keys.
enum class GamepadButton { A = 0, B, X, Y, LeftShoulder, RightShoulder, Start, Back, Count };

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    Vector2 position;       // pixels, origin bottom left
    Vector2 deltaPosition;  // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

// How the mouse pointer is held: free, locked (hidden, only its motion counts: the
// "Mouse X" and "Mouse Y" axes keep working while the pointer stays put) or
// confined to the window. The windowed front-end applies it; headless it is only kept.
enum class CursorLockMode { None = 0, Locked = 1, Confined = 2 };
std::string_view enumName(CursorLockMode m);

class Input {
public:
    // --- reading (game code) ---
    static float getAxis(std::string_view name);    // smoothed, -1..1
    static float getAxisRaw(std::string_view name); // -1, 0 or 1 from keys; analogue from sticks and holds
    static bool getKey(KeyCode key);
    static bool getKeyDown(KeyCode key); // pressed this frame
    static bool getKeyUp(KeyCode key);   // released this frame
    static bool anyKey();
    static bool getMouseButton(int button);
    static bool getMouseButtonDown(int button);
    static bool getMouseButtonUp(int button);
    static Vector3 mousePosition(); // pixels, origin bottom left
    static int touchCount();
    static Touch getTouch(int index);
    static const std::vector<Touch>& touches();
    static int screenWidth();
    static int screenHeight();
    static bool getGamepadButton(GamepadButton button);
    static bool getGamepadButtonDown(GamepadButton button); // pressed this frame
    // The game controller's left stick, -1..1 each way, y up.
    static Vector2 gamepadStick();

    // --- the cursor lock (read by the front-end every frame) ---
    static CursorLockMode cursorLockState();
    static void cursorLockState(CursorLockMode mode);
    static bool cursorVisible(); // false while locked, whatever was asked
    static void cursorVisible(bool visible);

    // --- feeding (front-end, scenarios) ---
    static void keyEvent(KeyCode key, bool down);
    static void mouseMoved(Vector2 position);
    // Relative mouse motion in pixels (y up) while the cursor is locked: it moves the
    // "Mouse X" / "Mouse Y" axes but not the pointer.
    static void mouseMotion(Vector2 delta);
    static void mouseButtonEvent(int button, bool down);
    // Analogue value of a named axis from a gamepad stick (kept until changed).
    static void gamepadAxis(std::string_view name, float value);
    static void gamepadButtonEvent(GamepadButton button, bool down);
    static void gamepadStick(Vector2 value);
    // A held axis value that overrides keys and sticks (scenarios); clear with clearHeldAxis.
    static void holdAxis(std::string_view name, float value);
    static void clearHeldAxis(std::string_view name);
    // Touches of this frame, as the platform reports them.
    static void setTouches(std::vector<Touch> touches);
    static void screenSize(int width, int height);
    // Forgets every held key, button, stick and touch (focus loss).
    static void releaseAll();

    // --- per frame (InputSystem) ---
    static void beginFrame(float unscaledDeltaTime);
};

// Installs Input into the engine's frame (first step of every frame).
class InputSystem final : public EngineSystem {
public:
    FramePhase phase() const override { return FramePhase::Input; }
    void beginFrame() override;
};

} // namespace Tolvane::Platform
