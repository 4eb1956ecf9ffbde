// The focus navigation of the menus: game controller events (through the desktop's
// input mapping) and the keys move a visible focus between the usable controls of a
// screen that asks for it, press the focused one, the screen's back control and the
// shoulders' controls.

#include <SDL2/SDL.h>

#include <map>
#include <string>
#include <vector>

#include "platform/base/Event.h"
#include "platform/frontend/InputMapping.h"
#include "platform/ui/FocusNavigation.h"
#include "ui_fixture.h"

namespace Tolvane::Testing {
namespace {

// Sets up a small menu of five buttons and sends it game controller events as the desktop would
// receive them, through the input mapper. The places of the buttons decide the results below, so
// moving one can change which control is nearest.
class FocusNavigationTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        canvas = makeCanvas();
        // The component on the canvas is what opens the screen to navigation. The shoulder buttons
        // find their controls by the object names given here.
        auto* nav = canvas->addComponent<GamepadNavigation>();
        nav->previousButton = "Left_Button";
        nav->nextButton = "Right_Button";
        // Left  Play  Right, with Shop under Play and Back up in the corner.
        for (const auto& [name, at] : std::vector<std::pair<std::string, Vector2>>{
                 {"Left_Button", {-300, 0}}, {"Play", {0, 0}}, {"Right_Button", {300, 0}}, {"Shop", {0, -150}}, {"Back", {-400, 200}}}) {
            Button* b = makeImage(canvas, name, at, {120, 60})->addComponent<Button>();
            // The name is copied into the callback because it runs long after the loop is over. An
            // entry appears in the map only with the first click, so an empty map means that
            // nothing was pressed.
            subscriptions.push_back(b->onClick.add([this, name = name] { ++clicks[name]; }));
        }
        frames(1);
    }
    // One full press and release. Every call therefore counts as a new push, and the frames in
    // between let the navigation see both states.
    void button(SDL_GameControllerButton b) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.button = static_cast<Uint8>(b);
        mapper.handle(e);
        frames(1);
        e.type = SDL_CONTROLLERBUTTONUP;
        mapper.handle(e);
        frames(2); // a press lifts on the frame after it went down
    }
    // Takes -1 to 1 and scales it to the range of an SDL axis, where a positive Y points down. The
    // stick stays where it was put until the next call, so a test has to bring it back to 0
    // itself.
    void stick(SDL_GameControllerAxis axis, float value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = static_cast<Uint8>(axis);
        e.caxis.value = static_cast<Sint16>(value * 32767);
        mapper.handle(e);
        frames(1);
    }
    // Gives a word instead of a null pointer when no focus shows, so that expectations can compare
    // plain text.
    std::string focused() {
        GameObject* o = EventSystem::current().navigation().focused();
        return o ? o->name() : "none";
    }

    GameObject* canvas = nullptr;
    InputMapper mapper;
    std::map<std::string, int> clicks;
    std::vector<Subscription> subscriptions;
};

// A control counts only if it lies within 60 degrees of the direction pushed. From Left_Button,
// Shop is 300 across and 150 down, about 63 degrees off, so the focus stays. Back is just as far
// off from Play, but only about 27 degrees off straight up from Left_Button, 100 across and 200
// up.
TEST_F(FocusNavigationTest, TheDPadAndTheStickMoveAVisibleFocusToTheNearestControlInTheirDirection) {
    EXPECT_EQ(focused(), "none") << "no focus shows before the first push";
    struct Step {
        const char* input;
        std::string expected;
    };
    // The rows build on each other: each push starts from the focus that the row before it left
    // behind.
    const Step steps[] = {
        {"right", "Play"},          // the first push shows the focus nearest the centre
        {"right", "Right_Button"},
        {"right", "Right_Button"},  // nothing further that way
        {"left", "Play"},
        {"left", "Left_Button"},
        {"stick down", "Left_Button"}, // Shop lies more than 60 degrees off straight down
        {"right", "Play"},
        {"stick down", "Shop"},
        {"up", "Play"},
        {"up", "Play"},                // Back is up, but too far off to the side
        {"stick left", "Left_Button"},
        {"up", "Back"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.input);
        const std::string in = s.input;
        if (in == "right") button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        if (in == "left") button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        if (in == "up") button(SDL_CONTROLLER_BUTTON_DPAD_UP);
        if (in.rfind("stick", 0) == 0) {
            const bool down = in == "stick down";
            stick(down ? SDL_CONTROLLER_AXIS_LEFTY : SDL_CONTROLLER_AXIS_LEFTX, down ? 0.9f : -0.9f);
            // At 0.6 the stick is still past half way, so this change must not count as a second
            // push. Only the return to 0 makes it ready for the next one.
            stick(down ? SDL_CONTROLLER_AXIS_LEFTY : SDL_CONTROLLER_AXIS_LEFTX, 0.6f * (down ? 1 : -1));
            stick(down ? SDL_CONTROLLER_AXIS_LEFTY : SDL_CONTROLLER_AXIS_LEFTX, 0); // held past half way: one step
        }
        EXPECT_EQ(focused(), s.expected);
        GameObject* frame = EventSystem::current().navigation().frame();
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->activeInHierarchy()) << "the focus shows";
        // The frame is made a child of the focused control, so its parent shows which control it
        // marks.
        EXPECT_EQ(frame->parent()->name(), s.expected) << "round the focused control";
    }
    EXPECT_TRUE(clicks.empty()) << "moving presses nothing";
}

