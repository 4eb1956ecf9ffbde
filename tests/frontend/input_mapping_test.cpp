// Desktop events into the engine's input: keys into keys and axes, the mouse and
// fingers into touches, game controllers into axes and keys.

#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/Core.h"
#include "platform/frontend/InputMapping.h"

namespace Tolvane::Testing {

using namespace Tolvane::Platform;

namespace {

// Only the scan code is filled in, so a key is told by its place on the keyboard and not by the
// letter a layout gives it.
SDL_Event key(SDL_Scancode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}
// Coordinates are window points with y counted from the top. A `which` of 0 stands for a real
// mouse, unlike SDL_TOUCH_MOUSEID, which SDL puts on mouse events it makes from touches.
SDL_Event mouseButton(int x, int y, bool down, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = 0;
    return e;
}
// The relative motion stays zero, so a movement expected by a test has to come from the difference
// between two positions.
SDL_Event mouseMove(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = 0;
    return e;
}
// x and y are fractions of the window from 0 to 1, not points: 0.25 across 1280 pixels is pixel
// 320.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
// Sticks range from -32768 to 32767, triggers from 0 to 32767. The value holds until another event
// changes that axis.
SDL_Event stick(Uint8 axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
}
SDL_Event padButton(Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = button;
    return e;
}

} // namespace

class InputMappingTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<Engine>();
        engine->addSystem(&inputSystem);
        Worlds::createEmpty("Input");
        // Points and pixels are equal here, so positions pass through unscaled unless a test sets
        // another size.
        mapper.windowSize(1280, 720, 1280, 720);
    }
    // The engine was given the address of `inputSystem`, a member declared after it and so
    // destroyed before it. Removing the system and resetting the engine here keeps the engine from
    // outliving it.
    void TearDown() override {
        engine->removeSystem(&inputSystem);
        engine.reset();
        // Input's state is static and shared by the tests in this process; a key left down would
        // still be held in the next one.
        Input::releaseAll();
    }
    // One frame: the events as the window delivered them, then an engine frame.
    void frame(std::initializer_list<SDL_Event> events = {}) {
        // Events count as one batch between beginPump and endPump, and the engine frame must
        // follow to make them visible through Input. With no events this just lets 1/60 s pass.
        mapper.beginPump();
        for (const SDL_Event& e : events) mapper.handle(e);
        mapper.endPump();
        engine->frame(1.0f / 60.0f);
    }

    std::unique_ptr<Engine> engine;
    InputSystem inputSystem;
    InputMapper mapper;
};

TEST(KeyMapTest, ScanCodesMapToTheGamesKeys) {
    // Several scan codes may share one key, as Escape and the Back key do, and a key without a
    // mapping gives None instead of a neighbouring value.
    const std::pair<SDL_Scancode, KeyCode> cases[] = {
        {SDL_SCANCODE_A, KeyCode::A},          {SDL_SCANCODE_W, KeyCode::W},           {SDL_SCANCODE_Z, KeyCode::Z},
        {SDL_SCANCODE_0, KeyCode::Alpha0},     {SDL_SCANCODE_1, KeyCode::Alpha1},      {SDL_SCANCODE_9, KeyCode::Alpha9},
        {SDL_SCANCODE_SPACE, KeyCode::Space},  {SDL_SCANCODE_ESCAPE, KeyCode::Escape}, {SDL_SCANCODE_AC_BACK, KeyCode::Escape},
        {SDL_SCANCODE_RETURN, KeyCode::Return}, {SDL_SCANCODE_KP_ENTER, KeyCode::Return},
        {SDL_SCANCODE_BACKSPACE, KeyCode::Backspace}, {SDL_SCANCODE_LEFT, KeyCode::LeftArrow},
        {SDL_SCANCODE_UP, KeyCode::UpArrow},   {SDL_SCANCODE_RSHIFT, KeyCode::RightShift}, {SDL_SCANCODE_F1, KeyCode::F1},
        {SDL_SCANCODE_F12, KeyCode::F12},      {SDL_SCANCODE_CAPSLOCK, KeyCode::None}, {SDL_SCANCODE_F13, KeyCode::None},
    };
    for (const auto& [sc, k] : cases) EXPECT_EQ(keyFromScancode(sc), k) << SDL_GetScancodeName(sc);
}

