// The chain of worlds: PreLoader hand-over, traffic worlds, the game world added to
// the Game world for each game type, and the cost of a main-world change.
#include "spine_fixture.h"

#include <algorithm>

#include "core/AdditiveSceneManager.h"
#include "shared/Enums.h"
#include "core/GameManager.h"
#include "core/WorldManager.h"
#include "profile/PlayerModel.h"
#include "session/GameScript.h"

namespace Tolvane::Testing {
namespace {

using Enums::GameType;
using Enums::GameWorlds;
using Enums::MainWorlds;
using Enums::TrafficSceneMode;

class WorldChainTest : public SpineTest {
protected:
    WorldManager& worlds = WorldManager::instance();
    GameManager& gm = GameManager::instance();

    void goToGarage() {
        worlds.loadPreloader(MainWorlds::Garage);
        ASSERT_GT(framesUntil([] { return Worlds::isLoaded("Garage"); }), 0);
    }
};

TEST_F(WorldChainTest, TwoRequestsInOneFrameLoadThePreLoaderOnceThenTheLastWorld) {
    goToGarage();
    worlds.loadPreloader(MainWorlds::Garage);
    worlds.loadPreloader(MainWorlds::Game); // same frame: only the next world changes
    EXPECT_EQ(Worlds::pendingLoads(), 1u);
    EXPECT_EQ(worlds.loadMainWorld(MainWorlds::PreLoader), nullptr);
    auto trail = worldTrail([] { return Worlds::isLoaded("Game"); });
    EXPECT_EQ(std::count(trail.begin(), trail.end(), "PreLoader"), 1) << ::testing::PrintToString(trail);
    EXPECT_EQ(trail.front(), "Garage");
    EXPECT_TRUE(Worlds::isLoaded("Game")) << ::testing::PrintToString(trail);
    EXPECT_EQ(worlds.currentMainWorld(), MainWorlds::Game);
    // Nothing else came between: Garage, PreLoader, then Game (with its game world added).
    ASSERT_GE(trail.size(), 3u);
    EXPECT_EQ(trail[1], "PreLoader");
    EXPECT_EQ(trail[2].rfind("Game", 0), 0u);
}

TEST_F(WorldChainTest, TrafficWorldsSkipThePreLoaderAndThePreLoaderComesBackAfterThem) {
    goToGarage();
    PlayerModel::instance().lastChoosedTrafficScene(TrafficSceneMode::SunnyTraffic);
    gm.loadTrafficMode();
    EXPECT_EQ(Enums::value(worlds.currentMainWorld()), WorldManager::kNoMainWorld);
    auto trail = worldTrail([] { return Worlds::isLoaded("SunnyTraffic"); });
    EXPECT_EQ(trail, (std::vector<std::string>{"Garage", "SunnyTraffic"}));
    EXPECT_EQ(gm.gameType, GameType::Traffic);

    // A retry restarts the traffic world at once, without the PreLoader.
    std::uint64_t before = Worlds::find("TrafficStart")->instanceId();
    worlds.reloadCurrentWorld();
    frames(1);
    ASSERT_NE(Worlds::find("TrafficStart"), nullptr);
    EXPECT_NE(Worlds::find("TrafficStart")->instanceId(), before);
    EXPECT_EQ(Worlds::loadedNames(), std::vector<std::string>{"SunnyTraffic"});
    EXPECT_EQ(Enums::value(worlds.currentMainWorld()), WorldManager::kNoMainWorld);

    // currentMainWorld is 100, not PreLoader: the garage goes through the PreLoader again.
    worlds.loadPreloader(MainWorlds::Garage);
    trail = worldTrail([] { return Worlds::isLoaded("Garage"); });
    EXPECT_EQ(trail, (std::vector<std::string>{"SunnyTraffic", "PreLoader", "Garage"}));
}

TEST_F(WorldChainTest, TheGameWorldOfEachGameTypeIsAddedAndMadeActive) {
    struct Case {
        GameType type;
        Enums::PursuitType pursuit;
        GameWorlds expected;
    };
    // The pursuit worlds come from the pursuit data: Easy, Normal, Hard.
    const Case cases[] = {
        {GameType::Local, Enums::PursuitType::Easy, GameWorlds::UrgburgCity},
        {GameType::Pursuit, Enums::PursuitType::Hard, GameWorlds::RuzozUvar},
        {GameType::Pursuit, Enums::PursuitType::Easy, GameWorlds::TheLightHighland},
        {GameType::Arena, Enums::PursuitType::Easy, GameWorlds::Arena},
        {GameType::Online, Enums::PursuitType::Easy, GameWorlds::Online},
    };
    PlayerModel::instance().savedPositionSceneName(GameWorlds::UrgburgCity);
    for (const Case& c : cases) {
        std::string expected(Enums::enumName(c.expected));
        gm.gameType = c.type;
        gm.pursuitType = c.pursuit;
        // Wait for the loader of the new Game world, not the one of the previous case.
        std::uint64_t previous = gm.additiveSceneManager ? gm.additiveSceneManager->instanceId() : 0;
        worlds.loadPreloader(MainWorlds::Game);
        int n = framesUntil([&] {
            auto& loader = gm.additiveSceneManager;
            return loader && loader->instanceId() != previous && loader->canStart;
        });
        ASSERT_GT(n, 0) << expected;
        EXPECT_EQ(Worlds::loadedNames(), (std::vector<std::string>{"Game", expected})) << expected;
        ASSERT_NE(Worlds::active(), nullptr);
        EXPECT_EQ(Worlds::active()->name(), expected);
        EXPECT_NE(Worlds::findWithTag("StartPosition"), nullptr) << expected;
    }
    EXPECT_EQ(gm.choosedSceneName, GameWorlds::UrgburgCity);
}

TEST_F(WorldChainTest, FreeDrivingUsesTheStoredWorldAndRecordsItAsTheChosenOne) {
    // Nothing stored: the saved world is the manager's choice, DosserdWest.
    EXPECT_EQ(PlayerModel::instance().savedPositionSceneName(), GameWorlds::DosserdWest);
    PlayerModel::instance().savedPositionSceneName(GameWorlds::TheLightHighland);
    gm.gameType = GameType::Local;
    worlds.loadPreloader(MainWorlds::Game);
    ASSERT_GT(framesUntil([&] { return gm.additiveSceneManager && gm.additiveSceneManager->canStart; }), 0);
    EXPECT_EQ(Worlds::active()->name(), "TheLightHighland");
    EXPECT_EQ(gm.choosedSceneName, GameWorlds::TheLightHighland);
}

TEST_F(WorldChainTest, TheGameWorldWaitsForTheSessionController) {
    gm.gameType = GameType::Arena;
    worlds.loadPreloader(MainWorlds::Game);
    ASSERT_GT(framesUntil([] { return Worlds::isLoaded("Game"); }), 0);
    // Take the session controller away before it is seen: nothing is added.
    GameObject::destroy(Worlds::find("GameScript"));
    frames(20);
    EXPECT_EQ(Worlds::loadedNames(), std::vector<std::string>{"Game"});
    EXPECT_FALSE(gm.gameScript);
    ASSERT_TRUE(gm.additiveSceneManager);
    EXPECT_FALSE(gm.additiveSceneManager->canStart);
    // A controller registers: the arena is added.
    GameObject::create("LateSession")->addComponent<GameScript>();
    ASSERT_GT(framesUntil([&] { return gm.additiveSceneManager->canStart; }), 0);
    EXPECT_EQ(Worlds::active()->name(), "Arena");
}

// A main-world change through the PreLoader costs at most 3 frames on top of the
// world load itself.
TEST_F(WorldChainTest, FromThePreLoaderToTheGarageTakesAtMostThreeFramesBeyondTheLoad) {
    // The load itself: frames from an asynchronous request to the active Garage.
    Worlds::loadAsync("Garage");
    int load = framesUntil([] { return Worlds::isLoaded("Garage"); });
    ASSERT_GT(load, 0);

    worlds.loadPreloader(MainWorlds::Garage); // Garage is the current world of the engine, not of the manager
    ASSERT_GT(framesUntil([] { return Worlds::isLoaded("PreLoader"); }), 0);
    int handOver = framesUntil([] { return Worlds::isLoaded("Garage"); });
    ASSERT_GT(handOver, 0);
    EXPECT_LE(handOver, 3 + load) << "load " << load << " frames, PreLoader to Garage " << handOver;
}

} // namespace
} // namespace Tolvane::Testing
