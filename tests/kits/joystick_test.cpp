// The joystick kit on the event system: a finger goes down, drags and lifts.

#include "tests/kits/kits_fixture.h"

#include "platform/bicycle/Bicycle.h"

namespace Tolvane::Testing {
namespace {

// Drives joysticks with simulated touches and checks the value they report, where the knob sits
// and what remains after a release or a switch-off. A test builds a canvas and its sticks, runs a
// frame, then sends Began, Moved and Ended in that order through finger() or touches(). Positions
// are offsets from the screen's centre, which at() turns into pixels of the 1000 x 500 screen.
// FixedJoystick keeps its value in a class-wide field, so a value left over would show in other
// sticks too; the fixture's TearDown sets it back to zero.
TEST_F(KitsTest, TheKnobFollowsTheFingerInsideTheBackgroundAndTheValueIsItsOffsetInRadii) {
    struct Case {
        const char* what;
        Vector2 press;        // from the stick's centre, screen pixels
        JoystickAxes axes;
        // In the same unit as the value. With 0.2 and a radius of 100 pixels, a 10 pixel pull
        // (0.1) reads zero, while a 30 pixel pull reads the full 0.3: the value is not rescaled to
        // start from the zone's edge.
        float deadZone;
        // The expected offset divided by the radius, which is 100 pixels for the default 200 x 200
        // background: 50 pixels right gives 0.5.
        Vector2 value;
    } cases[] = {
        {"centre", {0, 0}, JoystickAxes::Both, 0, {0, 0}},
        {"half right", {50, 0}, JoystickAxes::Both, 0, {0.5f, 0}},
        {"edge down", {0, -100}, JoystickAxes::Both, 0, {0, -1}},
        {"beyond the edge is held at the rim", {300, 0}, JoystickAxes::Both, 0, {1, 0}},
        {"diagonal beyond is at most 1 long", {100, 100}, JoystickAxes::Both, 0, {0.70710677f, 0.70710677f}},
        {"horizontal only", {40, 60}, JoystickAxes::Horizontal, 0, {0.4f, 0}},
        {"vertical only", {40, 60}, JoystickAxes::Vertical, 0, {0, 0.6f}},
        {"inside the dead zone", {10, 0}, JoystickAxes::Both, 0.2f, {0, 0}},
        {"past the dead zone", {30, 0}, JoystickAxes::Both, 0.2f, {0.3f, 0}},
    };
    GameObject* canvas = makeCanvas();
    // Off the centre, so that the screen-to-stick conversion matters.
    auto* stick = joystick<FixedJoystick>(canvas, "Stick", {-300, -100});
    frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one stick, so axes and dead zone are set anew each time, and the release
        // that ends a case must bring the stick back to zero for the next.
        stick->axisOptions = c.axes;
        stick->deadZone = c.deadZone;
        // For "half right" this is at(-250, -100), or pixel (250, 150), while the stick's centre
        // is at pixel (200, 150).
        const Vector2 p = at(-300 + c.press.x, -100 + c.press.y);
        // Down in the middle, then drag to the point (a drag starts after 10 pixels).
        finger(1, at(-300, -100), TouchPhase::Began);
        finger(1, p, TouchPhase::Moved);
        EXPECT_NEAR(stick->Horizontal(), c.value.x, 1e-4f);
        EXPECT_NEAR(stick->Vertical(), c.value.y, 1e-4f);
        // The knob follows the filtered value, not the raw finger. A pull of (100, 100) is about
        // 141 long and is shortened to 1, so the knob stops near (70.7, 70.7); with horizontal
        // only, the 60 pixels upwards do not move it at all.
        const Vector2 knob = stick->handleRect()->anchoredPosition();
        EXPECT_NEAR(knob.x, c.value.x * 100, 1e-2f) << "the knob sits at the value inside the background";
        EXPECT_NEAR(knob.y, c.value.y * 100, 1e-2f);
        finger(1, p, TouchPhase::Ended);
        EXPECT_EQ(stick->Direction(), Vector2(0, 0)) << "released: back in the centre";
        EXPECT_EQ(stick->handleRect()->anchoredPosition(), Vector2(0, 0));
        EXPECT_FALSE(stick->pressed());
    }
}

TEST_F(KitsTest, FixedJoysticksShareOneValueAndASecondFingerDoesNotTakeAHeldStick) {
    GameObject* canvas = makeCanvas();
    auto* left = joystick<FixedJoystick>(canvas, "Left", {-300, 0});
    auto* right = joystick<FixedJoystick>(canvas, "Right", {300, 0});
    frames(1);
    // Calls touches() directly because later steps must report two fingers in the same call, with
    // the holding finger listed as Stationary.
    touches({touch(1, at(-300, 0), TouchPhase::Began)});
    touches({touch(1, at(-300, 80), TouchPhase::Moved)});
    EXPECT_NEAR(left->Vertical(), 0.8f, 1e-4f);
    EXPECT_NEAR(right->Vertical(), 0.8f, 1e-4f) << "one class-wide value";

    // A second finger dragging across the held stick changes nothing.
    touches({touch(1, at(-300, 80), TouchPhase::Stationary), touch(2, at(-300, 0), TouchPhase::Began)});
    // Finger 2 ends up 80 pixels right of the stick's centre. Had the stick followed it,
    // Horizontal would read 0.8 and Vertical 0.
    touches({touch(1, at(-300, 80), TouchPhase::Stationary), touch(2, at(-220, 0), TouchPhase::Moved)});
    EXPECT_NEAR(left->Horizontal(), 0.0f, 1e-4f);
    EXPECT_NEAR(left->Vertical(), 0.8f, 1e-4f);
    touches({touch(1, at(-300, 80), TouchPhase::Stationary), touch(2, at(-220, 0), TouchPhase::Ended)});
    EXPECT_NEAR(left->Vertical(), 0.8f, 1e-4f) << "the other finger's release does not release the stick";

    // The other stick switched off while not held leaves the shared value alone.
    right->gameObject().setActive(false);
    // Letting go on deactivation must depend on whether this stick is the one held. If any stick
    // going away cleared the shared value, the left one would drop to zero under a finger that is
    // still down.
    EXPECT_NEAR(FixedJoystick::input.y, 0.8f, 1e-4f);
    // Only the finger that took the stick ends the hold, and its release clears the value for both
    // sticks.
    touches({touch(1, at(-300, 80), TouchPhase::Ended)});
    EXPECT_EQ(FixedJoystick::input, Vector2(0, 0));
}

TEST_F(KitsTest, ASwitchedOffJoystickIgnoresFingersShowsNothingAndReadsZero) {
    GameObject* canvas = makeCanvas();
    // Lies beneath the stick and is larger than it, so the raycast below reaches it only once
    // neither the background nor the knob catches touches.
    GameObject* under = makeImage(canvas, "Under", {0, 0}, {600, 400});
    auto* stick = joystick<FixedJoystick>(canvas, "Stick", {0, 0});
    frames(1);
    finger(1, at(0, 0), TouchPhase::Began);
    finger(1, at(60, 0), TouchPhase::Moved);
    ASSERT_NEAR(stick->Horizontal(), 0.6f, 1e-4f);

    // Finger 1 is still down here. The value has to fall to zero inside this call, without waiting
    // for an Ended touch.
    stick->switchOn(false);
    EXPECT_EQ(stick->Horizontal(), 0.0f) << "switching off lets go";
    EXPECT_FALSE(stick->background->enabled());
    EXPECT_FALSE(stick->handle->enabled());
    // Ends the old touch while the stick is off, so that the next attempt starts with a new
    // finger.
    finger(1, at(60, 0), TouchPhase::Ended);
    EXPECT_EQ(EventSystem::current().raycast(at(0, 0)), under) << "an off stick catches no touches";
    finger(2, at(0, 0), TouchPhase::Began);
    finger(2, at(-70, 0), TouchPhase::Moved);
    EXPECT_EQ(stick->Horizontal(), 0.0f);
    finger(2, at(-70, 0), TouchPhase::Ended);

    // Switching on again needs no further setup: the next press and drag give a value as before.
    stick->switchOn(true);
    EXPECT_TRUE(stick->background->enabled());
    finger(3, at(0, 0), TouchPhase::Began);
    finger(3, at(-70, 0), TouchPhase::Moved);
    EXPECT_NEAR(stick->Horizontal(), -0.7f, 1e-4f);
}

TEST_F(KitsTest, AFloatingJoystickAppearsWhereTheFingerGoesDownAndTellsItsListeners) {
    GameObject* canvas = makeCanvas();
    GameObject* area = makeImage(canvas, "TouchArea", {0, 0}, {1000, 500});
    GameObject* bg = makeImage(area, "Background", {0, 0}, {200, 200});
    GameObject* knob = makeImage(bg, "Knob", {0, 0}, {50, 50});
    // Put together by hand because joystick() adds the component to the background itself. Here it
    // belongs on the large touch area, which stays active to receive the press while the
    // background is hidden.
    auto* stick = area->addComponent<FloatingJoystick>();
    stick->background = bg->getComponent<Image>();
    stick->handle = knob->getComponent<Image>();
    std::vector<std::string> heard;
    // The listeners hold the local list by reference and the events are class-wide, so they must
    // not fire after this test; the fixture clears both events.
    auto downSub = FloatingJoystick::onPointerDownEvent.add([&] { heard.push_back("down"); });
    auto upSub = FloatingJoystick::onPointerUpEvent.add([&] { heard.push_back("up"); });
    frames(1);
    EXPECT_FALSE(bg->activeSelf()) << "hidden until a finger goes down";

    finger(4, at(250, -100), TouchPhase::Began);
    EXPECT_TRUE(bg->activeSelf());
    const Vector2 centre = stick->backgroundRect()->screenCenter();
    // at(250, -100) is pixel (750, 150), so the background has moved from the middle of the area
    // to the finger.
    EXPECT_NEAR(centre.x, 750, 1e-3f);
    EXPECT_NEAR(centre.y, 150, 1e-3f);
    EXPECT_EQ(stick->Direction(), Vector2(0, 0)) << "the finger is at the centre of the stick";
    finger(4, at(250, -40), TouchPhase::Moved);
    EXPECT_NEAR(stick->Vertical(), 0.6f, 1e-4f);
    EXPECT_EQ(FixedJoystick::input, Vector2(0, 0)) << "a floating stick keeps its own value";
    finger(4, at(250, -40), TouchPhase::Ended);
    EXPECT_FALSE(bg->activeSelf());
    EXPECT_EQ(stick->Direction(), Vector2(0, 0));
    EXPECT_EQ(heard, (std::vector<std::string>{"down", "up"}));

    // Next time it appears at the new place.
    finger(5, at(-400, 150), TouchPhase::Began);
    // at(-400, 150) is pixel (100, 400): the place is taken from each new press, not kept from the
    // first one.
    EXPECT_NEAR(stick->backgroundRect()->screenCenter().x, 100, 1e-3f);
    finger(5, at(-400, 150), TouchPhase::Ended);

    // The page goes away while the stick is held: it hides and reads zero, and the
    // listeners hear no release (the page that hid it decides what shows next).
    finger(6, at(0, 0), TouchPhase::Began);
    finger(6, at(0, 60), TouchPhase::Moved);
    ASSERT_NEAR(stick->Vertical(), 0.6f, 1e-4f);
    area->setActive(false);
    EXPECT_FALSE(bg->activeSelf());
    EXPECT_EQ(stick->Direction(), Vector2(0, 0));
    // Three presses but only two releases: the last "down" has no "up", since hiding the area is
    // not reported as a release.
    EXPECT_EQ(heard, (std::vector<std::string>{"down", "up", "down", "up", "down"}));
    finger(6, at(0, 60), TouchPhase::Ended);
    area->setActive(true);
    frames(1);
    EXPECT_FALSE(bg->activeSelf()) << "back on, hidden until the next finger";
}

TEST_F(KitsTest, ASubclassDrivesTheBicycleHubAndItsReleaseStopsPedallingAtOnce) {
    GameObject* canvas = makeCanvas();
    auto* stick = joystick<HubStick>(canvas, "BicycleStick", {300, -100});
    GameObject* bike = GameObject::create("Bicycle");
    auto* hub = bike->addComponent<controlHub>();
    stick->outsideControls = hub;
    frames(1);
    finger(1, at(300, -100), TouchPhase::Began);
    finger(1, at(330, -20), TouchPhase::Moved);
    // HubStick copies its value to the hub in update(), so the hub shows the drag only after a
    // frame.
    frames(1);
    // The finger is 30 right and 80 up from the centre. That is about 85 pixels long, within the
    // radius, so both parts pass unshortened.
    EXPECT_NEAR(hub->Vertical, 0.8f, 1e-4f);
    EXPECT_NEAR(hub->Horizontal, 0.3f, 1e-4f);
    // HubStick's update() does not write these fields. Setting them by hand shows that the release
    // clears the whole hub and not just the two axes.
    hub->rearBrakeOn = hub->reverse = true;
    hub->HorizontalMassShift = 0.5f;
    finger(1, at(330, -20), TouchPhase::Ended);
    // No frame runs between the lift and these checks, so the zeros come from onPointerUp() and
    // not from the next update().
    EXPECT_EQ(hub->Vertical, 0.0f);
    EXPECT_EQ(hub->Horizontal, 0.0f);
    EXPECT_EQ(hub->HorizontalMassShift, 0.0f);
    EXPECT_FALSE(hub->rearBrakeOn);
    EXPECT_FALSE(hub->reverse);
}

} // namespace
} // namespace Tolvane::Testing

