#pragma once
// The state of the current pursuit run (process-wide, never destroyed): the level
// data, the run's counters, the level advance with its bonus and the end of a run.

#include <string>

#include "shared/Enums.h"
#include "platform/base/Math.h"
#include "platform/engine/Object.h"

class PursuitLevelData;
class PursuitLevel;
class PoliceDashboardUI;

namespace Tolvane {

class Records;

class PolicePursuitManager {
public:
    static PolicePursuitManager& Instance();

    Tolvane::Platform::Ref<PursuitLevelData> levelData;
    std::string currentCarName;
    float carHealth = 100;
    float minMaxValue[2] = {0, 100};
    Tolvane::Platform::Vector3 lastPosition;
    int earnedMoney = 0;
    // The police counter of the running pursuit (it registers itself).
    Tolvane::Platform::Ref<PoliceDashboardUI> policeDashboardUI;

    // The level table of the selected car (set by init; none for a car without one).
    const PursuitLevel* currentPursuitLevel() const { return currentPursuitLevel_; }
    // True when the selected car has a usable level table: 7 positive times and 6
    // bonuses none of them negative.
    bool hasLevels() const;
    int CurrentLevel() const { return currentLevel_; }
    void CurrentLevel(int v) { currentLevel_ = v; }
    float PassedDistance() const { return passedDistance_; }
    void PassedDistance(float v) { passedDistance_ = v; }
    float PassedTime() const { return passedTime_; }
    void PassedTime(float v) { passedTime_ = v; }
    float TimerTime() const { return timerTime_; }
    void TimerTime(float v) { timerTime_ = v; }

    int CurrentStarCount() const { return currentLevel_; }
    // Police cars on the road after currentLevel passed levels at the game manager's
    // difficulty: easy n + 1, normal 2n + 1, hard 3n + 4.
    int CurrentPoliceCarsCount() const;
    static int policeCarsCount(Enums::PursuitType type, int level);
    float CarHealthSlider() const { return carHealth / (minMaxValue[1] - minMaxValue[0]); }

    // Picks the selected car's level table and resets the run.
    void init();
    void resetValues();
    // The countdown ran out: up one level (the top level repeats), the bonus through
    // the profile, the next countdown, the session's new-level event.
    void passedLevel();
    // The player's car is destroyed: the results go to the records, then the
    // session's level-failed sequence.
    void finishGame();
    // The member name of the world of that difficulty, e.g. "RuzozUvar".
    std::string getSceneName(Enums::PursuitType pursuitType) const;
    // mm:ss of whole minutes and seconds.
    static std::string formatTime(float seconds);
    // This run's results into a records panel (nothing without one).
    void registerRealTimeRecords(Records* records) const;

    // Level time and bonus of entry i of the current table (0 outside it).
    float levelTime(int i) const;
    int moneyBonus(int i) const;

private:
    PolicePursuitManager();
    const PursuitLevel* currentPursuitLevel_ = nullptr;
    int currentLevel_ = 0;
    float passedDistance_ = 0;
    float passedTime_ = 0;
    float timerTime_ = 0;
};

} // namespace Tolvane
