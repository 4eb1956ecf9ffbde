/*
 * Each load operation records the game type, starts the world change and reports an event to
 * statistics; all but traffic go through the preloader to the Game world. The type has to be set
 * before the change, because AdditiveSceneManager reads it later to choose which game world to
 * add. setQuality and doDeathAction stand apart: one stores and applies a quality, the other
 * passes the running session controller to a link.
 */
#include "core/GameManager.h"

#include <exception>

#include "core/GameData.h"
#include "core/GameLinks.h"
#include "core/WorldManager.h"
#include "platform/base/Log.h"
#include "platform/engine/Time.h"
#include "profile/PlayerModel.h"
#include "services/AdsController.h"
#include "services/StatisticsUtil.h"

namespace Tolvane {

using Enums::GameType;
using Enums::MainWorlds;
using Platform::Log;

GameManager& GameManager::instance() {
    static GameManager* manager = new GameManager();
    return *manager;
}

GameManager::GameManager() {
    qualityFactory[0] = std::make_unique<LowQuality>();
    qualityFactory[1] = std::make_unique<MediumQuality>();
    qualityFactory[2] = std::make_unique<HighQuality>();
}

CarData* GameManager::carDataHolder() const { return GameData::instance().getCurrentCarData(); }

void GameManager::loadFreeMode() {
    gameType = GameType::Local;
    AdsController::loadAndShowInterstitial("game_start_free");
    StatisticsUtil::trackEvent("game_start_free");
    // With DosserdWest stored, the event is "select_world_DosserdWest"; a stored number that is no
    // member leaves only the prefix.
    StatisticsUtil::trackEvent("select_world_" +
                               std::string(Enums::enumName(PlayerModel::instance().savedPositionSceneName())));
    WorldManager::instance().loadPreloader(MainWorlds::Game);
}

void GameManager::loadPoliceMode() {
    gameType = GameType::Pursuit;
    callLink(GameLinks::get().startPursuitRun, "startPursuitRun");
    pursuitLevelTimer = false;
    blockRaycast = true;
    AdsController::loadAndShowInterstitial("game_start_pursuit");
    StatisticsUtil::trackEvent("game_start_pursuit");
    // The run is started before its world is asked for. An unlinked pursuitWorldName gives an
    // empty string, and the event is then the bare prefix.
    StatisticsUtil::trackEvent("select_world_" +
                               askLink(GameLinks::get().pursuitWorldName, "pursuitWorldName", std::string(), pursuitType));
    WorldManager::instance().loadPreloader(MainWorlds::Game);
}

void GameManager::loadTrafficMode() {
    gameType = GameType::Traffic;
    AdsController::loadAndShowInterstitial("start_traffic");
    StatisticsUtil::trackEvent("game_start_traffic");
    WorldManager::instance().loadTrafficWorld(PlayerModel::instance().lastChoosedTrafficScene());
}

void GameManager::loadArenaMode(bool withAd) {
    gameType = GameType::Arena;
    WorldManager::instance().loadPreloader(MainWorlds::Game);
    // withAd governs the advertisement alone; the world change and the event happen either way.
    if (withAd) AdsController::loadAndShowInterstitial("Arena_Death_Match");
    StatisticsUtil::trackEvent("Arena_Death_Match");
}

void GameManager::loadOnlineMode(bool withAd) {
    PlayerModel::instance().savedPositionSceneName(Enums::GameWorlds::Online);
    gameType = GameType::Online;
    WorldManager::instance().loadPreloader(MainWorlds::Game);
    blockRaycast = false;
    if (withAd) AdsController::loadAndShowInterstitial("Online_Mode");
    StatisticsUtil::trackEvent("Online_Mode");
}

void GameManager::setQuality(Enums::Quality quality) {
    // High, value 3, gives index 2; 0, the value gameQuality starts with, gives -1 and is refused
    // before the profile or gameQuality changes.
    int index = Enums::value(quality) - 1;
    if (index < 0 || index >= static_cast<int>(qualityFactory.size())) {
        Log::error("setQuality: " + std::to_string(Enums::value(quality)) + " is not a quality (1 to 3)");
        return;
    }
    PlayerModel::instance().quality(quality);
    gameQuality = quality;
    // Applied last, when the profile and gameQuality have already been given the new value.
    qualityFactory[static_cast<std::size_t>(index)]->setQuality();
}

void GameManager::doDeathAction() {
    // The link takes a reference, so an empty gameScript must end here before it is dereferenced.
    if (!gameScript) {
        Log::warning("doDeathAction: no session controller is running");
        return;
    }
    callLink(GameLinks::get().levelFailed, "levelFailed", *gameScript.get());
}

} // namespace Tolvane