TEST_F(InputMappingTest, ArrowsAndWasdSteerAndAccelerate) {
    struct Case {
        SDL_Scancode key;
        const char* axis;
        float value;
    };
    const Case cases[] = {{SDL_SCANCODE_RIGHT, "Horizontal", 1},  {SDL_SCANCODE_D, "Horizontal", 1},
                          {SDL_SCANCODE_LEFT, "Horizontal", -1},  {SDL_SCANCODE_A, "Horizontal", -1},
                          {SDL_SCANCODE_UP, "Vertical", 1},       {SDL_SCANCODE_W, "Vertical", 1},
                          {SDL_SCANCODE_DOWN, "Vertical", -1},    {SDL_SCANCODE_S, "Vertical", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.key));
        frame({key(c.key, true)});
        EXPECT_FLOAT_EQ(Input::getAxisRaw(c.axis), c.value);
        // Multiplying by the expected 1 or -1 lets one comparison serve both directions.
        EXPECT_GT(Input::getAxis(c.axis) * c.value, 0); // the smoothed value heads the same way
        for (int i = 0; i < 30; ++i) frame();
        EXPECT_FLOAT_EQ(Input::getAxis(c.axis), c.value); // held for half a second: full
        frame({key(c.key, false)});
        EXPECT_FLOAT_EQ(Input::getAxisRaw(c.axis), 0);
        // The cases share one engine, so the smoothed axis gets half a second to settle. A
        // remainder from D, say, could make the first frame of Left still read positive.
        for (int i = 0; i < 30; ++i) frame();
    }
}

TEST_F(InputMappingTest, SpaceEscapeAndHeldKeysWithRepeats) {
    frame({key(SDL_SCANCODE_SPACE, true), key(SDL_SCANCODE_ESCAPE, true)});
    EXPECT_TRUE(Input::getKey(KeyCode::Space));
    EXPECT_TRUE(Input::getKeyDown(KeyCode::Escape));
    // The system's key repeat is not a new press.
    frame({key(SDL_SCANCODE_ESCAPE, true, true), key(SDL_SCANCODE_ESCAPE, true, true)});
    EXPECT_TRUE(Input::getKey(KeyCode::Escape));
    EXPECT_FALSE(Input::getKeyDown(KeyCode::Escape));
    frame({key(SDL_SCANCODE_ESCAPE, false)});
    EXPECT_TRUE(Input::getKeyUp(KeyCode::Escape));
    // Space has had no event since its press two frames ago: a key stays held until its release
    // arrives.
    EXPECT_TRUE(Input::getKey(KeyCode::Space));
    // A tap shorter than a frame is still seen.
    frame({key(SDL_SCANCODE_E, true), key(SDL_SCANCODE_E, false)});
    EXPECT_TRUE(Input::getKeyDown(KeyCode::E));
}

TEST_F(InputMappingTest, TheMouseIsFingerZero) {
    frame({mouseButton(100, 50, true)});
    ASSERT_EQ(Input::touchCount(), 1);
    Touch t = Input::getTouch(0);
    EXPECT_EQ(t.fingerId, 0);
    EXPECT_EQ(t.phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(t.position.x, 100);
    // 720 - 50 = 670.
    EXPECT_FLOAT_EQ(t.position.y, 670); // origin bottom left
    EXPECT_FLOAT_EQ(Input::mousePosition().x, 100);
    // The left button is the finger only, so that widgets see one pointer.
    EXPECT_FALSE(Input::getMouseButton(0));

    frame();
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Stationary);
    frame({mouseMove(130, 40)});
    t = Input::getTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Moved);
    EXPECT_FLOAT_EQ(t.deltaPosition.x, 30);
    // The pointer went from 50 to 40 in window points, which is upwards, so with the origin at the
    // bottom the change is +10 (680 - 670).
    EXPECT_FLOAT_EQ(t.deltaPosition.y, 10);
    frame({mouseButton(130, 40, false)});
    // An ended touch is still listed for the frame in which it ends, so that its last phase can be
    // read, and is gone in the next.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    frame();
    EXPECT_EQ(Input::touchCount(), 0);

    // Other buttons are mouse buttons; moving without a press is no touch.
    frame({mouseButton(10, 10, true, SDL_BUTTON_RIGHT), mouseMove(20, 20)});
    // SDL numbers the right button 3, the engine 1.
    EXPECT_TRUE(Input::getMouseButton(1));
    EXPECT_EQ(Input::touchCount(), 0);
}

