// The advertising front over our local advertising client: set-up, the interstitial
// and its frequency rule, the rewarded video with each result, and the banner wait.
#include <gtest/gtest.h>

#include <memory>

#include "shared/DateTime.h"
#include "platform/ads/Advertisement.h"
#include "platform/analytics/Analytics.h"
#include "platform/app/Application.h"
#include "platform/engine/Core.h"
#include "platform/store/StoredSettings.h"
#include "services/AdsController.h"
#include "support/test_support.h"

namespace Tolvane::Testing {
namespace {

using namespace Tolvane::Platform;
using Ads::Advertisement;
using Ads::Banner;
using Ads::ShowResult;

// The tests put an AdsController on a game object, call its static entry points and check the
// client's state together with the analytics events sent. eventsSince() returns what was sent
// after a count taken just before the step under test, so earlier events do not disturb the
// comparison; a mark beyond the end, such as 5 in a list of 3, is clamped and gives an empty
// result. Stored fill settings decide which placements are ready, and running frames lets loads,
// adverts and the banner wait move on.
std::vector<std::string> eventsSince(std::size_t mark) {
    auto all = Analytics::sentEvents();
    return {all.begin() + static_cast<long>(std::min(mark, all.size())), all.end()};
}

class AdsTest : public ::testing::Test {
protected:
    // The data path is set first, so whatever asks for it from the engine's start on gets this
    // test's temporary folder.
    void SetUp() override {
        Application::persistentDataPath(dir.path());
        engine = std::make_unique<Engine>();
        Worlds::createEmpty("Menu");
    }
    void TearDown() override { engine.reset(); }
    void frames(int n) { engine->runFrames(n, 1.0f / 60.0f); }
    // Runs frames until the condition holds (at most 10 s); true when it did.
    bool until(const std::function<bool()>& condition) {
        // The frame runs before the check, so at least one frame passes even when the condition
        // already holds.
        for (int i = 0; i < 600; ++i) {
            engine->frame(1.0f / 60.0f);
            if (condition()) return true;
        }
        return false;
    }
    // The controller sets itself up while the component is being added, so callers can read the
    // result without running a frame.
    AdsController* createController(const char* name = "AdsController") {
        return GameObject::create(name)->addComponent<AdsController>();
    }
    // Waits for all three placements. A timeout is recorded as a failure but does not stop the
    // test, and the controller is returned all the same.
    AdsController* readyController() {
        AdsController* ads = createController();
        EXPECT_TRUE(until([] {
            return Advertisement::isReady("video") && Advertisement::isReady("rewardedVideo") &&
                   Advertisement::isReady("bannerPlacement");
        }));
        return ads;
    }
    TempDir dir;
    std::unique_ptr<Engine> engine;
};

TEST_F(AdsTest, TheFirstControllerSetsTheClientUpAndSurvivesLaterCopiesRemoveThemselves) {
    // A fixed date far in the past makes the day count certain to exceed 365 without tying the
    // test to an exact number.
    StoredSettings::setString("first_installation_datetime_string", "2021-01-01 00:00:00");
    Banner::setPosition(Ads::BannerPosition::TopLeft); // not the controller's choice
    LogCapture log;
    AdsController* first = createController();
    EXPECT_EQ(AdsController::instance.get(), first);
    // The flag is already down before any frame runs, so a second controller made right afterwards
    // knows it is a copy.
    EXPECT_FALSE(AdsController::firstObject);
    EXPECT_TRUE(Advertisement::isInitialized());
    EXPECT_EQ(Advertisement::gameId(), "3817254"); // the build settings' identifier
    EXPECT_FALSE(Advertisement::testMode());
    EXPECT_EQ(first->appKey, "9f3c2a7e");
    EXPECT_EQ(Banner::position(), Ads::BannerPosition::BottomCenter);
    EXPECT_GT(AdsController::currentDay, 365);
    EXPECT_TRUE(log.containsExact("days passed:" + std::to_string(AdsController::currentDay)));
    // Living in the persistent world is what lets the controller outlast the world change below.
    EXPECT_EQ(first->gameObject().world(), Worlds::persistent());

    GameObject* copy = GameObject::create("AdsController (2)");
    copy->addComponent<AdsController>();
    // The copy's whole game object goes, not just the component, and this happens during
    // addComponent.
    EXPECT_FALSE(copy->alive());
    EXPECT_EQ(AdsController::instance.get(), first);
    // A world change: the first controller stays, with its set-up.
    ASSERT_FALSE(Worlds::load("ChooseCharacter")->failed());
    frames(2);
    EXPECT_EQ(Worlds::loadedNames(), std::vector<std::string>{"ChooseCharacter"});
    ASSERT_TRUE(AdsController::instance);
    EXPECT_EQ(AdsController::instance.get(), first);
}

TEST_F(AdsTest, DaysPassedCountsWholeDaysSinceTheInstallDate) {
    // This is 77 hours, which must count as 3 days. The 5 extra hours keep the value away from a
    // day boundary, where a clock change of one hour could turn 3 into 2.
    auto threeDaysAgo = LocalClock::now() - std::chrono::hours(24 * 3 + 5);
    StoredSettings::setString("first_installation_datetime_string", formatDateTime(threeDaysAgo));
    LogCapture log;
    createController();
    EXPECT_EQ(AdsController::currentDay, 3);
    EXPECT_TRUE(log.containsExact("days passed:3"));
}

TEST_F(AdsTest, AnInterstitialIsShownOnlyWhenReady) {
    readyController();
    std::size_t mark = Analytics::sentCount();
    AdsController::loadAndShowInterstitial("game_start_free");
    EXPECT_EQ(AdsController::loadCount, 1);
    // Both events are sent inside the call, while the "done" event below needs a frame because it
    // comes with the advert's start.
    EXPECT_EQ(eventsSince(mark), (std::vector<std::string>{"2020_android_vendra_ad_show_try", "2020_android_vendra_ad_show_ready"}));
    EXPECT_TRUE(Advertisement::isShowing());
    EXPECT_EQ(Advertisement::showingPlacement(), "video");
    frames(1);
    EXPECT_EQ(eventsSince(mark).back(), "2020_android_vendra_ad_show_done_video");

    // The interstitial ends: no rewarded event and no rewarded callback.
    int calls = 0;
    // Set by hand to prove that a finish of "video" is not passed on to the callback meant for the
    // rewarded video.
    AdsController::rewardedCallback = [&](ShowResult) { ++calls; };
    mark = Analytics::sentCount();
    ASSERT_TRUE(Advertisement::close(ShowResult::Finished));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(eventsSince(mark).empty());

    // Right after an advert the next one is still loading: not ready.
    StoredSettings::setInt(Advertisement::fillKey("video"), 0);
    mark = Analytics::sentCount();
    // The attempt itself is still counted as an event; only the second event tells that nothing
    // could be shown.
    AdsController::showInterstitial();
    EXPECT_EQ(eventsSince(mark), (std::vector<std::string>{"2020_android_vendra_ad_show_try", "2020_android_vendra_ad_show_not_ready"}));
    EXPECT_FALSE(Advertisement::isShowing());
}

TEST_F(AdsTest, TheFrequencyRuleShowsEveryNthRequest) {
    // No controller is created and no advert has to appear: a request that passes the rule sends
    // events even when nothing is ready, and one held back sends none.
    std::vector<int> shown;
    for (int request = 1; request <= 9; ++request) {
        std::size_t mark = Analytics::sentCount();
        AdsController::loadAndShowInterstitialFrequency(3, "retry_traffic");
        if (!eventsSince(mark).empty()) shown.push_back(request);
    }
    EXPECT_EQ(shown, (std::vector<int>{3, 6, 9}));
    // Only requests that pass the rule are counted here, so nine requests give 3.
    EXPECT_EQ(AdsController::loadCount, 3);
    // The ninth request passed, so the count of held-back requests has just started again from 0.
    EXPECT_EQ(AdsController::interstitialToNotShowCount, 0);
}

TEST_F(AdsTest, TheRewardedCallbackReceivesEachResult) {
    readyController();
    // Short times keep the three rounds brief. They are set after readyController, so they apply
    // to the shows and reloads that follow.
    StoredSettings::setFloat(Advertisement::kShowSecondsKey, 0.5f);
    StoredSettings::setFloat(Advertisement::kLoadSecondsKey, 0.1f);
    for (ShowResult expected : {ShowResult::Finished, ShowResult::Skipped, ShowResult::Failed}) {
        std::string name(Ads::showResultName(expected));
        // Each show uses up the loaded video, so the later rounds have to wait for the reload
        // before they ask again.
        ASSERT_TRUE(until([] { return Advertisement::isReady("rewardedVideo"); })) << name;
        // The video runs to its own end in this test, and this setting then supplies the result.
        StoredSettings::setString(Advertisement::resultKey("rewardedVideo"), name);
        std::vector<ShowResult> results;
        std::size_t mark = Analytics::sentCount();
        AdsController::showRewardedInterstitial([&](ShowResult r) { results.push_back(r); }, "online_opening");
        EXPECT_TRUE(results.empty()) << "the result comes when the video ends";
        ASSERT_TRUE(until([&] { return !results.empty(); })) << name;
        EXPECT_EQ(results, std::vector<ShowResult>{expected});
        // The placement event comes from the second argument, the last one from the result. The
        // two "done" events appear in every round, even for Failed, since they do not depend on
        // how the video ends.
        EXPECT_EQ(eventsSince(mark),
                  (std::vector<std::string>{"2020_android_vendra_ad_placement_online_opening",
                                            "2020_android_vendra_ad_rewarded_try_show", "2020_android_vendra_ad_show_done",
                                            "2020_android_vendra_ad_show_done_rewardedVideo",
                                            "2020_android_vendra_ad_rewarded_" + name}));
    }
}

TEST_F(AdsTest, ARewardedVideoThatIsNotReadyFailsAtOnce) {
    readyController();
    StoredSettings::setInt(Advertisement::fillKey("rewardedVideo"), 0);
    EXPECT_FALSE(AdsController::isRewardedInterstitialReady());
    std::vector<ShowResult> results;
    std::size_t mark = Analytics::sentCount();
    // The callback has run by the time the call returns false, so a caller need not handle the
    // missing video separately.
    EXPECT_FALSE(AdsController::showRewardedAd([&](ShowResult r) { results.push_back(r); }));
    EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Failed});
    EXPECT_EQ(eventsSince(mark), (std::vector<std::string>{"2020_android_vendra_ad_rewarded_try_show",
                                                           "2020_android_vendra_ad_rewarded_not_ready"}));
    EXPECT_FALSE(Advertisement::isShowing());
    // The player closes a video early: Skipped.
    StoredSettings::setInt(Advertisement::fillKey("rewardedVideo"), 1);
    results.clear();
    // Turning fill back on restores readiness at once, so this call succeeds without a new load or
    // a frame in between.
    EXPECT_TRUE(AdsController::showRewardedAd([&](ShowResult r) { results.push_back(r); }));
    frames(1);
    // The result is handed to close directly, and it reaches the callback before close returns.
    ASSERT_TRUE(Advertisement::close(ShowResult::Skipped));
    EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Skipped});
}

