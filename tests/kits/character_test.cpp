// The third-person character kit: falling onto the ground, walking with the keys and
// with a joystick at any frame rate, and the follow camera.

#include <cmath>

#include "platform/animation/Animator.h"
#include "platform/character/ThirdPerson.h"
#include "platform/physics/CharacterController.h"
#include "tests/kits/kits_fixture.h"

namespace Tolvane::Testing {
namespace {

// Places a capsule character in the world and drives it with keys, on-screen joysticks or a
// controller's stick, then judges it by the position, facing, move input and animator values that
// result. The helpers turn seconds into frames at a chosen rate, so the same walk can be repeated
// at different rates and compared. The follow camera is tested separately with a plain object as
// its target, because it needs only a position and a heading to follow.
class CharacterKit : public KitsTest {
protected:
    ThirdPersonCharacter* character(Vector3 at) {
        GameObject* o = GameObject::create("Player");
        o->position(at);
        auto* cc = o->addComponent<CharacterController>();
        cc->radius = 0.3f;
        cc->height = 1.8f;
        return o->addComponent<ThirdPersonCharacter>();
    }
    void run(float seconds, float fps) { frames(static_cast<int>(std::lround(seconds * fps)), 1.0f / fps); }
    // Horizontal distance covered between 1 s and 3 s of walking at `fps`.
    float walkedInTwoSeconds(ThirdPersonCharacter* c, float fps) {
        // The first second is walked but not measured, so getting under way does not shorten the
        // distance. Height is left out too, which keeps settling onto the ground from counting as
        // walking.
        run(1.0f, fps);
        const Vector3 a = c->gameObject().position();
        run(2.0f, fps);
        const Vector3 b = c->gameObject().position();
        return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.z - a.z) * (b.z - a.z));
    }
};

TEST_F(CharacterKit, ACharacterInTheAirFallsWithGravityAndStandsOnTheGround) {
    flatGround();
    ThirdPersonCharacter* c = character({0, 6, 0});
    frames(1);
    EXPECT_FALSE(c->isGrounded());
    run(0.5f, 60);
    const float fallen = 6 - c->gameObject().position().y;
    // Half a second of free fall: about 1.2 m (the frames make it a little more).
    EXPECT_NEAR(fallen, 0.5f * 9.81f * 0.25f, 0.15f);
    EXPECT_LT(c->verticalSpeed(), -4.0f);
    run(2.0f, 60);
    EXPECT_TRUE(c->isGrounded());
    // The position is the middle of the capsule, so a height of 1.8 puts it 0.9 above the ground.
    EXPECT_NEAR(c->gameObject().position().y, 0.9f, 0.06f) << "the capsule stands on the ground";
    run(1.0f, 60);
    EXPECT_NEAR(c->gameObject().position().y, 0.9f, 0.06f) << "and stays there";
}

