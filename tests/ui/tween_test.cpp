/*
 * Drives tweens with fixed frame steps and compares the animated values with hand-worked numbers.
 * Each test starts its tweens through static calls of Tween or works on the ease curves directly,
 * advances time with frames() from UiTest, then reads the object, the handle or a flag set by the
 * completion callback. No time passes between calls to frames(), so the step counts are part of
 * the expectations. The callbacks capture locals by reference, so the frames that may fire them
 * run inside the test body.
 */
#include <cmath>

#include "platform/tween/Tween.h"
#include "ui_fixture.h"

namespace Tolvane::Testing {
namespace {

class TweenTest : public UiTest {};

// A power of two, so eight steps add up to exactly 1.0 and a one-second tween ends on the eighth
// frame, not the ninth.
constexpr float kStep = 0.125f; // an eighth of a second: the sums stay exact

TEST_F(TweenTest, MoveReachesTheTargetAtItsDurationAndCompletesOnce) {
    GameObject* o = GameObject::create("Box");
    o->position({0, 0, 0});
    int completed = 0;
    Tween::move(o, {10, 0, 0}, 1.0f).onComplete([&] { ++completed; });
    frames(4, kStep);
    EXPECT_NEAR(o->position().x, 5.0f, 1e-3f);
    EXPECT_TRUE(Tween::isTweening(o));
    EXPECT_EQ(completed, 0);
    frames(4, kStep);
    EXPECT_NEAR(o->position().x, 10.0f, 1e-4f);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(Tween::isTweening(o));
    // Runs on past the end, where a tween that had not been retired would call back again.
    frames(5, kStep);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(Tween::runningCount(), 0u);
}

TEST_F(TweenTest, CancelStopsWhereItIsWithoutTheCompletion) {
    GameObject* o = GameObject::create("Box");
    bool completed = false;
    TweenHandle h = Tween::scale(o, {3, 3, 3}, 1.0f).onComplete([&] { completed = true; });
    frames(4, kStep);
    ASSERT_TRUE(h.active());
    float mid = o->localScale().x;
    EXPECT_NEAR(mid, 2.0f, 1e-3f);
    h.cancel();
    EXPECT_FALSE(h.active());
    // 1.25 s, longer than the whole duration: a tween still running would reach 3.
    frames(10, kStep);
    EXPECT_FLOAT_EQ(o->localScale().x, mid);
    EXPECT_FALSE(completed);
    h.cancel(); // harmless twice, and on an empty handle
    TweenHandle().cancel();
}

TEST_F(TweenTest, CancelAllStopsEveryTweenOfTheObjectAndItsWidgets) {
    GameObject* canvas = makeCanvas();
    GameObject* box = makeImage(canvas, "Box", {0, 0}, {10, 10});
    GameObject* other = makeImage(canvas, "Other", {0, 0}, {10, 10});
    int completions = 0;
    Tween::color(box->getComponent<Image>(), Color::clear(), 1.0f).onComplete([&] { ++completions; });
    Tween::anchoredPosition(box->getComponent<RectTransform>(), {50, 0}, 1.0f).onComplete([&] { ++completions; });
    Tween::moveLocal(other, {0, 80, 0}, 1.0f).onComplete([&] { ++completions; });
    frames(2, kStep);
    // The colour tween targets an Image and the position tween a RectTransform, yet cancelling by
    // their GameObject has to find both.
    Tween::cancelAll(box);
    EXPECT_FALSE(Tween::isTweening(box));
    EXPECT_TRUE(Tween::isTweening(other));
    frames(10, kStep);
    EXPECT_EQ(completions, 1); // only the other object's tween
    // Left where two steps brought it: 50 * 0.25 = 12.5.
    EXPECT_NEAR(box->getComponent<RectTransform>()->anchoredPosition().x, 12.5f, 1e-3f);
}

TEST_F(TweenTest, GameTimeTweensFreezeAtTimeScaleZeroAndRealTimeTweensRunOn) {
    GameObject* a = GameObject::create("Game");
    GameObject* b = GameObject::create("Real");
    Tween::moveLocal(a, {10, 0, 0}, 1.0f);
    Tween::moveLocal(b, {10, 0, 0}, 1.0f).realTime();
    Time::timeScale(0);
    frames(4, kStep);
    EXPECT_FLOAT_EQ(a->localPosition().x, 0.0f);
    EXPECT_NEAR(b->localPosition().x, 5.0f, 1e-3f);
    // The scale is set through a static call and UiTest::SetUp does not set it, so it is put back
    // here.
    Time::timeScale(1);
}

TEST_F(TweenTest, ATweenOfADestroyedObjectEndsSilently) {
    GameObject* o = GameObject::create("Doomed");
    bool completed = false;
    TweenHandle h = Tween::moveLocal(o, {1, 1, 1}, 0.5f).onComplete([&] { completed = true; });
    frames(1, kStep);
    GameObject::destroy(o);
    // Inactive at once, before another frame has run.
    EXPECT_FALSE(h.active());
    frames(10, kStep);
    EXPECT_FALSE(completed);
    EXPECT_EQ(Tween::runningCount(), 0u);
    EXPECT_FALSE(Tween::move(nullptr, {}, 1).active());
}

TEST_F(TweenTest, DelayHoldsTheStartAndTheStartValueIsTakenWhenItBegins) {
    GameObject* o = GameObject::create("Box");
    Tween::moveLocal(o, {10, 0, 0}, 1.0f).delay(0.5f);
    frames(2, kStep); // 0.25 s: still waiting, and moved by someone else meanwhile
    o->localPosition({4, 0, 0});
    frames(2, kStep); // 0.5 s: begins from 4
    EXPECT_FLOAT_EQ(o->localPosition().x, 4.0f);
    frames(4, kStep);
    // Halfway from 4 to 10; a start value of 0 taken at creation would give 5 here.
    EXPECT_NEAR(o->localPosition().x, 7.0f, 1e-3f);
    frames(4, kStep);
    EXPECT_NEAR(o->localPosition().x, 10.0f, 1e-4f);
}

TEST_F(TweenTest, ValueTweensEaseAndSnapToWholeUnits) {
    std::vector<float> seen;
    Tween::value(0, 10, 1.0f, [&](float v) { seen.push_back(v); }).ease(Ease::InQuad).snapping();
    frames(8, kStep);
    // One call per frame and none at creation.
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_FLOAT_EQ(seen[3], 3.0f); // 10 * 0.5^2 = 2.5, rounded
    EXPECT_FLOAT_EQ(seen[7], 10.0f);
    for (float v : seen) EXPECT_EQ(v, std::round(v));
}

TEST_F(TweenTest, EveryEaseStartsAtZeroAndEndsAtOne) {
    for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InCubic, Ease::OutCubic, Ease::InOutCubic,
                   Ease::InSine, Ease::OutSine, Ease::InOutSine, Ease::OutBack, Ease::OutBounce}) {
        SCOPED_TRACE(static_cast<int>(e));
        EXPECT_NEAR(applyEase(e, 0), 0.0f, 1e-5f);
        EXPECT_NEAR(applyEase(e, 1), 1.0f, 1e-5f);
    }
    EXPECT_LT(applyEase(Ease::InQuad, 0.5f), 0.5f);
    EXPECT_GT(applyEase(Ease::OutQuad, 0.5f), 0.5f);
    EXPECT_GT(applyEase(Ease::OutBack, 0.8f), 1.0f); // overshoots
}

TEST_F(TweenTest, ACompletionMayStartTheNextTween) {
    GameObject* canvas = makeCanvas();
    GameObject* box = makeImage(canvas, "Box", {0, 0}, {10, 10});
    RectTransform* r = box->getComponent<RectTransform>();
    bool back = false;
    Tween::anchoredPositionX(r, 20, 0.25f).onComplete([&] {
        Tween::anchoredPositionX(r, 0, 0.5f).onComplete([&] { back = true; });
    });
    frames(2, kStep);
    // The second tween starts inside the frame that ends the first but does not advance in it: one
    // step of its 0.5 s would already have brought x down to 15.
    EXPECT_NEAR(r->anchoredPosition().x, 20.0f, 1e-3f);
    frames(4, kStep);
    EXPECT_TRUE(back);
    EXPECT_NEAR(r->anchoredPosition().x, 0.0f, 1e-3f);
}

} // namespace
} // namespace Tolvane::Testing
