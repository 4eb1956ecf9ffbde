#pragma once
// World length units per kilometre and per mile, and the conversions.

#include "shared/Enums.h"

class UnitConverter {
public:
    static constexpr float KM_PARAM = 400.0f;
    static constexpr float MILE_PARAM = 640.0f;

    static constexpr float distanceToKM(float value) { return value / KM_PARAM; }
    static constexpr float distanceToMile(float value) { return value / MILE_PARAM; }
    static constexpr float distanceTo(float value, Tolvane::Enums::SpeedType speedType) {
        return speedType == Tolvane::Enums::SpeedType::MILE ? value / MILE_PARAM : value / KM_PARAM;
    }
};