// A touch has one phase per frame, so the release is held back until the next frame; otherwise the
// press would never be seen.
TEST_F(InputMappingTest, AClickWithinOneFrameBeginsThenEnds) {
    frame({mouseButton(300, 300, true), mouseButton(300, 300, false)});
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);
    frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputMappingTest, FingersGetSmallIdsAndHighDpiPixels) {
    // A window of 640 x 360 points drawn with 1280 x 720 pixels.
    mapper.windowSize(640, 360, 1280, 720);
    frame({finger(SDL_FINGERDOWN, 7001, 0.25f, 0.5f), finger(SDL_FINGERDOWN, 9002, 0.75f, 0.25f)});
    ASSERT_EQ(Input::touchCount(), 2);
    // SDL's finger ids can be any number. They are renumbered from 1, since 0 belongs to the
    // mouse.
    EXPECT_EQ(Input::getTouch(0).fingerId, 1);
    EXPECT_EQ(Input::getTouch(1).fingerId, 2);
    // 0.75 * 1280 = 960, and y is flipped: (1 - 0.25) * 720 = 540.
    EXPECT_FLOAT_EQ(Input::getTouch(1).position.x, 960);
    EXPECT_FLOAT_EQ(Input::getTouch(1).position.y, 540);
    frame({finger(SDL_FINGERUP, 7001, 0.25f, 0.5f), finger(SDL_FINGERMOTION, 9002, 0.5f, 0.25f)});
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::getTouch(1).phase, TouchPhase::Moved);
    EXPECT_FLOAT_EQ(Input::getTouch(1).deltaPosition.x, -320);
    frame({finger(SDL_FINGERDOWN, 5, 0.1f, 0.1f)});
    ASSERT_EQ(Input::touchCount(), 2);
    // Touches are listed in order of arrival, not by id: finger 9002 keeps id 2 and moves to the
    // front once 7001 is gone.
    EXPECT_EQ(Input::getTouch(0).fingerId, 2);
    EXPECT_EQ(Input::getTouch(1).fingerId, 1); // the freed id is used again
    // The mouse position is scaled the same way; touch-made mouse events are ignored.
    SDL_Event fake = mouseButton(10, 10, true);
    fake.button.which = SDL_TOUCH_MOUSEID;
    frame({mouseMove(320, 180), fake});
    // 320 points * 1280 / 640 = 640 pixels. The fake press comes last at x = 10, so a result of 20
    // would mean it had moved the mouse.
    EXPECT_FLOAT_EQ(Input::mousePosition().x, 640);
    EXPECT_FLOAT_EQ(Input::mousePosition().y, 360);
    EXPECT_EQ(Input::touchCount(), 2);
}

TEST_F(InputMappingTest, ReleaseAllCancelsFingersAndKeys) {
    frame({finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), key(SDL_SCANCODE_UP, true)});
    EXPECT_TRUE(Input::getKey(KeyCode::UpArrow));
    // Written out because `frame` has no place for a call between the two pump steps.
    mapper.beginPump();
    mapper.releaseAll();
    mapper.endPump();
    engine->frame(1.0f / 60.0f);
    ASSERT_EQ(Input::touchCount(), 1);
    // Canceled and not Ended: the finger was dropped, not lifted. It too stays listed for one
    // frame.
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Canceled);
    EXPECT_FALSE(Input::getKey(KeyCode::UpArrow));
    frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputMappingTest, GamepadSticksTriggersAndButtons) {
    frame({stick(SDL_CONTROLLER_AXIS_LEFTX, 32767)});
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 1);
    frame({stick(SDL_CONTROLLER_AXIS_LEFTX, 3000)}); // inside the dead zone
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0);
    frame({stick(SDL_CONTROLLER_AXIS_LEFTX, -16384)});
    // What lies beyond the dead zone is stretched over the whole range, so the axis starts from 0
    // at its edge without a jump. With a dead zone of 0.2, for example, half a push gives 0.3 /
    // 0.8 = 0.375.
    EXPECT_NEAR(Input::getAxis("Horizontal"), -(0.5f - InputMapper::kDeadZone) / (1 - InputMapper::kDeadZone), 1e-3f);

    frame({stick(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767)});
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 1);
    frame({stick(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767), stick(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0)});
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), -1);
    // With the triggers idle, the stick pushed up accelerates.
    frame({stick(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0), stick(SDL_CONTROLLER_AXIS_LEFTY, -32768)});
    // SDL's stick y is negative when pushed up, so the sign is turned round.
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 1);
    // Keys win over a stick.
    frame({key(SDL_SCANCODE_DOWN, true)});
    // The stick is still fully up and would give 1 by itself.
    EXPECT_FLOAT_EQ(Input::getAxisRaw("Vertical"), -1);
    frame({key(SDL_SCANCODE_DOWN, false)});

    frame({padButton(SDL_CONTROLLER_BUTTON_A, true), padButton(SDL_CONTROLLER_BUTTON_START, true),
           padButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true)});
    EXPECT_TRUE(Input::getKey(KeyCode::Space));
    EXPECT_TRUE(Input::getKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::getKey(KeyCode::LeftArrow));
    frame({padButton(SDL_CONTROLLER_BUTTON_A, false), padButton(SDL_CONTROLLER_BUTTON_START, false),
           padButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false)});
    EXPECT_FALSE(Input::getKey(KeyCode::Space));
    EXPECT_FALSE(Input::getKey(KeyCode::LeftArrow));
    // The stick has stayed at -16384 since its last event, so the axis returns to it as soon as
    // the D-pad's arrow key is released.
    EXPECT_NEAR(Input::getAxis("Horizontal"), -(0.5f - InputMapper::kDeadZone) / (1 - InputMapper::kDeadZone), 1e-3f);

    // Unplugging the controller lets go of its sticks.
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    // Both stick axes are still deflected and no centring event is sent, so the removal itself
    // must reset them.
    frame({removed});
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0);
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 0);
}

} // namespace Tolvane::Testing
