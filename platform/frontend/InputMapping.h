#pragma once
// Desktop input into the engine's input: SDL keyboard, mouse, touch and game
// controller events become keys, mouse state, touches and axes.
//
// - Keys by physical position (scan codes), so WASD works on every layout; the arrows
//   or WASD steer and accelerate, Space is the hand brake, Escape goes to the game.
// - The left mouse button is finger 0 (it is not also reported as mouse button 0, so
//   that the event system sees a press once); the right and middle buttons are mouse
//   buttons 1 and 2; the pointer's position is the mouse position. Touch-screen
//   fingers get ids from 1. A
//   touch reports Began on its first frame, Moved or Stationary after, and Ended (or
//   Canceled when the window loses focus) once on the frame after it lifted.
// - Game controllers: left stick X steers ("Horizontal"); the right trigger minus the
//   left trigger, or the left stick's Y, accelerates ("Vertical"); A is Space (hand
//   brake), B and Start are Escape, the D-pad gives the arrow keys; the buttons and the
//   left stick are also reported as themselves (Input::getGamepadButton, gamepadStick)
//   for the menus' focus navigation.
// Positions are window pixels with the origin at the bottom left.

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/input/Input.h"

namespace Tolvane::Platform {

KeyCode keyFromScancode(SDL_Scancode code);

class InputMapper {
public:
    // The window's size in SDL coordinates and in drawable pixels (high-DPI screens
    // have more pixels than coordinates).
    void windowSize(int windowW, int windowH, int pixelW, int pixelH);

    // Call before the events of a frame, then handle() each, then endPump().
    void beginPump();
    void handle(const SDL_Event& e);
    void endPump();

    // Every held key, button and finger goes (focus lost); fingers end as Canceled.
    void releaseAll();

    // Text typed this frame (UTF-8), for a focused input field.
    const std::string& text() const { return text_; }
    // Editing keys of this frame in order, for a focused input field.
    const std::vector<KeyCode>& editKeys() const { return editKeys_; }

    // The current stick and trigger values (after the dead zone), for tests.
    float steer() const { return steer_; }
    float throttle() const { return throttle_; }

    static constexpr float kDeadZone = 0.15f;

private:
    struct Pointer {
        int id = 0;                // the engine's finger id
        std::int64_t source = 0;   // SDL finger id; -1 for the mouse
        Vector2 position, reported;
        bool began = false;        // not reported yet
        bool ended = false;
        bool canceled = false;
    };
    Vector2 toPixels(float x, float y) const;              // window coordinates
    Vector2 normalizedToPixels(float x, float y) const;    // 0..1 of the window
    Pointer* find(std::int64_t source);
    int freeFingerId() const;
    void axisFromController();

    std::vector<Pointer> pointers_;
    int windowW_ = 1280, windowH_ = 720, pixelW_ = 1280, pixelH_ = 720;
    std::string text_;
    std::vector<KeyCode> editKeys_;
    float stickX_ = 0, stickY_ = 0, leftTrigger_ = 0, rightTrigger_ = 0;
    float steer_ = 0, throttle_ = 0;
};

} // namespace Tolvane::Platform
