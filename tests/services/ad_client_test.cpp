// Our local advertising client: loading, readiness from the fill settings, showing
// with its results, banners, and mistakes in use or in settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/ads/Advertisement.h"
#include "platform/engine/Core.h"
#include "platform/store/StoredSettings.h"

namespace Tolvane::Testing {
namespace {

using namespace Tolvane::Platform;
using namespace Tolvane::Platform::Ads;

// The tests drive the advertising client through its static calls and read back what it reported.
// Recorder turns each listener callback into one line of text, so a test can check order and
// content together. The fixture builds an engine, then registers the recorder; load and show times
// pass as a test runs frames through seconds(). Stored settings steer the outcome: the fill
// setting decides readiness, while the show time and the result setting decide when and how an
// advert ends.
struct Recorder : AdsListener {
    std::vector<std::string> calls;
    void onAdsReady(const std::string& p) override { calls.push_back("ready " + p); }
    void onAdsDidError(const std::string& m) override { calls.push_back("error " + m); }
    void onAdsDidStart(const std::string& p) override { calls.push_back("start " + p); }
    void onAdsDidFinish(const std::string& p, ShowResult r) override {
        calls.push_back("finish " + p + " " + std::string(showResultName(r)));
    }
};

class AdClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<Engine>();
        Advertisement::addListener(&recorder);
    }
    // The client holds a plain pointer to the recorder and is reached through static calls, so the
    // recorder is taken off before the fixture that contains it is destroyed.
    void TearDown() override {
        Advertisement::removeListener(&recorder);
        engine.reset();
    }
    // Adding 0.5 rounds to the nearest frame, so a product just under a whole number does not lose
    // one: 0.3 s gives 18.5, cut to 18 frames.
    void seconds(float s) { engine->runFrames(static_cast<int>(s * 60.0f + 0.5f), 1.0f / 60.0f); }
    Recorder recorder;
    std::unique_ptr<Engine> engine;
};

TEST_F(AdClientTest, NothingWorksBeforeInitialisation) {
    Advertisement::load("video");
    Advertisement::show("video");
    EXPECT_FALSE(Advertisement::isReady("video"));
    // A show that cannot run still ends with a finish of Failed, so a listener waiting for a
    // result gets one.
    ASSERT_EQ(recorder.calls.size(), 3u);
    EXPECT_EQ(recorder.calls[0], "error load of \"video\" before initialisation");
    EXPECT_EQ(recorder.calls[2], "finish video Failed");
}

TEST_F(AdClientTest, PlacementsLoadAfterTheLoadTimeAndAreReadyWhileFilled) {
    // Set before initialize, because the load that initialisation starts must end in "no fill" for
    // this placement.
    StoredSettings::setInt(Advertisement::fillKey("rewardedVideo"), 0);
    Advertisement::initialize("1234567", true);
    EXPECT_TRUE(Advertisement::testMode());
    Advertisement::load("video");
    Advertisement::load("nowhere");
    // An unknown placement is reported inside load itself, before any frame runs; a known one
    // stays silent until its load ends.
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"error unknown placement \"nowhere\""});
    seconds(0.3f);
    EXPECT_FALSE(Advertisement::isReady("video"));
    seconds(0.3f);
    EXPECT_TRUE(Advertisement::isReady("video"));
    EXPECT_TRUE(Advertisement::isReady("bannerPlacement")) << "initialisation loads every placement";
    EXPECT_FALSE(Advertisement::isReady("rewardedVideo"));
    auto has = [&](const std::string& call) {
        return std::find(recorder.calls.begin(), recorder.calls.end(), call) != recorder.calls.end();
    };
    // One unknown placement, two ready and one without fill make four. "video" was loaded by
    // initialize and again by the test, yet it reports ready once.
    EXPECT_EQ(recorder.calls.size(), 4u) << ::testing::PrintToString(recorder.calls);
    EXPECT_TRUE(has("ready video"));
    EXPECT_TRUE(has("ready bannerPlacement"));
    EXPECT_TRUE(has("error no fill for placement \"rewardedVideo\""));
    EXPECT_FALSE(has("ready rewardedVideo"));
    // Readiness follows the fill setting from now on, without a new load.
    StoredSettings::setInt(Advertisement::fillKey("rewardedVideo"), 1);
    EXPECT_TRUE(Advertisement::isReady("rewardedVideo"));
    // Fill also works in the other direction: a placement that has loaded stops being ready.
    StoredSettings::setInt(Advertisement::fillKey("video"), 0);
    EXPECT_FALSE(Advertisement::isReady("video"));
}

