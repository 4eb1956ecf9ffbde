/*
 * Start-up runs as a chain: awake publishes the component to the game manager and starts a first
 * routine, which waits for the session controller, picks the world and starts a second routine
 * that loads it. The steps share state through the GameManager and WorldManager singletons, and
 * canStart turns true only at the end.
 */
#include "core/AdditiveSceneManager.h"

#include "core/GameData.h"
#include "core/GameManager.h"
#include "core/WorldManager.h"
#include "core/PursuitLevelData.h"
#include "platform/base/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/World.h"
#include "profile/PlayerModel.h"

namespace Tolvane {

using Enums::GameType;
using Enums::GameWorlds;

void AdditiveSceneManager::awake() {
    GameManager::instance().additiveSceneManager = this;
    startRoutine(waitForSession());
}

GameWorlds AdditiveSceneManager::chooseGameWorld() {
    GameManager& gm = GameManager::instance();
    switch (gm.gameType) {
    case GameType::Online: return GameWorlds::Online;
    case GameType::Pursuit: {
        PursuitLevelData* data = GameData::instance().pursuitDataHolder();
        if (!data) {
            Platform::Log::error("AdditiveSceneManager: no pursuit data; adding the saved world");
            break;
        }
        return data->getSceneName(Enums::value(gm.pursuitType));
    }
    case GameType::Arena: return GameWorlds::Arena;
    default: break;
    }
    GameWorlds saved = PlayerModel::instance().savedPositionSceneName();
    // Reached by free driving, by traffic and by a pursuit whose data is missing; the other cases
    // return earlier and leave choosedSceneName alone.
    gm.choosedSceneName = saved;
    return saved;
}

Platform::Routine AdditiveSceneManager::waitForSession() {
    co_await Platform::Wait::whileTrue([] { return !GameManager::instance().gameScript; });
    startRoutine(addGameWorld(chooseGameWorld()));
}

Platform::Routine AdditiveSceneManager::addGameWorld(GameWorlds world) {
    WorldManager& worlds = WorldManager::instance();
    if (auto load = worlds.loadGameWorld(world)) load->allowActivation(true);
    co_await Platform::Wait::until([world] { return WorldManager::instance().isGameWorldLoaded(world); });
    worlds.setActiveScene(world);
    // Set last, so a reader that sees it true finds the world loaded and active.
    canStart = true;
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::AdditiveSceneManager, "AdditiveSceneManager")