TEST_F(CharacterKit, WalkingCoversTheSameDistancePerSecondAtThirtyAndAHundredTwentyFrames) {
    enum class Drive { Keys, Joystick, ScreenJoystick };
    struct Case {
        const char* what;
        Drive drive;
        Vector3 direction;
    } cases[] = {
        {"W key", Drive::Keys, {0, 0, 1}},
        {"joystick held right", Drive::Joystick, {1, 0, 0}},
        {"a screen's joystick, not named by the character", Drive::ScreenJoystick, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        float distance[2];
        const float rates[2] = {30, 120};
        for (int r = 0; r < 2; ++r) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(rates[r]));
            // Each rate gets a fresh engine and scene, with the old engine gone before SetUp makes
            // the next. Objects from the previous pass must not be used after this, so the ground,
            // character and stick are made again below.
            engine.reset();
            SetUp();
            flatGround();
            ThirdPersonCharacter* ch = character({0, 0.95f, 0});
            ch->walkSpeed = 3;
            FixedJoystick* stick = nullptr;
            if (c.drive != Drive::Keys) {
                GameObject* canvas = makeCanvas();
                stick = joystick<FixedJoystick>(canvas, "Stick", {-300, -100});
                // Only this case names its stick. In the screen case the field stays unset and the
                // character has to find the stick on the canvas by itself.
                if (c.drive == Drive::Joystick) {
                    ch->joystick = stick;
                    // Another stick switched on later is not the one named.
                    joystick<FloatingJoystick>(canvas, "Other", {300, 0});
                }
                frames(1);
                finger(1, at(-300, -100), TouchPhase::Began);
                // The finger goes 150 to the right of the centre, and the stick still reads 1: its
                // output is limited to full deflection.
                finger(1, at(-150, -100), TouchPhase::Moved);
                ASSERT_NEAR(stick->Horizontal(), 1.0f, 1e-4f);
            } else {
                Input::keyEvent(KeyCode::W, true);
            }
            const Vector3 start = ch->gameObject().position();
            distance[r] = walkedInTwoSeconds(ch, rates[r]);
            const Vector3 moved = ch->gameObject().position() - start;
            // The movement includes sinking about 5 cm from the starting height of 0.95, which
            // hardly turns a direction measured over some nine metres.
            EXPECT_GT(Vector3::dot(moved.normalized(), c.direction), 0.99f) << "walks the way it is driven";
            EXPECT_NEAR(distance[r], 6.0f, 0.1f) << "3 m/s for two seconds";
            EXPECT_GT(Vector3::dot(ch->gameObject().forward(), c.direction), 0.99f) << "faces where it walks";
            // Released before the next pass, so that no later case starts with W held down.
            if (c.drive == Drive::Keys) Input::keyEvent(KeyCode::W, false);
        }
        // Allows two percent, about 0.12 m on 6 m. Movement counted per frame instead of per
        // second would differ by a factor of four between the two rates.
        EXPECT_NEAR(distance[0], distance[1], 0.02f * distance[1]) << c.what;
    }
}

TEST_F(CharacterKit, TheKeysWalkAlongTheCamerasHeadingAndFeedTheAnimator) {
    flatGround();
    ThirdPersonCharacter* ch = character({0, 0.95f, 0});
    auto* anim = ch->gameObject().addComponent<Animator>();
    ch->animator = anim;
    GameObject* cam = GameObject::create("Camera");
    cam->position({0, 3, 0});
    // The downward pitch of 30 degrees matters: unless the heading is flattened, W would push the
    // character towards the ground and shorten its walk.
    cam->rotation(Quaternion::euler(30, 90, 0)); // looking down along +X
    ch->cameraTransform = cam;
    frames(2);
    Input::keyEvent(KeyCode::W, true);
    Input::keyEvent(KeyCode::A, true);
    run(1.5f, 60);
    const Vector3 p = ch->gameObject().position();
    EXPECT_GT(p.x, 2.0f) << "W walks along the camera's heading (+X)";
    EXPECT_GT(p.z, 2.0f) << "A walks to the camera's left (+Z)";
    EXPECT_NEAR(p.x, p.z, 0.05f);
    EXPECT_NEAR(p.y, 0.9f, 0.06f) << "flattened: no climbing into the air";
    EXPECT_NEAR(anim->getFloat("Speed"), 1.0f, 1e-4f) << "two keys together are still one full stick";
    // The animator gets the input as seen from the camera and not the world direction. W and A
    // together give (-1, 1), which at length 1 becomes -0.7071 and 0.7071.
    EXPECT_NEAR(anim->getFloat("Vertical"), 0.70710677f, 1e-4f);
    EXPECT_NEAR(anim->getFloat("Horizontal"), -0.70710677f, 1e-4f);

    // Both keys remain held, so the flag alone has to stop the character and bring the animator's
    // Speed to zero.
    ch->canMove = false;
    run(0.5f, 60);
    EXPECT_NEAR((ch->gameObject().position() - p).magnitude(), 0.0f, 1e-3f) << "canMove off: it stands";
    EXPECT_EQ(anim->getFloat("Speed"), 0.0f);
}

