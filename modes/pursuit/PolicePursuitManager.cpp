/*
 * Keeps the counters of one pursuit run and moves them from level to level. init picks the
 * selected car's table and zeroes the run, passedLevel books the time and bonus and sets the next
 * countdown, and finishGame hands the totals to the records. init has to come first, since the
 * table pointer is null until then. The countdown is not run down here: it is read and written
 * through TimerTime.
 */
#include "modes/pursuit/PolicePursuitManager.h"

#include <cmath>
#include <cstdio>

#include "core/GameLinks.h"
#include "core/GameManager.h"
#include "shared/UnitConverter.h"
#include "modes/pursuit/PoliceDashboardUI.h"
#include "core/PursuitLevelData.h"
#include "modes/pursuit/RecordsScript.h"
#include "platform/base/Log.h"
#include "platform/engine/Resources.h"
#include "platform/ui/Graphic.h"
#include "profile/PlayerModel.h"

namespace Tolvane {

using Platform::Log;

PolicePursuitManager& PolicePursuitManager::Instance() {
    // Allocated once and not deleted, so no destructor runs at exit and a late caller still finds
    // it.
    static PolicePursuitManager* manager = new PolicePursuitManager();
    return *manager;
}

PolicePursuitManager::PolicePursuitManager() { levelData = Platform::Resources::load<PursuitLevelData>("PursuitLevelData"); }

bool PolicePursuitManager::hasLevels() const {
    // One time more than bonuses: time 0 is the first countdown, and bonus 0 is paid for leaving
    // level 0.
    if (!currentPursuitLevel_ || currentPursuitLevel_->levelTimes.size() < 7 || currentPursuitLevel_->moneyBonuses.size() < 6)
        return false;
    // Written as !(t > 0) so that a NaN is refused too; t <= 0 would let it through.
    for (float t : currentPursuitLevel_->levelTimes)
        if (!(t > 0)) return false;
    for (int b : currentPursuitLevel_->moneyBonuses)
        if (b < 0) return false;
    return true;
}

// Level 2 gives 3 cars on easy, 5 on normal and 10 on hard. The return after the switch serves a
// value outside the enum, counted as easy.
int PolicePursuitManager::policeCarsCount(Enums::PursuitType type, int level) {
    switch (type) {
    case Enums::PursuitType::Easy: return level + 1;
    case Enums::PursuitType::Normal: return 2 * level + 1;
    case Enums::PursuitType::Hard: return 3 * level + 4;
    }
    return level + 1;
}

int PolicePursuitManager::CurrentPoliceCarsCount() const {
    return policeCarsCount(GameManager::instance().pursuitType, currentLevel_);
}

float PolicePursuitManager::levelTime(int i) const {
    if (!currentPursuitLevel_ || i < 0 || i >= static_cast<int>(currentPursuitLevel_->levelTimes.size())) return 0;
    return currentPursuitLevel_->levelTimes[static_cast<std::size_t>(i)];
}

int PolicePursuitManager::moneyBonus(int i) const {
    if (!currentPursuitLevel_ || i < 0 || i >= static_cast<int>(currentPursuitLevel_->moneyBonuses.size())) return 0;
    return currentPursuitLevel_->moneyBonuses[static_cast<std::size_t>(i)];
}

void PolicePursuitManager::init() {
    Enums::Cars car = PlayerModel::instance().selectedCar();
    if (!levelData) levelData = Platform::Resources::load<PursuitLevelData>("PursuitLevelData");
    // Must be set before resetValues, which takes the first countdown from this table; without a
    // table that countdown is 0.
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
    timerTime_ = levelTime(0);
}

void PolicePursuitManager::passedLevel() {
    if (currentLevel_ < PursuitLevelData::maxLevel) ++currentLevel_;
    // From level 2 the level becomes 3 and i is 2, the entry of the countdown that just ran out.
    const int i = currentLevel_ - 1;
    passedTime_ += levelTime(i);
    const int bonus = moneyBonus(i);
    earnedMoney += bonus;
    // The bonus reaches the profile at once, while earnedMoney is the run's total for the records
    // and the panels.
    PlayerModel::instance().earnCurrency(bonus, Enums::Currency::Money);
    timerTime_ = levelTime(currentLevel_);
    // Called after the counters have moved, so whoever answers reads the new level and countdown.
    callLink(GameLinks::get().enterNewLevel, "enterNewLevel");
    if (policeDashboardUI) policeDashboardUI->updateDashboard();
}

void PolicePursuitManager::finishGame() {
    RecordsScript::Instance().registerRecords(passedTime_, currentLevel_, CurrentPoliceCarsCount(),
                                              UnitConverter::distanceTo(passedDistance_, Enums::SpeedType::KMH), earnedMoney);
    GameManager::instance().doDeathAction();
}

std::string PolicePursuitManager::getSceneName(Enums::PursuitType pursuitType) const {
    if (!levelData) {
        Log::error("PolicePursuitManager: no pursuit level data");
        return {};
    }
    return std::string(Enums::enumName(levelData->getSceneName(Enums::value(pursuitType))));
}

// Cuts the fraction instead of rounding: 125.9 s gives "02:05". Minutes do not roll into hours, so
// 3600 s gives "60:00"; a negative time or NaN counts as 0.
std::string PolicePursuitManager::formatTime(float t) {
    if (!(t > 0)) t = 0;
    const long minutes = static_cast<long>(t / 60.0f);
    const long seconds = static_cast<long>(std::fmod(t, 60.0f));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld", minutes, seconds);
    return buf;
}

void PolicePursuitManager::registerRealTimeRecords(Records* records) const {
    if (!records) return;
    char distance[32];
    std::snprintf(distance, sizeof distance, "%.1f", UnitConverter::distanceToKM(passedDistance_));
    if (records->level) records->level->text(std::to_string(currentLevel_));
    if (records->earnedMoney) records->earnedMoney->text(std::to_string(earnedMoney));
    if (records->passedDistance) records->passedDistance->text(distance);
    if (records->passedTime) records->passedTime->text(formatTime(passedTime_));
    if (records->policeCarsCount) records->policeCarsCount->text(std::to_string(CurrentPoliceCarsCount()));
}

} // namespace Tolvane
