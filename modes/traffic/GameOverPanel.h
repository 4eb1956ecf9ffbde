#pragma once
// The traffic worlds' results panel. When the kit reports the crash that ends a run,
// the run's money is paid at once (exactly once per run: leaving within the next
// second loses nothing) and the panel shows the counters and their money after 1 s
// of real time, also when the game's time stands still.

#include "modes/traffic/TrafficPayout.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

namespace Tolvane::Platform {
class Text;
class TrafficPlayer;
} // namespace Tolvane::Platform

namespace Tolvane {

class GameOverPanel : public Platform::Component {
public:
    static constexpr const char* kCurrencyKey = "Currency";

    Platform::Ref<Platform::GameObject> content;
    Platform::Ref<Platform::Text> totalScore, totalDistance, totalNearMiss, totalOverspeed;
    Platform::Ref<Platform::Text> totalDistanceMoney, totalNearMissMoney, totalOverspeedMoney;
    Platform::Ref<Platform::Text> totalMoney;

    // The traffic kit's money multipliers (0 without a traffic manager).
    int totalDistanceMoneyMP() const;
    int totalNearMissMoneyMP() const;
    int totalOverspeedMoneyMP() const;
    int totalOppositeDirectionMP() const;

    // The last run's money, as paid.
    const TrafficPayout& payout() const { return payout_; }
    int paidRuns() const { return paidRuns_; }

    void onPlayerDied(Platform::TrafficPlayer* player);
    void onRetry();
    void onGarage();

    void onEnable() override;
    void onDisable() override;
    void visitFields(Platform::FieldVisitor& v) override;

private:
    Platform::Routine showResults(float score, float distance, int nearMiss, float highSpeed);
    Platform::Ref<Platform::TrafficPlayer> paidFor_;
    TrafficPayout payout_;
    int paidRuns_ = 0;
};

// Holds a traffic world's car at the road's height (0.16) every physics step.
class TrafficCarPosition : public Platform::Component {
public:
    void fixedUpdate() override;
};

} // namespace Tolvane
