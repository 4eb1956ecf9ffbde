#pragma once
// The money of a traffic run: what each counter earns with its multiplier, rounded
// down in single precision. The player is paid the total the results panel shows,
// the sum of all four (the opposite-direction money included).

#include <cmath>
#include <cstdint>

namespace Tolvane {

struct TrafficMultipliers {
    std::int32_t distance = 0, nearMiss = 0, highSpeed = 0, opposite = 0;
};

struct TrafficPayout {
    int distanceMoney = 0;
    int nearMissMoney = 0;
    int highSpeedMoney = 0;
    int oppositeMoney = 0;
    int total = 0; // shown and paid

    static TrafficPayout of(float distance, int nearMiss, float highSpeed, float opposite, const TrafficMultipliers& m) {
        auto down = [](float v) {
            const float f = std::floor(v);
            if (!(f > 0)) return 0; // negatives and NaN pay nothing
            return f >= 2147483647.0f ? 2147483647 : static_cast<int>(f);
        };
        TrafficPayout p;
        p.distanceMoney = down(distance * static_cast<float>(m.distance));
        p.nearMissMoney = down(static_cast<float>(nearMiss) * static_cast<float>(m.nearMiss));
        p.highSpeedMoney = down(highSpeed * static_cast<float>(m.highSpeed));
        p.oppositeMoney = down(opposite * static_cast<float>(m.opposite));
        const long long sum = static_cast<long long>(p.distanceMoney) + p.nearMissMoney + p.highSpeedMoney + p.oppositeMoney;
        p.total = sum > 2147483647LL ? 2147483647 : static_cast<int>(sum);
        return p;
    }
};

} // namespace Tolvane
