// The bicycle's on-screen controls: the two-stick control's mapping of its backgrounds
// and the bicycle joystick's hub, on a 1000 x 500 screen.

#include "input/bicycle/BicycleControls.h"
#include "kits/kits_fixture.h"

namespace Tolvane::Testing {
namespace {

class BicycleControlsTest : public KitsTest {
protected:
    // A background 200 x 100 whose pivot is its bottom-right corner, that corner at
    // `corner` (screen pixels), with a knob as its first child.
    GameObject* stickBackground(GameObject* canvas, const std::string& name, Vector2 corner) {
        // Canvas positions count from the screen's centre, so half of 1000 x 500 is taken off: the
        // corner {900, 300} becomes {400, 50}.
        GameObject* bg = makeImage(canvas, name, {corner.x - 500, corner.y - 250}, {200, 100});
        // With the pivot at {1, 0} that position names the bottom-right corner, and the rectangle
        // reaches 200 left and 100 up from it.
        bg->getComponent<RectTransform>()->pivot({1, 0});
        makeImage(bg, name + "Knob", {0, 0}, {40, 40});
        return bg;
    }
    static PointerEventData at(Vector2 p) {
        PointerEventData e;
        e.pointerId = 0;
        e.position = p;
        e.pressPosition = p;
        return e;
    }
};

TEST_F(BicycleControlsTest, TheTwoStickControlMapsABottomRightPivotedBackgroundOntoMinusOneToOne) {
    GameObject* canvas = makeCanvas();
    GameObject* right = stickBackground(canvas, "Right", {900, 300}); // spans x 700..900, y 300..400
    GameObject* left = stickBackground(canvas, "Left", {300, 20});    // spans x 100..300, y 20..120
    GameObject* holder = GameObject::create("Sticks");
    auto* sticks = holder->addComponent<VirtualJoystic>();
    sticks->bgImgJoyRight = right->getComponent<Image>();
    sticks->bgImgJoyLeft = left->getComponent<Image>();
    auto* hub = GameObject::create("Bike")->addComponent<controlHub>();
    sticks->show(hub);
    frames(1);
    ASSERT_TRUE(sticks->joystickImg) << "the knobs are the backgrounds' first children";

    // The right stick's centre is {800, 350} and its half size 100 x 50, so {850, 375} gives 50 /
    // 100 and 25 / 50, both 0.5. The far corner gives {1, 1}, of length 1.414, and is divided by
    // it down to 0.7071 on each axis. The screen's y lands in z, while y stays 0.
    struct Case {
        const char* what;
        Vector2 screen;   // on the right stick
        Vector3 value;
    } cases[] = {
        {"centre", {800, 350}, {0, 0, 0}},
        {"middle of the right edge", {900, 350}, {1, 0, 0}},
        {"middle of the left edge", {700, 350}, {-1, 0, 0}},
        {"middle of the top edge", {800, 400}, {0, 0, 1}},
        {"middle of the bottom edge", {800, 300}, {0, 0, -1}},
        {"a quarter in", {850, 375}, {0.5f, 0, 0.5f}},
        {"a corner is held to length one", {900, 400}, {0.70710677f, 0, 0.70710677f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sticks->onDrag(at(c.screen));
        EXPECT_NEAR(sticks->inputVector.x, c.value.x, 1e-4f);
        EXPECT_EQ(sticks->inputVector.y, 0.0f);
        EXPECT_NEAR(sticks->inputVector.z, c.value.z, 1e-4f);
        EXPECT_NEAR(hub->Horizontal, c.value.x, 1e-4f);
        EXPECT_NEAR(hub->Vertical, c.value.z, 1e-4f);
        const Vector2 knob = sticks->joystickImg->gameObject().getComponent<RectTransform>()->anchoredPosition();
        EXPECT_NEAR(knob.x, c.value.x * 100, 1e-2f);
        EXPECT_NEAR(knob.y, c.value.z * 50, 1e-2f);
    }

    // The left stick shifts the mass, only below 170 pixels and on the left half.
    sticks->onDrag(at({250, 95}));
    EXPECT_NEAR(hub->HorizontalMassShift, 0.5f, 1e-4f);
    EXPECT_NEAR(hub->VerticalMassShift, 0.5f, 1e-4f);
    // Taken by the left stick, x 150 would give a negative horizontal shift, so the kept 0.5 shows
    // that the point was ignored.
    sticks->onDrag(at({150, 200}));
    EXPECT_NEAR(hub->HorizontalMassShift, 0.5f, 1e-4f) << "above 170 pixels the left stick is not touched";
    // The right stick still holds the corner's 0.7071. The next point is level with its centre and
    // would bring Vertical to 0 if it were taken.
    const float pedal = hub->Vertical;
    sticks->onDrag(at({450, 350}));
    EXPECT_EQ(hub->Vertical, pedal) << "the left half never moves the right stick";

    // Both flags go up first, and the sticks are still displaced, so each zero below is the work
    // of the release. Lifting the finger over the right stick resets the left one too.
    hub->rearBrakeOn = hub->reverse = true;
    sticks->onPointerUp(at({800, 350}));
    EXPECT_EQ(sticks->inputVector, Vector3{});
    EXPECT_EQ(sticks->inputVectorLeft, Vector3{});
    EXPECT_EQ(sticks->joystickImgLeft->gameObject().getComponent<RectTransform>()->anchoredPosition(), Vector2{});
    EXPECT_EQ(hub->Vertical, 0.0f);
    EXPECT_EQ(hub->HorizontalMassShift, 0.0f);
    EXPECT_FALSE(hub->rearBrakeOn || hub->reverse);
}

TEST_F(BicycleControlsTest, TheBicycleStickJumpsToTheFingerDrivesTheHubAndReleasingStopsItAtOnce) {
    GameObject* canvas = makeCanvas();
    GameObject* area = makeImage(canvas, "Area", {-250, 0}, {500, 500}); // the left half
    GameObject* bg = makeImage(area, "Background", {0, 0}, {200, 200});
    makeImage(bg, "Knob", {0, 0}, {50, 50});
    auto* stick = area->addComponent<BicycleJoystick>();
    stick->background = bg->getComponent<Image>();
    stick->handle = bg->findChild("Knob")->getComponent<Image>();
    auto* hub = GameObject::create("Bike")->addComponent<controlHub>();
    stick->switchOn(false);
    stick->show(hub);
    EXPECT_TRUE(stick->isOn()) << "show switches it on";
    frames(1);
    EXPECT_FALSE(bg->activeSelf()) << "hidden until a finger goes down";

    finger(3, {150, 300}, TouchPhase::Began);
    EXPECT_TRUE(bg->activeSelf());
    EXPECT_NEAR(bg->position().x, 150, 0.5f) << "the background comes to the finger";
    EXPECT_NEAR(bg->position().y, 300, 0.5f);
    EXPECT_NEAR(hub->Vertical, 0.0f, 1e-4f);
    // The value is the distance from where the finger went down over half the background's 200: 50
    // / 100 and 80 / 100. Its length, about 0.94, is below one, so it is not shortened.
    finger(3, {200, 380}, TouchPhase::Moved);
    frames(1);
    EXPECT_NEAR(hub->Horizontal, 0.5f, 1e-3f);
    EXPECT_NEAR(hub->Vertical, 0.8f, 1e-3f);

    // Everything the release must clear is set beforehand. Unlike the drag above, the release is
    // checked with no further frame, since the bicycle has to stop at once.
    hub->rearBrakeOn = hub->restartBike = hub->fullRestartBike = hub->reverse = true;
    hub->VerticalMassShift = hub->HorizontalMassShift = 0.4f;
    finger(3, {200, 380}, TouchPhase::Ended);
    EXPECT_EQ(hub->Vertical, 0.0f) << "pedalling stops at once";
    EXPECT_EQ(hub->Horizontal, 0.0f);
    EXPECT_EQ(hub->VerticalMassShift, 0.0f);
    EXPECT_EQ(hub->HorizontalMassShift, 0.0f);
    EXPECT_FALSE(hub->rearBrakeOn || hub->restartBike || hub->fullRestartBike || hub->reverse);
    EXPECT_FALSE(bg->activeSelf()) << "the background hides";
    EXPECT_EQ(FixedJoystick::input, Vector2{});
    // A frame's update must not write the old 0.8 back into the hub.
    frames(1);
    EXPECT_EQ(hub->Vertical, 0.0f) << "and stays stopped";

    stick->refresh(true);
    EXPECT_TRUE(hub->restartBike);
    stick->refresh(false);
    EXPECT_FALSE(hub->restartBike);
}

} // namespace
} // namespace Tolvane::Testing

#include "input/bicycle/WalkingScripts.h"
#include "platform/animation/Animator.h"
#include "platform/physics/CharacterController.h"

namespace Tolvane::Testing {
namespace {

// The first-person walker covers the same ground in a second at any frame rate, runs
// 1.6 times as fast, and holds the camera's pitch to 70 degrees while it accumulates.
TEST_F(BicycleControlsTest, TheFirstPersonWalkerWalksPerSecondAndHoldsThePitchShown) {
    flatGround();
    // Each case simulates one second: 30 frames of 1/30, 120 of 1/120 or 60 of 1/60. Distance must
    // follow time and not the frame count, and running turns 10 metres into 16.
    struct Case {
        float dt;
        bool run;
        float metres;
    } cases[] = {{1.0f / 30, false, 10}, {1.0f / 120, false, 10}, {1.0f / 60, true, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        GameObject* o = GameObject::create("Walker");
        o->position({0, 1, 0});
        auto* mover = o->addComponent<CharacterController>();
        mover->radius = 0.3f;
        mover->height = 1.8f;
        GameObject* cam = GameObject::create("Camera");
        // The camera is a child before the walker's first frame, because the walker is given no
        // camera here and has to find it by itself.
        cam->setParent(o, false);
        auto* walker = o->addComponent<CharacterControl>();
        frames(30); // settles on the ground
        Input::holdAxis("Vertical", 1);
        if (c.run) Input::keyEvent(KeyCode::LeftShift, true);
        const float z = o->position().z;
        // Adding 0.5 rounds to the nearest whole frame; the cast alone would drop a frame if 1 /
        // dt came out just below 30 or 120.
        frames(static_cast<int>(1.0f / c.dt + 0.5f), c.dt);
        EXPECT_NEAR(o->position().z - z, c.metres, 0.5f);
        EXPECT_EQ(walker->cam.get(), cam);
        // Held keys and axes are static Input state, so without this the next walker would already
        // be moving while it settles.
        Input::releaseAll();
        GameObject::destroy(o);
        frames(1);
    }
    GameObject* o = GameObject::create("Looker");
    GameObject* cam = GameObject::create("Camera");
    cam->setParent(o, false);
    auto* walker = o->addComponent<CharacterControl>();
    frames(1);
    EXPECT_EQ(Input::cursorLockState(), CursorLockMode::Locked);
    walker->xRotation = -200;
    frames(1);
    // Angles read back in 0..360, so a pitch of -70 comes as 290 and is brought back by
    // subtracting 360.
    float pitch = cam->localEulerAngles().x;
    if (pitch > 180) pitch -= 360;
    EXPECT_NEAR(pitch, -70.0f, 0.1f);
    EXPECT_LT(walker->xRotation, -199.0f) << "the accumulated pitch keeps its value";
}

TEST_F(BicycleControlsTest, TheAxisAnimationFeedsAPositiveVerticalAndMovesPerFrame) {
    GameObject* o = GameObject::create("Stroller");
    auto* animator = o->addComponent<Animator>();
    auto* anim = o->addComponent<PlayerAnimation>();
    anim->animator = animator;
    anim->moveSpeed = 0.1f;
    frames(1);
    Input::holdAxis("Vertical", -1);
    frames(1);
    const float z = o->position().z;
    // Ten frames of 0.1 give one metre whatever the frame time; a speed per second would give only
    // about 0.033 over this third of a second.
    frames(10, 1.0f / 30);
    EXPECT_FLOAT_EQ(animator->getFloat("Vertical"), 1.0f) << "backwards plays the forward walk";
    EXPECT_NEAR(o->position().z - z, -1.0f, 1e-3f) << "a tenth of a metre a frame, backwards, at any frame time";
    Input::releaseAll();
}

} // namespace
} // namespace Tolvane::Testing
