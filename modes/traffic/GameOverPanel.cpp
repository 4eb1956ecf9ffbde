/*
 * Pays for a traffic run when the player's death is reported, then fills the results panel.
 * onPlayerDied() does the paying and starts showResults(), which waits before it touches the
 * panel, so the money does not depend on the display. The amounts pass between the two in payout_,
 * the run's counters as arguments. The retry and garage buttons leave the results by loading a
 * world. A separate small component keeps a car at a fixed height.
 */
#include "modes/traffic/GameOverPanel.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "shared/Enums.h"
#include "core/WorldManager.h"
#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"
#include "platform/store/StoredSettings.h"
#include "platform/traffic/Traffic.h"
#include "platform/ui/Actions.h"
#include "platform/ui/Graphic.h"
#include "profile/PlayerModel.h"
#include "services/AdsController.h"
#include "services/SoundEffects.h"

namespace Tolvane {

using Platform::TrafficManager;

namespace {
// Taking a double lets whole and fractional counters share one helper. A text that is not wired is
// skipped, and longer output is cut at 47 characters.
void put(const Platform::Ref<Platform::Text>& t, const char* format, double v) {
    if (Platform::Text* text = t.get()) {
        char buf[48];
        std::snprintf(buf, sizeof buf, format, v);
        text->text(buf);
    }
}
} // namespace

// These four look the manager up on each call, so the payout uses the multipliers as they stand at
// the moment of death.
int GameOverPanel::totalDistanceMoneyMP() const { return TrafficManager::instance() ? TrafficManager::instance()->distanceMoney : 0; }
int GameOverPanel::totalNearMissMoneyMP() const { return TrafficManager::instance() ? TrafficManager::instance()->nearMissMoney : 0; }
int GameOverPanel::totalOverspeedMoneyMP() const { return TrafficManager::instance() ? TrafficManager::instance()->highSpeedMoney : 0; }
int GameOverPanel::totalOppositeDirectionMP() const { return TrafficManager::instance() ? TrafficManager::instance()->oppositeMoney : 0; }

void GameOverPanel::visitFields(Platform::FieldVisitor& v) {
    v.field("content", content);
    v.field("totalScore", totalScore);
    v.field("totalDistance", totalDistance);
    v.field("totalNearMiss", totalNearMiss);
    v.field("totalOverspeed", totalOverspeed);
    v.field("totalDistanceMoney", totalDistanceMoney);
    v.field("totalNearMissMoney", totalNearMissMoney);
    v.field("totalOverspeedMoney", totalOverspeedMoney);
    v.field("totalMoney", totalMoney);
}

// Adding and removing must name the same object and method to match. While the panel is disabled,
// it does not hear of a death and pays nothing.
void GameOverPanel::onEnable() { Platform::TrafficPlayer::playerDied().add(this, &GameOverPanel::onPlayerDied); }
void GameOverPanel::onDisable() { Platform::TrafficPlayer::playerDied().remove(this, &GameOverPanel::onPlayerDied); }

void GameOverPanel::onPlayerDied(Platform::TrafficPlayer* player) {
    // The player object stands for the run: a repeated report for the same one is ignored, while a
    // different player object is paid again.
    if (!player || paidFor_.get() == player) return; // one payment per run
    paidFor_ = player;
    const TrafficMultipliers m{totalDistanceMoneyMP(), totalNearMissMoneyMP(), totalOverspeedMoneyMP(),
                               totalOppositeDirectionMP()};
    payout_ = TrafficPayout::of(player->distance, player->nearMiss, player->highSpeed, player->opposite, m);
    ++paidRuns_;
    const int before = Platform::StoredSettings::getInt(kCurrencyKey, 0);
    // The sum is made in long long because int overflow is undefined. A balance of 2147483000 plus
    // 1000 passes INT_MAX (2147483647) and is stored as INT_MAX.
    const long long raised = static_cast<long long>(before) + payout_.total;
    Platform::StoredSettings::setInt(kCurrencyKey, raised > INT_MAX ? INT_MAX : static_cast<int>(raised));
    PlayerModel::instance().earnCurrency(payout_.total, Enums::Currency::Money);
    Platform::Log::info("Traffic: paid " + std::to_string(payout_.total));
    // The counters are handed over by value, so the routine does not need the player object after
    // its wait.
    startRoutine(showResults(player->score, player->distance, player->nearMiss, player->highSpeed));
}

Platform::Routine GameOverPanel::showResults(float score, float distance, int nearMiss, float highSpeed) {
    co_await Platform::Wait::realSeconds(1);
    if (Platform::GameObject* c = content.get()) c->setActive(true);
    // Rounding down first matters because %.0f alone rounds to the nearest: 1234.7 shows as 1234,
    // not 1235.
    put(totalScore, "%.0f", std::floor(score));
    put(totalDistance, "%.2f", distance);
    put(totalNearMiss, "%.0f", nearMiss);
    put(totalOverspeed, "%.1f", highSpeed);
    // The amounts are read from payout_ after the wait and are the ones already paid; nothing is
    // calculated again for the display.
    put(totalDistanceMoney, "%.0f", payout_.distanceMoney);
    put(totalNearMissMoney, "%.0f", payout_.nearMissMoney);
    put(totalOverspeedMoney, "%.0f", payout_.highSpeedMoney);
    put(totalMoney, "%.0f", payout_.total);
}

void GameOverPanel::onRetry() {
    SoundEffects::playClick();
    WorldManager::instance().reloadCurrentWorld();
    AdsController::loadAndShowInterstitial("retry_traffic");
}

void GameOverPanel::onGarage() {
    SoundEffects::playClick();
    // Set back to 1 before the world change, so that a run which slowed or stopped the game's time
    // does not pass that on to the garage.
    Platform::Time::timeScale(1);
    WorldManager::instance().loadPreloader(Enums::MainWorlds::Garage);
    AdsController::loadAndShowInterstitial("from_traffic_to_garage");
}

// Only the height is overwritten; x and z keep what driving gave them. A car lifted to 0.3 is back
// at 0.16 on the next physics step.
void TrafficCarPosition::fixedUpdate() {
    Platform::Vector3 p = gameObject().position();
    p.y = 0.16f;
    gameObject().position(p);
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::GameOverPanel, "GameOverPanel")
TOLVANE_COMPONENT(Tolvane::TrafficCarPosition, "TrafficCarPosition")
TOLVANE_UI_ACTION(Tolvane::GameOverPanel, onRetry)
TOLVANE_UI_ACTION(Tolvane::GameOverPanel, onGarage)
