/*
 * Finds a car's level table and a difficulty's world, and checks the data once it is loaded. The
 * checks in loaded only log: faulty data stays in place and remains reachable through both
 * lookups.
 */
#include "core/PursuitLevelData.h"

#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"

using Tolvane::Platform::Log;

void PursuitLevel::visitFields(Tolvane::Platform::FieldVisitor& v) {
    v.field("levelTimes", levelTimes);
    v.field("moneyBonuses", moneyBonuses);
}

void CarPursuitLevel::visitFields(Tolvane::Platform::FieldVisitor& v) {
    v.field("carName", carName);
    v.field("car", car);
    v.field("level", level);
}

// Searches in order, so a second entry for the same car is never reached. The pointer leads into
// levels and holds only until that vector changes; callers must expect null.
const PursuitLevel* PursuitLevelData::operator[](Tolvane::Enums::Cars car) const {
    for (const auto& entry : levels)
        if (entry.car == car) return &entry.level;
    return nullptr;
}

Tolvane::Enums::GameWorlds PursuitLevelData::getSceneName(int index) const {
    // The sign is tested before the cast to size_t, which would turn -1 into a huge index. With
    // three worlds 0 to 2 pass and 3 takes the fallback.
    if (index < 0 || index >= static_cast<int>(scenes.size())) {
        Log::error("PursuitLevelData: no world for difficulty " + std::to_string(index));
        return Tolvane::Enums::GameWorlds::DosserdWest;
    }
    return scenes[static_cast<std::size_t>(index)];
}

void PursuitLevelData::visitFields(Tolvane::Platform::FieldVisitor& v) {
    v.field("levels", levels);
    v.field("scenes", scenes);
}

void PursuitLevelData::loaded() {
    // Ends with an open quote that each message closes after the field's name, as in "field
    // 'levels[2].level.levelTimes' needs 7 entries, has 5".
    const std::string where = "PursuitLevelData.json: PursuitLevelData: field '";
    if (scenes.size() != 3) Log::error(where + "scenes' needs 3 worlds (Easy, Normal, Hard), has " + std::to_string(scenes.size()));
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const auto& l = levels[i].level;
        std::string at = where + "levels[" + std::to_string(i) + "].level.";
        if (l.levelTimes.size() < 7) Log::error(at + "levelTimes' needs 7 entries, has " + std::to_string(l.levelTimes.size()));
        if (l.moneyBonuses.size() < 6)
            Log::error(at + "moneyBonuses' needs 6 entries, has " + std::to_string(l.moneyBonuses.size()));
        // The negated comparison also reports NaN, which a test for <= 0 would let through.
        for (std::size_t k = 0; k < l.levelTimes.size(); ++k)
            if (!(l.levelTimes[k] > 0))
                Log::error(at + "levelTimes[" + std::to_string(k) + "]' is " + std::to_string(l.levelTimes[k]) + "; a level needs a positive time");
        for (std::size_t k = 0; k < l.moneyBonuses.size(); ++k)
            if (l.moneyBonuses[k] < 0)
                Log::error(at + "moneyBonuses[" + std::to_string(k) + "]' is " + std::to_string(l.moneyBonuses[k]) + "; a bonus cannot be negative");
    }
}

TOLVANE_DATA_ASSET(PursuitLevelData, "PursuitLevelData")
