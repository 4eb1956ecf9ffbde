#pragma once
// Focus navigation: the controls of a screen used without a pointer, with a game
// controller or the keys. A canvas takes part when it (or an object above its
// widgets) carries a GamepadNavigation component. Every frame, after the pointers,
// the event system runs the navigator:
// - the arrow keys (the controller's D-pad) or the left stick pushed past half way
//   (unless a component says useStick off: the garage, where the stick walks) move a
//   visible focus frame to the nearest usable control in that direction; the
//   first push shows the focus on the selected control, else the one nearest the
//   screen's centre. On a focused slider left and right move it a tenth of its range.
// - Return or the controller's A presses the focused control as a finger would (down
//   now, up on the next frame), so a button's click and the game's touch registry see
//   one press.
// - Escape (the controller's B) presses the screen's back control: the usable control
//   named "Back", "Back_Button" or ending in "_Back".
// - The shoulder buttons press the controls named by the component's previousButton
//   and nextButton, when they are usable.
// - A component's backButton names one more control Escape presses (a pause panel's
//   "Continue"); the controls of a component with navigate off are pressed only by
//   Escape, never reached by the arrows or A (the driving screen's pause button: the
//   D-pad steers there). A back control of a navigated page wins over those.
// Usable: an interactable control that is the topmost widget at its own centre, so a
// dialog over a page hides the page's controls. Nothing happens while an input field
// is being edited.

#include <string>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace Tolvane::Platform {

class EventSystem;
class Selectable;

class GamepadNavigation : public Component {
public:
    std::string previousButton, nextButton; // pressed by the left and right shoulder
    std::string backButton;                  // pressed by Escape, besides the "Back" names
    bool navigate = true;                    // the arrows and A reach its controls
    bool useStick = true;                    // the left stick moves the focus too
    Color focusColor{1.0f, 0.78f, 0.2f, 1.0f};

    void visitFields(FieldVisitor& v) override;
};

class FocusNavigator {
public:
    static constexpr float kFrameWidth = 4.0f; // pixels of the focus frame round a control

    void step(EventSystem& events);
    // The focused control's object; none while no focus shows.
    GameObject* focused() const;
    // The frame drawn round the focused control (its last child).
    GameObject* frame() const { return frame_.get(); }

private:
    bool usable(EventSystem& events, Selectable& s) const;
    void focus(EventSystem& events, GameObject* o, const GamepadNavigation& style);
    void press(EventSystem& events, GameObject* o);

    Ref<GameObject> focused_;
    Ref<GameObject> frame_;
    bool pressing_ = false;
    Vector2 pressAt_;
    Vector2 stickBefore_;
};

} // namespace Tolvane::Platform
