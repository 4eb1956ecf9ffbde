// A screen point in a widget's own rectangle, and the cursor lock of the engine's input.

#include <cmath>

#include "platform/ui/RectUtility.h"
#include "tests/kits/kits_fixture.h"

namespace Tolvane::Testing {
namespace {

// Checks the conversion of a screen point into a widget's own coordinates, and the cursor lock and
// visibility held by Input. The conversion measures from the pivot, undoes canvas scale and
// rotation, and reports failure when the widget has no area facing the screen. The widget tests
// build a canvas and run a frame before they convert. The cursor test works on class-wide state,
// so it has to end with the cursor unlocked and visible.
TEST_F(KitsTest, AScreenPointLandsInTheWidgetsOwnSpaceFromItsPivot) {
    struct Case {
        const char* what;
        Vector2 pivot;
        // Pixels per canvas unit: at scale 2, an offset of (30, 20) pixels is (15, 10) units.
        float canvasScale;
        // Degrees, counter-clockwise. After 90 the widget's own x axis points up the screen, so 30
        // pixels up becomes (30, 0).
        float rotationZ;
        Vector2 screen; // from the widget's pivot on screen, pixels
        Vector2 local;
    } cases[] = {
        {"centre pivot, the pivot itself", {0.5f, 0.5f}, 1, 0, {0, 0}, {0, 0}},
        {"centre pivot, up right", {0.5f, 0.5f}, 1, 0, {30, 20}, {30, 20}},
        {"a scaled canvas counts canvas units", {0.5f, 0.5f}, 2, 0, {30, 20}, {15, 10}},
        {"a widget turned a quarter left", {0.5f, 0.5f}, 1, 90, {0, 30}, {30, 0}},
        {"bottom-right pivot, the far corner", {1, 0}, 1, 0, {-200, 100}, {-200, 100}},
        {"bottom-right pivot, outside below", {1, 0}, 1, 0, {10, -10}, {10, -10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* canvas = makeCanvas();
        if (c.canvasScale != 1) canvas->addComponent<CanvasScaler>()->scaleFactor = c.canvasScale;
        GameObject* w = makeImage(canvas, "Widget", {-100, 50}, {200, 100});
        auto* rt = w->getComponent<RectTransform>();
        rt->pivot(c.pivot);
        w->localRotation(Quaternion::euler(0, 0, c.rotationZ));
        frames(1);
        // Taken from the widget after the frame, so the cases hold wherever the pivot change
        // leaves it on screen.
        const Vector3 pivotOnScreen = w->position();
        // A value that no case expects, so a call that returned true without writing the point
        // would fail.
        Vector2 local{-999, -999};
        // True does not mean that the point is inside: the "outside below" case converts too.
        ASSERT_TRUE(RectTransformUtility::screenPointToLocalPointInRectangle(
            *rt, {pivotOnScreen.x + c.screen.x, pivotOnScreen.y + c.screen.y}, local));
        EXPECT_NEAR(local.x, c.local.x, 1e-3f);
        EXPECT_NEAR(local.y, c.local.y, 1e-3f);
        GameObject::destroy(canvas);
        frames(1);
    }
}

TEST_F(KitsTest, TheTwoStickFormulaMapsABottomRightPivotedBackgroundOntoMinusOneToOne) {
    GameObject* canvas = makeCanvas();
    GameObject* bg = makeImage(canvas, "Background", {300, -100}, {160, 120});
    auto* rt = bg->getComponent<RectTransform>();
    rt->pivot({1, 0});
    frames(1);
    const Rect screen = rt->screenRect();
    struct Case {
        Vector2 screen;
        Vector2 stick;
    } cases[] = {
        {{screen.x, screen.y}, {-1, -1}},
        {{screen.x + screen.width, screen.y + screen.height}, {1, 1}},
        {{screen.x + screen.width / 2, screen.y + screen.height / 2}, {0, 0}},
        {{screen.x + screen.width / 4, screen.y + screen.height}, {-0.5f, 1}},
    };
    for (const Case& c : cases) {
        Vector2 local;
        ASSERT_TRUE(RectTransformUtility::screenPointToLocalPointInRectangle(*rt, c.screen, local));
        // With the pivot at the bottom right, local x runs from -width to 0 and y from 0 to
        // height. So u lies in -1..0 and v in 0..1, which is why one axis adds 1 and the other
        // subtracts 1. A quarter of the way across, u is -0.75 and the stick reads -0.5.
        const float u = local.x / rt->rect().width, v = local.y / rt->rect().height;
        EXPECT_NEAR(u * 2 + 1, c.stick.x, 1e-4f);
        EXPECT_NEAR(v * 2 - 1, c.stick.y, 1e-4f);
    }
}

TEST_F(KitsTest, AWidgetEdgeOnOrScaledToNothingHasNoPointUnderTheFinger) {
    GameObject* canvas = makeCanvas();
    GameObject* w = makeImage(canvas, "Widget", {0, 0}, {200, 100});
    auto* rt = w->getComponent<RectTransform>();
    frames(1);
    Vector2 local{7, 7};
    // Turned 90 degrees about y, the widget is a line on screen, and one pixel would match
    // endlessly many local x values.
    w->localRotation(Quaternion::euler(0, 90, 0));
    EXPECT_FALSE(RectTransformUtility::screenPointToLocalPointInRectangle(*rt, at(10, 10), local));
    EXPECT_EQ(local, Vector2(7, 7)) << "a failed conversion leaves the point alone";
    // At 60 degrees the width shrinks by cos 60 = 0.5, so 50 pixels on screen are 100 units on the
    // widget. The turn is about y, so y stays 10.
    w->localRotation(Quaternion::euler(0, 60, 0));
    ASSERT_TRUE(RectTransformUtility::screenPointToLocalPointInRectangle(*rt, at(50, 10), local));
    EXPECT_NEAR(local.x, 100, 1e-2f) << "a widget turned away is foreshortened";
    EXPECT_NEAR(local.y, 10, 1e-3f);
    w->localRotation(Quaternion::identity());
    // A zero x scale cannot be undone either, even though the widget faces the screen.
    w->localScale({0, 1, 1});
    EXPECT_FALSE(RectTransformUtility::screenPointToLocalPointInRectangle(*rt, at(10, 10), local));
}

TEST_F(KitsTest, TheCursorLockHidesThePointerAndLockedMotionStillTurnsTheMouseAxes) {
    EXPECT_EQ(Input::cursorLockState(), CursorLockMode::None);
    EXPECT_TRUE(Input::cursorVisible());
    // Moves the pointer to a known place, and the frame after it uses up that motion, so the axes
    // read later hold only the locked motion.
    Input::mouseMoved({400, 300});
    frames(1);
    Input::cursorLockState(CursorLockMode::Locked);
    EXPECT_FALSE(Input::cursorVisible()) << "a locked cursor is hidden";
    // Locked, the front-end feeds relative motion: the axes turn, the pointer stays.
    Input::mouseMotion({20, -10});
    // Motions within a frame add up: 20 + 10 across and -10 down, times 0.1, give 3.0 and -1.0.
    Input::mouseMotion({10, 0});
    frames(1);
    EXPECT_NEAR(Input::getAxis("Mouse X"), 3.0f, 1e-5f);
    EXPECT_NEAR(Input::getAxis("Mouse Y"), -1.0f, 1e-5f);
    EXPECT_EQ(Input::mousePosition(), Vector3(400, 300, 0));
    frames(1);
    EXPECT_EQ(Input::getAxis("Mouse X"), 0.0f) << "motion counts for one frame";

    Input::cursorLockState(static_cast<CursorLockMode>(7));
    EXPECT_EQ(Input::cursorLockState(), CursorLockMode::Locked) << "an unknown mode is ignored";
    Input::cursorLockState(CursorLockMode::Confined);
    EXPECT_TRUE(Input::cursorVisible());
    // Hidden by hand this time, so leaving the lock must not show the cursor again.
    Input::cursorVisible(false);
    Input::cursorLockState(CursorLockMode::None);
    EXPECT_FALSE(Input::cursorVisible()) << "visibility is its own switch";
    Input::cursorVisible(true);
}

} // namespace
} // namespace Tolvane::Testing