TEST_F(AdsTest, AnErrorOfTheClientIsAnEvent) {
    createController();
    std::size_t mark = Analytics::sentCount();
    Advertisement::reportError("network down");
    // The event name is fixed; the message text "network down" is not part of it.
    EXPECT_EQ(eventsSince(mark), std::vector<std::string>{"2020_android_vendra_ad_error"});
}

TEST_F(AdsTest, TheBannerWaitsUntilItsPlacementIsReadyAndOneWaitRunsAtATime) {
    // Set before the controller initialises the client, so the banner placement is not ready at
    // any point until the test turns fill on.
    StoredSettings::setInt(Advertisement::fillKey("bannerPlacement"), 0);
    AdsController* ads = createController();
    frames(60);
    AdsController::showBannerAd();
    AdsController::showBannerAd(); // replaces the first wait
    EXPECT_TRUE(ads->bannerWait.running());
    // Created after both show calls, so the count below covers only the polls made during the 65
    // frames.
    LogCapture log;
    frames(65); // a little over a second: one wait polls twice, two would poll four times
    EXPECT_EQ(log.count("Waiting for banner"), 2u);
    EXPECT_FALSE(Banner::isShowing());
    StoredSettings::setInt(Advertisement::fillKey("bannerPlacement"), 1);
    EXPECT_TRUE(until([] { return Banner::isShowing(); }));
    // The wait ends itself once the banner is shown.
    EXPECT_FALSE(ads->bannerWait.running());

    // Hidden while waiting: the wait stops, nothing shows later.
    AdsController::hideBannerAd();
    EXPECT_FALSE(Banner::isShowing());
    StoredSettings::setInt(Advertisement::fillKey("bannerPlacement"), 0);
    // No frame runs between show and hide, so the wait is dropped before the placement gets its
    // fill back.
    AdsController::showBannerAd();
    AdsController::hideBannerAd();
    EXPECT_FALSE(ads->bannerWait.running());
    StoredSettings::setInt(Advertisement::fillKey("bannerPlacement"), 1);
    // A wait polls twice within 65 frames, so one that had survived would have had time to show
    // the banner here.
    frames(60);
    EXPECT_FALSE(Banner::isShowing());
}

TEST_F(AdsTest, TheBannerWaitStandsStillWhileGameTimeIsStopped) {
    StoredSettings::setInt(Advertisement::fillKey("bannerPlacement"), 0);
    createController();
    AdsController::showBannerAd();
    StoredSettings::setInt(Advertisement::fillKey("bannerPlacement"), 1);
    // Fill is already on, so the stopped clock is what holds the banner back, although two
    // seconds' worth of frames run.
    Time::timeScale(0);
    frames(120);
    EXPECT_FALSE(Banner::isShowing());
    Time::timeScale(1);
    // The wait was paused, not lost: it goes on without another showBannerAd.
    EXPECT_TRUE(until([] { return Banner::isShowing(); }));
}

} // namespace
} // namespace Tolvane::Testing