// A needs a visible focus; B and the shoulders reach their controls by name and work without
// moving it.
TEST_F(FocusNavigationTest, APressesTheFocusedControlOnceBPressesBackAndTheShouldersTheirControls) {
    button(SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(clicks.empty()) << "A presses nothing while no focus shows";
    button(SDL_CONTROLLER_BUTTON_DPAD_DOWN); // the focus shows on Play
    // The first push down only showed the focus; this second one moves it from Play to Shop.
    button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    ASSERT_EQ(focused(), "Shop");
    button(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(clicks, (std::map<std::string, int>{{"Shop", 1}}));
    button(SDL_CONTROLLER_BUTTON_B);
    button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    // The left shoulder was pressed twice and counts twice, so a repeated press is not swallowed.
    EXPECT_EQ(clicks, (std::map<std::string, int>{{"Shop", 1}, {"Back", 1}, {"Right_Button", 1}, {"Left_Button", 2}}));
    EXPECT_EQ(focused(), "Shop") << "the shoulders and back leave the focus where it is";
    // The keys take the same path.
    Input::keyEvent(KeyCode::Return, true);
    frames(1);
    Input::keyEvent(KeyCode::Return, false);
    frames(2);
    // Shop had one click from A, and Return adds the second.
    EXPECT_EQ(clicks["Shop"], 2);
}

// A control that is covered by another widget cannot hold or take the focus, just as a finger
// could not press it.
TEST_F(FocusNavigationTest, OnlyTheTopmostUsableControlsOfNavigableScreensTakeTheFocus) {
    button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    ASSERT_EQ(focused(), "Play");
    // A dialog over the screen: the controls below it cannot be reached.
    GameObject* dialog = makeCanvas("Dialog", 5);
    dialog->addComponent<GamepadNavigation>();
    // The shade fills the whole 1000 x 500 screen. It is what covers the controls below; the
    // higher order of the dialog only puts it on top.
    makeImage(dialog, "Shade", {0, 0}, {1000, 500});
    Button* ok = makeImage(dialog, "Ok", {0, -200}, {120, 60})->addComponent<Button>();
    int okClicks = 0;
    auto sub = ok->onClick.add([&] { ++okClicks; });
    frames(1);
    button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(focused(), "Ok") << "the covered focus went away; the next push shows it on the dialog";
    button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    // Ok is the only control within reach, so a push to the side leaves the focus on it.
    EXPECT_EQ(focused(), "Ok");
    // The dialog has no control named Back. The press must end there and not fall through to the
    // Back of the screen below.
    button(SDL_CONTROLLER_BUTTON_B);
    EXPECT_TRUE(clicks.empty()) << "the covered screen's back control is not pressed";
    button(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(okClicks, 1);
    ok->interactable = false;
    GameObject::destroy(dialog);
    frames(1);
    // A screen that does not ask for navigation is left alone.
    GameObject::destroy(canvas);
    // This canvas has a usable button but no navigation component, so a push finds nothing it may
    // focus.
    GameObject* plain = makeCanvas("Plain");
    makeImage(plain, "Alone", {0, 0}, {120, 60})->addComponent<Button>();
    frames(1);
    button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(focused(), "none");
}

// One key has two meanings that depend on the screen on top: while driving it pauses, and on the
// panel it continues.
TEST_F(FocusNavigationTest, EscapeReachesAPauseButtonTheArrowsDoNotAndThenThePanelsContinue) {
    // A driving screen: its pause button is reached only by Escape (the D-pad steers),
    // and a pause panel shows over it while paused.
    GameObject::destroy(canvas);
    GameObject* driving = makeCanvas("Driving");
    GameObject* pause = makeImage(driving, "Pause", {-400, 200}, {80, 70});
    // The component sits on the button itself and not on the canvas. It leaves the button open to
    // Escape but not to the arrows, and Lights, which has no such component above it, is reached
    // by neither.
    pause->addComponent<GamepadNavigation>()->navigate = false;
    Button* pauseButton = pause->addComponent<Button>();
    makeImage(driving, "Lights", {0, 200}, {80, 70})->addComponent<Button>();
    GameObject* panel = makeCanvas("PausePanel", 5);
    // The panel has no control named Back, so it names the one that B and Escape should press.
    panel->addComponent<GamepadNavigation>()->backButton = "Continue";
    makeImage(panel, "Shade", {0, 0}, {2000, 2000});
    Button* cont = makeImage(panel, "Continue", {-150, -200}, {200, 60})->addComponent<Button>();
    makeImage(panel, "Garage", {150, -200}, {200, 60})->addComponent<Button>();
    // The panel starts hidden and is switched by the two callbacks below, so the test passes
    // through the same states as a paused game.
    panel->setActive(false);
    subscriptions.push_back(pauseButton->onClick.add([&] {
        ++clicks["Pause"];
        panel->setActive(true);
    }));
    subscriptions.push_back(cont->onClick.add([&] {
        ++clicks["Continue"];
        panel->setActive(false);
    }));
    frames(1);
    button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    button(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(focused(), "none") << "while driving the arrows and A reach no button";
    EXPECT_TRUE(clicks.empty());
    // Start takes the same path as Escape and reaches the pause button although no focus shows.
    button(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(clicks, (std::map<std::string, int>{{"Pause", 1}}));
    ASSERT_TRUE(panel->activeSelf());
    button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    // Continue and Garage lie equally far from the centre, 150 to either side, and the first push
    // settles on Continue.
    EXPECT_EQ(focused(), "Continue") << "the panel's controls are navigated";
    button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(focused(), "Garage");
    button(SDL_CONTROLLER_BUTTON_B);
    // Pause still stands at 1: it lies under the panel's shade, and the press goes to the control
    // that the panel names.
    EXPECT_EQ(clicks, (std::map<std::string, int>{{"Pause", 1}, {"Continue", 1}}))
        << "Escape on the panel continues, it does not pause again";
    EXPECT_FALSE(panel->activeSelf());
}

// The stick is tried twice, once with no focus and once with a focus on Play, because showing the
// focus and moving it are separate steps and both must ignore it.
TEST_F(FocusNavigationTest, AScreenWithoutTheStickIsNavigatedByTheDPadAlone) {
    canvas->getComponent<GamepadNavigation>()->useStick = false; // the garage: the stick walks
    stick(SDL_CONTROLLER_AXIS_LEFTX, 0.9f);
    // The stick is let go again so that it is not still held over when the D-pad is pressed.
    stick(SDL_CONTROLLER_AXIS_LEFTX, 0);
    EXPECT_EQ(focused(), "none") << "the stick shows no focus";
    button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(focused(), "Play");
    stick(SDL_CONTROLLER_AXIS_LEFTX, 0.9f);
    stick(SDL_CONTROLLER_AXIS_LEFTX, 0);
    EXPECT_EQ(focused(), "Play") << "nor moves it";
    button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(focused(), "Right_Button");
}

// Wide is 420 x 40 and Shop 120 x 60, so the frame has to grow in one direction while it shrinks
// in the other, and then do the reverse on the way back.
TEST_F(FocusNavigationTest, TheFrameFitsEachControlItMovesTo) {
    // A wide control under Shop: moving there and back, the frame's sides follow.
    makeImage(canvas, "Wide", {0, -300}, {420, 40})->addComponent<Button>();
    frames(1);
    // Compares screen rectangles, so the result does not depend on how the frame is attached to
    // its control.
    auto sides = [&](const char* control) {
        GameObject* frame = EventSystem::current().navigation().frame();
        ASSERT_NE(frame, nullptr);
        const Rect c = Worlds::find(control)->getComponent<RectTransform>()->screenRect();
        const Rect left = frame->findChild("Left")->getComponent<RectTransform>()->screenRect();
        const Rect right = frame->findChild("Right")->getComponent<RectTransform>()->screenRect();
        const float w = FocusNavigator::kFrameWidth;
        // The bars lie outside the control: the left one starts one bar width before it, the right
        // one ends one bar width after it, and both run past it by that width above and below to
        // close the corners. For Shop the height is 60 plus two bar widths.
        EXPECT_NEAR(left.x, c.x - w, 0.5f) << control;
        EXPECT_NEAR(right.x + right.width, c.x + c.width + w, 0.5f) << control;
        EXPECT_NEAR(left.height, c.height + 2 * w, 0.5f) << control;
    };
    button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    // Three pushes are needed: the first shows the focus on Play, the next two go down to Shop and
    // to Wide.
    button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    ASSERT_EQ(focused(), "Wide");
    sides("Wide");
    button(SDL_CONTROLLER_BUTTON_DPAD_UP);
    ASSERT_EQ(focused(), "Shop");
    sides("Shop");
}

} // namespace
} // namespace Tolvane::Testing