TEST_F(CharacterKit, TheFollowCameraStaysBehindItsTargetWhileEnabledOnly) {
    GameObject* target = GameObject::create("Target");
    GameObject* camObject = GameObject::create("Camera");
    auto* cam = camObject->addComponent<ThirdPersonCamera>();
    cam->distance = 4;
    cam->height = 2;
    cam->setTarget(target);
    // No frame has run yet, so setTarget itself must place the camera: 4 behind a target facing +Z
    // and 2 above it.
    EXPECT_EQ(camObject->position(), Vector3(0, 2, -4)) << "placed at once when it takes a target";

    target->position({10, 0, 0});
    target->rotation(Quaternion::euler(0, 90, 0)); // facing +X
    frames(120);
    // Facing +X, the target has its back towards -X, so the camera belongs at x = 10 - 4 = 6.
    EXPECT_NEAR((camObject->position() - Vector3{6, 2, 0}).magnitude(), 0.0f, 0.01f) << "behind the new heading";
    // The camera looks at a point 1.2 above the target's position, and a dot product of 0.9999
    // allows less than one degree of error.
    const Vector3 look = (Vector3{10, 1.2f, 0} - camObject->position()).normalized();
    EXPECT_GT(Vector3::dot(camObject->forward(), look), 0.9999f) << "looking at the target";

    cam->enabled(false);
    target->position({30, 0, 0});
    frames(60);
    EXPECT_NEAR(camObject->position().x, 6.0f, 1e-3f) << "switched off, the camera is left where it is";
    cam->enabled(true);
    // Checked without a frame in between, so enabling must move the camera straight to 30 - 4 = 26
    // instead of letting it glide there.
    EXPECT_NEAR(camObject->position().x, 26.0f, 1e-3f) << "switched on, it takes its place again";
}

TEST_F(CharacterKit, WithoutTheArrowKeysOnlyWasdAndTheControllersStickWalk) {
    // The garage's driver: the arrows (and a controller's D-pad) belong to the menus.
    flatGround();
    ThirdPersonCharacter* ch = character({0, 0.95f, 0});
    ch->arrowKeys = false;
    frames(2);
    struct Case {
        const char* what;
        KeyCode key;
        Vector2 stick;
        Vector2 expected;
    } cases[] = {
        {"left arrow", KeyCode::LeftArrow, {}, {0, 0}},
        {"up arrow", KeyCode::UpArrow, {}, {0, 0}},
        {"W", KeyCode::W, {}, {0, 1}},
        {"D", KeyCode::D, {}, {1, 0}},
        {"the controller's stick", KeyCode::None, {-0.5f, 0.25f}, {-0.5f, 0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.key != KeyCode::None) Input::keyEvent(c.key, true);
        Input::gamepadStick(c.stick);
        // Set in each case, also for the keys, where it is zero, so that only one kind of input is
        // at work. The last row's values must come through unscaled, since the stick's length is
        // below 1.
        frames(1);
        EXPECT_NEAR(ch->moveInput().x, c.expected.x, 1e-4f);
        EXPECT_NEAR(ch->moveInput().y, c.expected.y, 1e-4f);
        if (c.key != KeyCode::None) Input::keyEvent(c.key, false);
        Input::gamepadStick({});
        frames(30); // the keyboard axes settle back to rest
    }
    ch->arrowKeys = true;
    Input::keyEvent(KeyCode::LeftArrow, true);
    // The arrow is given a full second to build up, while the cases above are read after a single
    // frame.
    run(1.0f, 60);
    EXPECT_LT(ch->moveInput().x, -0.9f) << "with the arrows on, the left arrow walks";
    Input::keyEvent(KeyCode::LeftArrow, false);
}

} // namespace
} // namespace Tolvane::Testing
