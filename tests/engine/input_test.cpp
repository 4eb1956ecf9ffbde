/*
 * Feeds key, mouse and gamepad events into the shared Input state and checks what the queries
 * report once beginFrame has turned them into per-frame values. A case sends events, calls
 * beginFrame with the frame's length in seconds, then reads. Held axes are the exception: they
 * show at once, without a new frame.
 */
#include <gtest/gtest.h>

#include "platform/input/Input.h"

namespace Tolvane::Platform {
namespace {

// Input is process-wide: start each case from released keys and settled axes.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 1; i < static_cast<int>(KeyCode::Count); ++i) Input::keyEvent(static_cast<KeyCode>(i), false);
        Input::releaseAll();
        // Several long frames let the key-up edges of the releases pass and the ramped axes come
        // to rest, so nothing from an earlier case shows in the next.
        for (int i = 0; i < 3; ++i) Input::beginFrame(1.0f);
    }
};

TEST_F(InputTest, KeysBecomeAxesThatRampAndSnapBack) {
    Input::keyEvent(KeyCode::UpArrow, true);
    Input::beginFrame(0.1f);
    EXPECT_FLOAT_EQ(Input::getAxisRaw("Vertical"), 1.0f);
    // The ramp runs at 3 units per second: 0.1 s gives 0.3. The 0.5 s frame below would add 1.5,
    // but the value stops at 1.
    EXPECT_NEAR(Input::getAxis("Vertical"), 0.3f, 1e-5) << "keyboard axes ramp up";
    EXPECT_TRUE(Input::getKeyDown(KeyCode::UpArrow));
    Input::beginFrame(0.5f);
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 1.0f);
    EXPECT_FALSE(Input::getKeyDown(KeyCode::UpArrow));
    Input::keyEvent(KeyCode::UpArrow, false);
    Input::keyEvent(KeyCode::S, true);
    Input::beginFrame(0.1f);
    EXPECT_TRUE(Input::getKeyUp(KeyCode::UpArrow));
    // Reversing drops the value from 1 to 0 first and then ramps for 0.1 s to -0.3; without the
    // snap it would read 0.7.
    EXPECT_NEAR(Input::getAxis("Vertical"), -0.3f, 1e-5) << "reversing snaps through zero";
    Input::keyEvent(KeyCode::S, false);
    Input::keyEvent(KeyCode::A, true);
    Input::beginFrame(1.0f);
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), -1.0f);
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 0.0f);
}

TEST_F(InputTest, TapBetweenFramesIsSeenForOneFrame) {
    Input::keyEvent(KeyCode::Space, true);
    // Press and release both arrive before the frame, so the release has to be held back one frame
    // or the tap would be lost.
    Input::keyEvent(KeyCode::Space, false);
    Input::beginFrame(0.016f);
    EXPECT_TRUE(Input::getKey(KeyCode::Space));
    EXPECT_TRUE(Input::getKeyDown(KeyCode::Space));
    Input::beginFrame(0.016f);
    EXPECT_FALSE(Input::getKey(KeyCode::Space));
    EXPECT_TRUE(Input::getKeyUp(KeyCode::Space));
}

TEST_F(InputTest, HeldAxisOverridesKeysAndSticks) {
    Input::gamepadAxis("Horizontal", 0.4f);
    Input::beginFrame(0.016f);
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0.4f);
    Input::holdAxis("Horizontal", -1.0f);
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), -1.0f);
    Input::clearHeldAxis("Horizontal");
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0.4f);
    // This drops the stick's 0.4 as well, not only keys; otherwise the axis would still read 0.4
    // after the next frame.
    Input::releaseAll();
    Input::beginFrame(0.016f);
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0.0f);
}

TEST_F(InputTest, MouseMotionGivesMouseAxes) {
    Input::mouseMoved({100, 100});
    Input::beginFrame(0.016f);
    Input::mouseMoved({120, 90});
    Input::mouseButtonEvent(0, true);
    Input::beginFrame(0.016f);
    // The move since the previous frame is (+20, -10), scaled by 0.1. The first move and frame
    // only set the starting point.
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 2.0f);
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse Y"), -1.0f);
    EXPECT_TRUE(Input::getMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition().x, 120);
}

TEST_F(InputTest, KeyNamesRoundTrip) {
    for (int i = 1; i < static_cast<int>(KeyCode::Count); ++i) {
        auto k = static_cast<KeyCode>(i);
        EXPECT_EQ(keyFromName(keyName(k)), k);
    }
    EXPECT_EQ(keyFromName("Warp"), KeyCode::None);
}

} // namespace
} // namespace Tolvane::Platform
