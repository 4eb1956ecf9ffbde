// The game manager: entry operations of the game types (game type, interstitial,
// analytics events, world change), quality presets and the return to the garage.
#include "spine_fixture.h"

#include "core/AdditiveSceneManager.h"
#include "core/GameManager.h"
#include "core/WorldManager.h"
#include "modes/pursuit/PolicePursuitManager.h"
#include "core/PursuitLevelData.h"
#include "platform/analytics/Analytics.h"
#include "profile/PlayerModel.h"
#include "session/GameScript.h"

namespace Tolvane::Testing {
namespace {

using Enums::GameType;
using Enums::GameWorlds;
using Enums::MainWorlds;

// Exercises the game manager's mode entries, quality presets, session link and return to the
// garage, all through the one shared manager instance. This helper returns the analytics events
// sent after a given count, so an entry can be judged by its own events whatever was sent earlier.
// The entry test notes the count, enters a mode, then compares type, events and next world. As
// state lives in singletons, the tests first set the fields they depend on, often to the opposite
// of the expected result.
std::vector<std::string> eventsSince(std::size_t mark) {
    auto all = Analytics::sentEvents();
    // The mark is capped at the list's size: with 3 events and a mark of 5 both ends meet and the
    // result is empty, where an uncapped offset would run past the end.
    return {all.begin() + static_cast<long>(std::min(mark, all.size())), all.end()};
}

class GameManagerTest : public SpineTest {
protected:
    // Bound while the fixture is being constructed, which is before SetUp runs.
    GameManager& gm = GameManager::instance();
};

TEST_F(GameManagerTest, EntryOperationsRecordTheTypeShowTheirAdvertAndSendTheirEvents) {
    struct Case {
        const char* label;
        std::function<void()> enter;
        GameType type;
        // The complete list in sending order, advert events first.
        std::vector<std::string> events;
        MainWorlds next; // the PreLoader's next world
    };
    // No advertising client is set up here: every interstitial is "not ready".
    const std::vector<std::string> interstitial{"2020_android_vendra_ad_show_try", "2020_android_vendra_ad_show_not_ready"};
    // Puts the two advert events in front of the entry's own when an advert is due. For the arena,
    // true gives try, not ready, Arena_Death_Match, and false gives Arena_Death_Match alone.
    auto with = [&](std::vector<std::string> tail, bool ad) {
        std::vector<std::string> e = ad ? interstitial : std::vector<std::string>{};
        e.insert(e.end(), tail.begin(), tail.end());
        return e;
    };
    // The free mode takes its world from this saved scene, and the pursuit takes its world from
    // the difficulty: Normal leads to DosserdWest. Both names show up in the expected select_world
    // events.
    PlayerModel::instance().savedPositionSceneName(GameWorlds::RuzozUvar);
    gm.pursuitType = Enums::PursuitType::Normal;
    const Case cases[] = {
        {"free", [&] { gm.loadFreeMode(); }, GameType::Local,
         with({"2020_android_game_start_free", "2020_android_select_world_RuzozUvar"}, true), MainWorlds::Game},
        {"pursuit", [&] { gm.loadPoliceMode(); }, GameType::Pursuit,
         with({"2020_android_game_start_pursuit", "2020_android_select_world_DosserdWest"}, true), MainWorlds::Game},
        {"arena with advert", [&] { gm.loadArenaMode(true); }, GameType::Arena,
         with({"2020_android_Arena_Death_Match"}, true), MainWorlds::Game},
        {"arena after a rewarded video", [&] { gm.loadArenaMode(false); }, GameType::Arena,
         with({"2020_android_Arena_Death_Match"}, false), MainWorlds::Game},
        {"online with advert", [&] { gm.loadOnlineMode(true); }, GameType::Online,
         with({"2020_android_Online_Mode"}, true), MainWorlds::Game},
        {"online after a rewarded video", [&] { gm.loadOnlineMode(false); }, GameType::Online,
         with({"2020_android_Online_Mode"}, false), MainWorlds::Game},
    };
    for (const Case& c : cases) {
        WorldManager::instance().loadPreloader(MainWorlds::Garage); // a different next world before each entry
        // Taken after the preloader call, so that nothing sent by that call counts towards the
        // entry.
        std::size_t mark = Analytics::sentCount();
        c.enter();
        EXPECT_EQ(gm.gameType, c.type) << c.label;
        // Whole lists are compared, so a missing, extra or reordered event fails.
        EXPECT_EQ(eventsSince(mark), c.events) << c.label;
        EXPECT_EQ(WorldManager::instance().nextWorld, c.next) << c.label;
        EXPECT_EQ(WorldManager::instance().currentMainWorld(), MainWorlds::PreLoader) << c.label;
    }
}

TEST_F(GameManagerTest, EntryOperationsSetTheirFlags) {
    // Both flags start at the opposite of what the pursuit entry must leave, so an entry that does
    // not touch them fails.
    gm.blockRaycast = false;
    gm.pursuitLevelTimer = true;
    // Selected before the entry, because the pursuit picks up the car's name and level data on the
    // way in.
    PlayerModel::instance().selectedCar(Enums::Cars::I8);
    gm.loadPoliceMode();
    EXPECT_TRUE(gm.blockRaycast);
    EXPECT_FALSE(gm.pursuitLevelTimer);
    auto& pursuit = PolicePursuitManager::Instance();
    EXPECT_EQ(pursuit.currentCarName, "I8");
    ASSERT_NE(pursuit.currentPursuitLevel(), nullptr);
    EXPECT_EQ(pursuit.CurrentLevel(), 0);
    EXPECT_FLOAT_EQ(pursuit.carHealth, 100);
    // The run starts at level 0, so the timer must hold the first of that car's level times.
    EXPECT_FLOAT_EQ(pursuit.TimerTime(), pursuit.currentPursuitLevel()->levelTimes[0]);

    // Follows directly on the pursuit, so blockRaycast is still true and the online entry has to
    // clear it.
    gm.loadOnlineMode(false);
    EXPECT_FALSE(gm.blockRaycast);
    EXPECT_EQ(PlayerModel::instance().savedPositionSceneName(), GameWorlds::Online);
    EXPECT_TRUE(gm.isOnline());
    EXPECT_FALSE(gm.isTraffic());
}

TEST_F(GameManagerTest, SetQualityStoresAppliesAndLogsThePreset) {
    // Zero is not a member of Quality, whose values start at 1; it means that no preset has been
    // set yet.
    EXPECT_EQ(Enums::value(gm.gameQuality), 0);
    struct Case {
        Enums::Quality quality;
        int level;
        const char* line; // the preset's debug line, or null
    };
    // High has to stay last: the refused value after the loop is checked against the quality and
    // the stored 3 that this case leaves behind.
    const Case cases[] = {{Enums::Quality::Medium, 2, nullptr},
                          {Enums::Quality::Low, 1, "Setting Slow Quality"},
                          {Enums::Quality::High, 3, "Setting High Quality"}};
    for (const Case& c : cases) {
        // A new capture for each case, so that the medium preset's silence is not spoilt by
        // another preset's line.
        LogCapture log;
        gm.setQuality(c.quality);
        EXPECT_EQ(StoredSettings::getInt("quality", -1), c.level);
        EXPECT_EQ(gm.gameQuality, c.quality);
        EXPECT_EQ(QualitySettings::level(), c.level);
        if (c.line) {
            EXPECT_TRUE(log.containsExact(c.line)) << c.line;
        } else {
            EXPECT_FALSE(log.contains("Setting")) << "the medium preset logs nothing";
        }
    }
    LogCapture log;
    // A value outside the enum is logged and dropped. Neither the current preset nor the stored
    // one changes.
    gm.setQuality(static_cast<Enums::Quality>(7));
    EXPECT_TRUE(log.contains("is not a quality"));
    EXPECT_EQ(gm.gameQuality, Enums::Quality::High);
    EXPECT_EQ(StoredSettings::getInt("quality", -1), 3);
}

TEST_F(GameManagerTest, DeathActionReachesTheSessionController) {
    {
        LogCapture log;
        gm.doDeathAction(); // no session: a log line, nothing else
        EXPECT_TRUE(log.contains("no session controller"));
    }
    GameObject::create("Session")->addComponent<GameScript>();
    ASSERT_TRUE(gm.gameScript);
    LogCapture log;
    gm.doDeathAction();
    EXPECT_TRUE(log.contains("level failed"));
}

TEST_F(GameManagerTest, SessionControllerRegistersWhileItLives) {
    // Set to true so that the false below can only come from the new session controller.
    gm.gameFinished = true;
    GameObject* session = GameObject::create("Session");
    auto* script = session->addComponent<GameScript>();
    EXPECT_EQ(gm.gameScript.get(), script);
    EXPECT_FALSE(gm.gameFinished);
    GameObject::destroy(session);
    // One frame is run for the destruction to take effect. After it the manager's reference reads
    // as empty instead of pointing at a dead object.
    frames(1);
    EXPECT_FALSE(gm.gameScript);
}

TEST_F(GameManagerTest, BackToGarageFromFreeDrivingPaysNothingRestoresTimeAndKeepsTheType) {
    PlayerModel::instance().savedPositionSceneName(GameWorlds::DosserdWest);
    gm.loadFreeMode();
    // The scene manager may not exist in the first frames, so the condition tests it before
    // reading canStart.
    ASSERT_GT(framesUntil([&] { return gm.additiveSceneManager && gm.additiveSceneManager->canStart; }), 0);
    Time::timeScale(0);
    // Read right before the return, so that only a payout made by the return itself could change
    // it.
    int money = PlayerModel::instance().money();
    gm.backToGarage();
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(WorldManager::instance().nextWorld, MainWorlds::Garage);
    ASSERT_GT(framesUntil([] { return Worlds::isLoaded("Garage"); }), 0);
    EXPECT_EQ(PlayerModel::instance().money(), money);
    EXPECT_EQ(gm.gameType, GameType::Local);
    // Both references belonged to the driving world and must read as empty once the garage has
    // loaded.
    EXPECT_FALSE(gm.gameScript);
    EXPECT_FALSE(gm.additiveSceneManager);
}

} // namespace
} // namespace Tolvane::Testing
