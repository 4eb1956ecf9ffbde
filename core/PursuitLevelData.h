#pragma once
// The pursuit's level data (resource "PursuitLevelData"): each car's level table
// and the world of each difficulty.

#include <string>
#include <vector>

#include "shared/Enums.h"
#include "platform/engine/DataAsset.h"

namespace Tolvane::Platform {
class FieldVisitor;
}

// One car's level table: countdown of each level, bonus for passing it.
class PursuitLevel {
public:
    std::vector<float> levelTimes;  // entries 0 ... 6
    std::vector<int> moneyBonuses;  // entries 0 ... 5
    void visitFields(Tolvane::Platform::FieldVisitor& v);
};

class CarPursuitLevel {
public:
    std::string carName; // a label for the editor
    Tolvane::Enums::Cars car = Tolvane::Enums::Cars::BMW3;
    PursuitLevel level;
    void visitFields(Tolvane::Platform::FieldVisitor& v);
};

class PursuitLevelData : public Tolvane::Platform::DataAsset {
public:
    static inline int maxLevel = 6;
    static int MaxLevel() { return maxLevel; }

    std::vector<CarPursuitLevel> levels;
    // The world of each difficulty, by PursuitType value.
    std::vector<Tolvane::Enums::GameWorlds> scenes;

    // The level table of the first entry for that car; none when the car has none.
    const PursuitLevel* operator[](Tolvane::Enums::Cars car) const;
    // Entry `index` of scenes (DosserdWest, with an error line, when there is none).
    Tolvane::Enums::GameWorlds getSceneName(int index) const;

    void visitFields(Tolvane::Platform::FieldVisitor& v) override;
    void loaded() override;
};
