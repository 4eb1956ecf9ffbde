#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "input/camermovement.h"
#include "platform/engine/Core.h"
#include "platform/input/Input.h"

namespace Tolvane::Testing {
namespace {

using namespace Tolvane::Platform;

constexpr float kDt = 1.0f / 50; // frame time

// A camera rig: the camera looks along +z; screen 1000 x 500, so the default
// conversion maps 50 pixels to one world unit.
class DragCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input::screenSize(1000, 500);
        Input::setTouches({});
        engine = std::make_unique<Engine>();
        Worlds::createEmpty("Garage");
        cam = GameObject::create("Camera");
        cam->position({0, 2, 5});
        GameObject* rig = GameObject::create("Rig");
        rig->setActive(false);
        rig->addComponent<camermovement>();
        mover = rig->getComponent<camermovement>();
        mover->camera = cam;
        mover->rectLimitMinMax = {0, 10};
        mover->moveSpeed = 2;
        camermovement::deltaTouchPosition = {};
        rig->setActive(true); // created with its camera set
    }
    void TearDown() override { engine.reset(); }
    void frame(std::vector<Touch> t) {
        Input::setTouches(std::move(t));
        engine->frame(kDt);
    }
    static Touch touch(Vector2 p, TouchPhase phase) {
        Touch t;
        t.position = p;
        t.phase = phase;
        return t;
    }
    std::unique_ptr<Engine> engine;
    GameObject* cam = nullptr;
    camermovement* mover = nullptr;
};

TEST_F(DragCameraTest, ADragPushesTheCameraTheOtherWayAndTheOffsetDecaysWhenHeldStill) {
    ASSERT_EQ(mover->cameraTransform.get(), cam);
    ASSERT_EQ(mover->lastTouchPositions.size(), 2u);
    frame({touch({500, 250}, TouchPhase::Began)});
    EXPECT_EQ(camermovement::deltaTouchPosition, Vector3());
    frame({touch({550, 250}, TouchPhase::Moved)}); // one world unit to the right
    EXPECT_NEAR(mover->currentDeltaTouchPosition.x, -10.0f, 1e-3f);
    // delta moves toward the raw offset by dt x moveSpeed.
    EXPECT_NEAR(camermovement::deltaTouchPosition.x, -10.0f * kDt * 2, 1e-4f);
    float x = cam->position().x;
    EXPECT_NEAR(x, -10.0f * kDt * 2, 1e-4f);
    // Held still: the raw offset is zero and the smoothed one decays by dt x moveSpeed a frame.
    float before = camermovement::deltaTouchPosition.x;
    for (int i = 0; i < 3; ++i) {
        frame({touch({550, 250}, TouchPhase::Stationary)});
        EXPECT_EQ(mover->currentDeltaTouchPosition, Vector3());
        EXPECT_NEAR(camermovement::deltaTouchPosition.x, before * (1 - kDt * 2), 1e-5f);
        EXPECT_LT(cam->position().x, x) << "still drifting, ever less";
        x = cam->position().x;
        before = camermovement::deltaTouchPosition.x;
    }
    // Finger up: it decays by dt a frame.
    frame({});
    EXPECT_NEAR(camermovement::deltaTouchPosition.x, before * (1 - kDt), 1e-5f);
    for (int i = 0; i < 600; ++i) frame({});
    EXPECT_NEAR(camermovement::deltaTouchPosition.x, 0.0f, 1e-3f);
}

TEST_F(DragCameraTest, TheDepthLimitAppliesBeforeTheOffsetSoOneFramesOffsetPassesIt) {
    cam->position({0, 2, 10}); // at the upper limit
    camermovement::deltaTouchPosition = {0, 3, 1.5f};
    mover->isCanReact = false; // no touch handling: the offset is applied as it is
    frame({});
    EXPECT_NEAR(cam->position().z, 11.5f, 1e-4f) << "past the limit by one frame's offset";
    EXPECT_FLOAT_EQ(cam->position().y, 2.0f) << "the vertical offset is dropped";
    EXPECT_FLOAT_EQ(camermovement::deltaTouchPosition.y, 0.0f);
    frame({});
    EXPECT_NEAR(cam->position().z, 11.5f, 1e-4f) << "limited to 10 again, plus the offset";
    camermovement::deltaTouchPosition = {0, 0, -20};
    frame({});
    EXPECT_NEAR(cam->position().z, -10.0f, 1e-4f);
    frame({});
    EXPECT_NEAR(cam->position().z, -20.0f, 1e-4f) << "limited to 0 first";
}

TEST_F(DragCameraTest, TwoFingersAreNoDrag) {
    frame({touch({500, 250}, TouchPhase::Began)});
    Touch a = touch({600, 250}, TouchPhase::Moved), b = touch({100, 100}, TouchPhase::Moved);
    b.fingerId = 1;
    frame({a, b});
    EXPECT_EQ(mover->currentDeltaTouchPosition, Vector3());
    EXPECT_EQ(camermovement::deltaTouchPosition, Vector3());
}

} // namespace
} // namespace Tolvane::Testing
