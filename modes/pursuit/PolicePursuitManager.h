#pragma once
// The state of the current pursuit run (process-wide, never destroyed). This is the
// start of the class: the level data, the run's counters and the set-up that the
// pursuit entry performs; level passing, the end of a run and the records come with
// the pursuit flow.

#include <string>

#include "shared/Enums.h"
#include "platform/base/Math.h"
#include "platform/engine/Object.h"

class PursuitLevelData;
class PursuitLevel;

namespace Tolvane {

class PolicePursuitManager {
public:
    static PolicePursuitManager& Instance();

    Tolvane::Platform::Ref<PursuitLevelData> levelData;
    std::string currentCarName;
    float carHealth = 100;
    float minMaxValue[2] = {0, 100};
    Tolvane::Platform::Vector3 lastPosition;
    int earnedMoney = 0;

    // The level table of the selected car (set by init).
    const PursuitLevel* currentPursuitLevel() const { return currentPursuitLevel_; }
    int CurrentLevel() const { return currentLevel_; }
    void CurrentLevel(int v) { currentLevel_ = v; }
    float PassedDistance() const { return passedDistance_; }
    void PassedDistance(float v) { passedDistance_ = v; }
    float PassedTime() const { return passedTime_; }
    void PassedTime(float v) { passedTime_ = v; }
    float TimerTime() const { return timerTime_; }
    void TimerTime(float v) { timerTime_ = v; }

    // Picks the selected car's level table and resets the run.
    void init();
    void resetValues();
    // The member name of the world of that difficulty, e.g. "RuzozUvar".
    std::string getSceneName(Enums::PursuitType pursuitType) const;

private:
    PolicePursuitManager();
    const PursuitLevel* currentPursuitLevel_ = nullptr;
    int currentLevel_ = 0;
    float passedDistance_ = 0;
    float passedTime_ = 0;
    float timerTime_ = 0;
};

} // namespace Tolvane
