// The advertising client's adverts drawn over the game: a full-screen advert takes
// the touches and ends through its close or skip button; the banner sits at its
// position.

#include <array>

#include "frontend/window_fixture.h"
#include "platform/ads/Advertisement.h"
#include "platform/frontend/UiLayer.h"
#include "platform/ui/Selectable.h"

namespace Tolvane::Testing {

namespace {

// Keeps the finish events in order as pairs of placement and result. The tests check the size too,
// which catches an advert that reports its end twice.
struct Listener final : Ads::AdsListener {
    std::vector<std::pair<std::string, Ads::ShowResult>> finished;
    void onAdsReady(const std::string&) override {}
    void onAdsDidError(const std::string&) override {}
    void onAdsDidStart(const std::string&) override {}
    void onAdsDidFinish(const std::string& placement, Ads::ShowResult result) override { finished.emplace_back(placement, result); }
};

} // namespace

// Puts a click-counting game button under the adverts, so a touch that gets through an advert
// raises gameClicks.
class AdvertsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Stored before initialize and before any load, so adverts become ready within the few
        // frames the tests wait.
        StoredSettings::setFloat(Ads::Advertisement::kLoadSecondsKey, 0);
        Ads::Advertisement::addListener(&listener);
        Ads::Advertisement::initialize("tolvane-test", true);
        // A game button under the whole screen, to see whether touches get through.
        GameObject* ui = canvas();
        GameObject* b = widget(ui, "Under", 0, 0, 800, 600);
        // Green of 0.6 is about 153 of 255. The pixel checks below rely on it: well under that
        // means dimmed or covered, over 120 means the game is visible.
        b->addComponent<Image>()->color({0.2f, 0.6f, 0.2f, 1});
        gameClickSubscription = b->addComponent<Button>()->onClick.add([this] { ++gameClicks; });
        frame();
    }
    void TearDown() override {
        // The client was given a pointer to a member of this fixture, so it must be removed before
        // the fixture is destroyed.
        Ads::Advertisement::removeListener(&listener);
        WindowTest::TearDown();
    }
    // Waits up to 20 frames for the advert, then shows it. A failed ASSERT here leaves this helper
    // but not the calling test, which goes on.
    void showWhenReady(const std::string& placement) {
        Ads::Advertisement::load(placement);
        for (int i = 0; i < 20 && !Ads::Advertisement::isReady(placement); ++i) frame();
        ASSERT_TRUE(Ads::Advertisement::isReady(placement));
        Ads::Advertisement::show(placement);
        frames(2);
        ASSERT_TRUE(Ads::Advertisement::isShowing());
    }
    // Returns a pointer into the layer's list of buttons, or null when no label matches. Callers
    // look it up again before a click instead of keeping it over frames.
    const UiLayer::Button* button(const std::string& label) {
        for (const auto& b : front->ui()->advertButtons())
            if (b.label == label) return &b;
        return nullptr;
    }
    void clickButton(const UiLayer::Button& b) {
        // Clicks the centre: a button at x 700 that is 80 wide is clicked at x 740.
        click(b.x + b.w / 2, b.y + b.h / 2);
        frames(2);
    }

    Listener listener;
    int gameClicks = 0;
    Subscription gameClickSubscription;
};

TEST_F(AdvertsTest, AnInterstitialCoversTheGameUntilClosed) {
    StoredSettings::setFloat(Ads::Advertisement::kShowSecondsKey, 0); // until closed
    showWhenReady("video");
    ASSERT_TRUE(front->ui()->advertOnScreen());
    ASSERT_NE(button("Close"), nullptr);
    EXPECT_EQ(button("Skip"), nullptr);
    // The game is dimmed behind it.
    auto corner = pixel(5, 595);
    // Reads the green channel, which would be about 153 if the game button were not dimmed.
    EXPECT_LT(corner[1], 40) << corner[0] << "," << corner[1] << "," << corner[2];

    // Touches beside the button go nowhere: not to the game, not closing the advert.
    click(5, 595);
    frames(2);
    EXPECT_TRUE(Ads::Advertisement::isShowing());
    EXPECT_EQ(gameClicks, 0);

    clickButton(*button("Close"));
    EXPECT_FALSE(Ads::Advertisement::isShowing());
    ASSERT_EQ(listener.finished.size(), 1u);
    EXPECT_EQ(listener.finished[0].first, "video");
    // Closing counts as a complete showing; the Skip button in the next test gives Skipped
    // instead.
    EXPECT_EQ(listener.finished[0].second, Ads::ShowResult::Finished);
    EXPECT_EQ(gameClicks, 0);
    // The client has already stopped showing, but the layer is checked after one more frame.
    frame();
    EXPECT_FALSE(front->ui()->advertOnScreen());
    // Afterwards the game's widgets get touches again.
    click(400, 300);
    frames(2);
    // Exactly one: the click just made counts, and none of the earlier touches arrives late.
    EXPECT_EQ(gameClicks, 1);
}

