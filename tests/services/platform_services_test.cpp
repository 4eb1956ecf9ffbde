// The platform-services bookkeeping, the native bridge and the cross-promotion list.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "platform/app/Application.h"
#include "platform/engine/Core.h"
#include "platform/store/StoredSettings.h"
#include "services/NativeController.h"
#include "services/PlayServiceUtilScript.h"
#include "services/TolvaneData.h"

namespace Tolvane::Testing {
namespace {

using namespace Tolvane::Platform;

// These tests cover three separate parts: the play services object, the native bridge and the list
// of other games. The first two are components, so the fixture supplies an engine and an empty
// world, and the checks ask which copy survives. Without a connection, a play services request
// leaves an action name and its data in the instance's fields; connected() runs that action and
// then clears them. The game list needs no engine and is tested without the fixture.
class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<Engine>();
        Worlds::createEmpty("Menu");
    }
    void TearDown() override { engine.reset(); }
    std::unique_ptr<Engine> engine;
};

TEST_F(ServicesTest, TheFirstPlayServicesObjectStaysAndKeepsTheLastPendingScore) {
    // The score is dropped, not kept for later: the instance created next starts with 0.
    PlayServiceUtilScript::submitScore(10); // no instance yet: nothing
    auto* first = GameObject::create("PlayServiceUtilScript")->addComponent<PlayServiceUtilScript>();
    EXPECT_EQ(PlayServiceUtilScript::instance.get(), first);
    EXPECT_EQ(first->gameObject().world(), Worlds::persistent());
    EXPECT_EQ(first->currentLeaderboardScoreToSubmit, 0);
    EXPECT_EQ(first->LEADERBOARD_NAME, "Traffic Best Score");
    EXPECT_EQ(first->LEADERBOARD_ID, "tolvane_drive_traffic_best");
    GameObject* copy = GameObject::create("PlayServiceUtilScript");
    copy->addComponent<PlayServiceUtilScript>();
    // The copy is removed while its component is being added, before any frame runs.
    EXPECT_FALSE(copy->alive());

    PlayServiceUtilScript::submitScore(120);
    PlayServiceUtilScript::submitScore(90);
    // The last score wins even when it is lower: 90 replaces 120, with no comparison between them.
    EXPECT_EQ(first->currentLeaderboardScoreToSubmit, 90);
    EXPECT_EQ(first->currentLeaderboardNameToSubmitScore, "Traffic Best Score");
    EXPECT_EQ(first->afterConnectActionName, "SubmitScore");
    EXPECT_FALSE(first->isConnected());
}

TEST_F(ServicesTest, ConnectedRunsThePendingActionAndClearsIt) {
    auto* s = GameObject::create("PlayServiceUtilScript")->addComponent<PlayServiceUtilScript>();
    // A pending score of 0 is not submitted; the fields are cleared all the same.
    s->afterConnectActionName = "SubmitScore";
    s->currentLeaderboardNameToSubmitScore = "Traffic Best Score";
    // Called by hand to run the pending action; it does not make isConnected() true.
    s->connected();
    EXPECT_EQ(s->afterConnectActionName, "");
    EXPECT_EQ(s->currentLeaderboardNameToSubmitScore, "");

    PlayServiceUtilScript::reportAchievement("first_win");
    EXPECT_EQ(s->afterConnectActionName, "UnlockAchievement");
    EXPECT_EQ(s->currentAchievementIdToUnlock, "first_win");
    // Running the action goes through the report again, which fills the fields a second time. The
    // clearing therefore has to come after the action, or the achievement would stay pending.
    s->connected(); // still not connected: the achievement is pending again, then cleared
    EXPECT_EQ(s->currentAchievementIdToUnlock, "");
    EXPECT_EQ(s->afterConnectActionName, "");

    // The key is "achievement_reported_" followed by the achievement's id. With 1 stored there,
    // the report leaves nothing pending.
    StoredSettings::setInt("achievement_reported_first_win", 1);
    PlayServiceUtilScript::reportAchievement("first_win");
    EXPECT_EQ(s->afterConnectActionName, "") << "already reported";

    LogCapture log;
    // The action is kept as text and looked up when connected() runs, so a misspelt name shows up
    // only then, as a log line.
    s->connect(std::string("showAchievementsUI"));
    s->connected();
    EXPECT_TRUE(log.contains("achievements screen"));
    s->connect(std::string("danceAround"));
    s->connected();
    EXPECT_TRUE(log.contains("no method named \"danceAround\""));
}

TEST_F(ServicesTest, TheNativeBridgeKeepsItsFirstObject) {
    GameObject* first = GameObject::create("NativeController");
    first->addComponent<NativeController>();
    GameObject* sameFrame = GameObject::create("NativeController (2)");
    sameFrame->addComponent<NativeController>(); // before the first one's first frame: both stay
    // The flag falls during the first frame and not when the component is added, unlike in
    // AdsController. Copies added before that frame all count as first.
    engine->frame(1.0f / 60.0f);
    EXPECT_FALSE(NativeController::firstObject);
    GameObject* later = GameObject::create("NativeController (3)");
    later->addComponent<NativeController>();
    EXPECT_TRUE(first->alive());
    EXPECT_TRUE(sameFrame->alive());
    EXPECT_FALSE(later->alive());
    EXPECT_EQ(first->world(), Worlds::persistent());
}

TEST(TolvaneDataTest, GetGamesReturnsUpToCountInRandomOrder) {
    // A local object is filled, so the shared list behind instance() stays untouched.
    TolvaneData data;
    for (int i = 0; i < 5; ++i)
        data.otherGames.push_back(OtherGame{"Game " + std::to_string(i), "com.example.g" + std::to_string(i), ""});
    // Zero and negative counts give an empty list.
    EXPECT_TRUE(data.getGames(0).empty());
    EXPECT_TRUE(data.getGames(-3).empty());
    EXPECT_EQ(data.getGames(2).size(), 2u);
    // Collects the different orders seen. Five games have 120 possible orders, so 40 rounds of
    // real shuffling will practically never give the same one each time.
    std::set<std::vector<std::string>> orders;
    for (int round = 0; round < 40; ++round) {
        auto games = data.getGames(9);
        // Asking for 9 gives the 5 there are, without repeats or padding.
        ASSERT_EQ(games.size(), 5u);
        std::vector<std::string> names;
        for (const auto& g : games) names.push_back(g.name);
        // The copy is sorted to prove that each game appears exactly once, while names keeps the
        // returned order for the set.
        auto sorted = names;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<std::string>{"Game 0", "Game 1", "Game 2", "Game 3", "Game 4"}));
        orders.insert(names);
    }
    EXPECT_GT(orders.size(), 1u) << "the order changes between calls";
}

TEST(TolvaneDataTest, TheAssetListsOurGamesAndOpensTheirStorePages) {
    const auto& games = TolvaneData::instance().otherGames;
    // Stops the test before games[0] is used below on a list that is too short.
    ASSERT_GE(games.size(), 2u);
    for (const auto& g : games) {
        EXPECT_FALSE(g.name.empty());
        EXPECT_FALSE(g.androidProductName.empty());
    }
    TolvaneData::openAnotherGame(games[0]);
    ASSERT_FALSE(Application::openedURLs().empty());
    // The store page is chosen by androidProductName, not by the game's name, which is why the
    // loop above requires it to be filled in.
    EXPECT_EQ(Application::openedURLs().back(), "market://details?id=" + games[0].androidProductName);
}

} // namespace
} // namespace Tolvane::Testing