TEST_F(AdClientTest, AnAdvertStartsAtTheEndOfTheFrameAndEndsWithItsResult) {
    StoredSettings::setFloat(Advertisement::kShowSecondsKey, 1.0f);
    StoredSettings::setString(Advertisement::resultKey("rewardedVideo"), "Skipped");
    Advertisement::setCreatives({"Rally Dunes", "Truck Pass"});
    Advertisement::initialize("1234567", false);
    seconds(0.6f);
    // Drops the calls from initialisation, so the empty check below speaks for the show alone.
    recorder.calls.clear();
    Advertisement::show("rewardedVideo");
    // The showing state and the creative change inside show, while the start callback waits for a
    // frame to run.
    EXPECT_TRUE(Advertisement::isShowing());
    EXPECT_EQ(Advertisement::showingCreative(), "Rally Dunes");
    EXPECT_FALSE(Advertisement::isReady("rewardedVideo"));
    EXPECT_TRUE(recorder.calls.empty());
    Advertisement::show("video");
    // The refused request ends with the error and gets no finish, and the first advert stays on
    // screen.
    EXPECT_EQ(recorder.calls.back(), "error \"video\" asked to show while \"rewardedVideo\" is on screen");
    seconds(0.5f);
    EXPECT_EQ(recorder.calls.back(), "start rewardedVideo");
    // Brings the total to 1.1 s, past the show time of 1 s; the check at 0.5 s fell inside it.
    seconds(0.6f);
    EXPECT_EQ(recorder.calls.back(), "finish rewardedVideo Skipped");
    EXPECT_FALSE(Advertisement::isShowing());
    EXPECT_FALSE(Advertisement::isReady("rewardedVideo")) << "the next advert is loading";
    // No load is called here: the end of an advert starts the next load of its placement.
    seconds(0.6f);
    EXPECT_TRUE(Advertisement::isReady("rewardedVideo"));
    EXPECT_EQ(recorder.calls.back(), "ready rewardedVideo");

    // Closed by the player before its end, in the frame it started: start, then finish.
    recorder.calls.clear();
    Advertisement::show("video");
    // Creatives are taken in turn, and the refused show above did not use one up.
    EXPECT_EQ(Advertisement::showingCreative(), "Truck Pass");
    EXPECT_TRUE(Advertisement::close(ShowResult::Finished));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"start video", "finish video Finished"}));
    // Nothing is on screen any more, so close returns false.
    EXPECT_FALSE(Advertisement::close());
}

TEST_F(AdClientTest, ABadResultSettingEndsAsFinishedWithAWarning) {
    StoredSettings::setFloat(Advertisement::kShowSecondsKey, 0.0f); // only ends when closed
    StoredSettings::setString(Advertisement::resultKey("video"), "Maybe");
    Advertisement::initialize("1234567", false);
    seconds(0.6f);
    Advertisement::show("video");
    seconds(10.0f);
    EXPECT_TRUE(Advertisement::isShowing());
    // Capturing starts only here, which shows that the result setting is read when the advert
    // ends.
    LogCapture log;
    EXPECT_TRUE(Advertisement::close());
    EXPECT_EQ(recorder.calls.back(), "finish video Finished");
    EXPECT_TRUE(log.contains("is \"Maybe\", not Finished, Skipped or Failed"));
}

TEST_F(AdClientTest, BannersShowWhenLoadedAndHide) {
    Advertisement::initialize("1234567", false);
    Banner::setPosition(BannerPosition::TopCenter);
    Banner::load("bannerPlacement");
    // No frame has run since the load, so the banner is not there yet; show reports this instead
    // of waiting.
    Banner::show("bannerPlacement");
    EXPECT_FALSE(Banner::isShowing());
    EXPECT_EQ(recorder.calls.back(), "error banner \"bannerPlacement\" is not loaded");
    seconds(0.6f);
    EXPECT_TRUE(Banner::isLoaded());
    Banner::show("bannerPlacement");
    EXPECT_TRUE(Banner::isShowing());
    EXPECT_EQ(Banner::position(), BannerPosition::TopCenter);
    Banner::hide();
    EXPECT_FALSE(Banner::isShowing());
    EXPECT_TRUE(Banner::isLoaded());
    // With true the banner is unloaded as well, whereas the plain hide keeps it ready for another
    // show.
    Banner::hide(true);
    EXPECT_FALSE(Banner::isLoaded());
}

TEST_F(AdClientTest, AListenerRemovedByAnotherIsNotCalledAfterwards) {
    struct Remover : AdsListener {
        AdsListener* victim = nullptr;
        void onAdsReady(const std::string&) override {}
        void onAdsDidError(const std::string&) override { Advertisement::removeListener(victim); }
        void onAdsDidStart(const std::string&) override {}
        void onAdsDidFinish(const std::string&, ShowResult) override {}
    } remover;
    // SetUp registered the recorder first. Adding it again behind the remover makes the remover
    // run first, so the recorder is removed while the same error is still being handed out.
    Advertisement::removeListener(&recorder);
    Advertisement::addListener(&remover);
    Advertisement::addListener(&recorder);
    remover.victim = &recorder;
    Advertisement::reportError("gone");
    EXPECT_TRUE(recorder.calls.empty());
    // The remover is a local object and must leave the listener list before it goes out of scope.
    Advertisement::removeListener(&remover);
}

} // namespace
} // namespace Tolvane::Testing