TEST_F(AdvertsTest, ARewardedAdvertCanBeSkippedBeforeItsEnd) {
    // Long enough that the advert is still running when Skip is clicked.
    StoredSettings::setFloat(Ads::Advertisement::kShowSecondsKey, 60);
    showWhenReady("rewardedVideo");
    ASSERT_NE(button("Skip"), nullptr);
    EXPECT_EQ(button("Close"), nullptr); // the reward needs the whole advert
    clickButton(*button("Skip"));
    ASSERT_EQ(listener.finished.size(), 1u);
    EXPECT_EQ(listener.finished[0].first, "rewardedVideo");
    EXPECT_EQ(listener.finished[0].second, Ads::ShowResult::Skipped);
    EXPECT_EQ(gameClicks, 0);
}

// The press begins on the game button and the release comes while the advert is up. The button
// must not treat the two as a click.
TEST_F(AdvertsTest, AFingerHeldWhenAnAdvertOpensDoesNotClickTheGame) {
    StoredSettings::setFloat(Ads::Advertisement::kShowSecondsKey, 0);
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 3;
    // SDL gives finger positions as fractions of the window, so 0.5 and 0.5 is the middle, over
    // the game button.
    f.tfinger.x = 0.5f;
    f.tfinger.y = 0.5f;
    push(f);
    // Lets the game take the press before the advert opens; otherwise both could fall in the same
    // frame.
    frame();
    showWhenReady("video");
    // The same event is reused, so finger id and position match the press.
    f.type = SDL_FINGERUP;
    push(f);
    frames(2);
    clickButton(*button("Close"));
    EXPECT_EQ(gameClicks, 0);
    // The one finish comes from the Close click, so lifting the finger did not end the advert as
    // well.
    EXPECT_EQ(listener.finished.size(), 1u);
}

TEST_F(AdvertsTest, TheBannerIsDrawnAtItsPosition) {
    struct Case {
        Ads::BannerPosition position;
        bool top;
        float align; // 0 left, 0.5 centre, 1 right
    };
    const Case cases[] = {{Ads::BannerPosition::TopCenter, true, 0.5f},
                          {Ads::BannerPosition::BottomLeft, false, 0},
                          {Ads::BannerPosition::BottomRight, false, 1}};
    Ads::Banner::load("bannerPlacement");
    for (int i = 0; i < 20 && !Ads::Banner::isLoaded(); ++i) frame();
    ASSERT_TRUE(Ads::Banner::isLoaded());
    // The banner is not hidden between cases, so from the second one on this also checks moving a
    // visible banner.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Ads::bannerPositionName(c.position)));
        Ads::Banner::setPosition(c.position);
        Ads::Banner::show("bannerPlacement");
        frame();
        ASSERT_TRUE(front->ui()->bannerOnScreen());
        const auto& r = front->ui()->bannerRect();
        EXPECT_NEAR(r.y, c.top ? 0 : 600 - r.h, 1);
        // The free width is shared out by align: a banner 320 wide leaves 480, giving x 0 at the
        // left, 240 in the centre and 480 at the right.
        EXPECT_NEAR(r.x, (800 - r.w) * c.align, 1);
        // The sample point is taken from the banner's own rectangle, so it moves with the position
        // under test.
        auto inside = pixel(static_cast<int>(r.x + r.w * 0.3f), static_cast<int>(r.y + r.h - 4));
        EXPECT_LT(inside[0], 60); // the banner's dark blue, not the green game behind
        EXPECT_LT(inside[1], 60);
    }
    Ads::Banner::hide();
    frame();
    EXPECT_FALSE(front->ui()->bannerOnScreen());
    auto below = pixel(400, 590);
    EXPECT_GT(below[1], 120); // the game again
}

} // namespace Tolvane::Testing