namespace Tolvane::Testing {
namespace {

TEST_F(KitsTest, TheLatestJoystickIsTheLastSwitchedOnThatIsStillLiveAndOn) {
    GameObject* canvas = makeCanvas();
    EXPECT_EQ(Joystick::latest(), nullptr);
    auto* a = joystick<FixedJoystick>(canvas, "A", {-300, 0});
    auto* b = joystick<FloatingJoystick>(canvas, "B", {300, 0});
    // No frame has run yet: a stick counts from the moment its component is added.
    EXPECT_EQ(Joystick::latest(), b);
    b->switchOn(false);
    EXPECT_EQ(Joystick::latest(), a) << "an off stick is skipped";
    b->switchOn(true);
    EXPECT_EQ(Joystick::latest(), b);
    a->switchOn(false);
    a->switchOn(true);
    EXPECT_EQ(Joystick::latest(), a) << "switching on brings it to the front";
    a->gameObject().setActive(false);
    EXPECT_EQ(Joystick::latest(), b);
    GameObject::destroy(&b->gameObject());
    // B is destroyed and A is still inactive, so after this frame no stick qualifies and the
    // answer is null rather than a stale pointer.
    frames(1);
    EXPECT_EQ(Joystick::latest(), nullptr);
}

} // namespace
} // namespace Tolvane::Testing
