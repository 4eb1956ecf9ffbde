#include "modes/pursuit/PolicePursuitManager.h"

#include "modes/pursuit/PursuitLevelData.h"
#include "platform/base/Log.h"
#include "platform/engine/Resources.h"
#include "profile/PlayerModel.h"

namespace Tolvane {

using Platform::Log;

PolicePursuitManager& PolicePursuitManager::Instance() {
    static PolicePursuitManager* manager = new PolicePursuitManager();
    return *manager;
}

PolicePursuitManager::PolicePursuitManager() { levelData = Platform::Resources::load<PursuitLevelData>("PursuitLevelData"); }

void PolicePursuitManager::init() {
    Enums::Cars car = PlayerModel::instance().selectedCar();
    if (!levelData) levelData = Platform::Resources::load<PursuitLevelData>("PursuitLevelData");
    currentPursuitLevel_ = levelData ? (*levelData)[car] : nullptr;
    if (!currentPursuitLevel_) Log::error("PolicePursuitManager: no pursuit levels for car " + std::string(Enums::enumName(car)));
    currentCarName = std::string(Enums::enumName(car));
    resetValues();
}

void PolicePursuitManager::resetValues() {
    currentLevel_ = 0;
    earnedMoney = 0;
    passedTime_ = 0;
    passedDistance_ = 0;
    carHealth = 100;
    timerTime_ = (currentPursuitLevel_ && !currentPursuitLevel_->levelTimes.empty()) ? currentPursuitLevel_->levelTimes[0] : 0.0f;
}

std::string PolicePursuitManager::getSceneName(Enums::PursuitType pursuitType) const {
    if (!levelData) {
        Log::error("PolicePursuitManager: no pursuit level data");
        return {};
    }
    return std::string(Enums::enumName(levelData->getSceneName(Enums::value(pursuitType))));
}

} // namespace Tolvane
