// What the traffic kit needs from the game (adverts, sounds, the way back to the
// garage, the player's car), and the scenario values of a run: "traffic.score",
// "traffic.distance", "traffic.nearMiss", "traffic.highSpeed", "traffic.opposite",
// "traffic.cars" and "traffic.dead"; the command "traffic-ahead METRES" puts a slow
// traffic car in the player's lane that far ahead.
#include <cmath>
#include <cstdio>
#include "modes/traffic/TrafficGame.h"

#include <optional>
#include <string>

#include "core/GameManager.h"
#include "core/WorldManager.h"
#include "platform/runner/Scenario.h"
#include "platform/traffic/Traffic.h"
#include "profile/PlayerModel.h"
#include "services/AdsController.h"
#include "services/SoundEffects.h"

namespace Tolvane {
namespace {

using Platform::TrafficManager;
using Platform::TrafficPlayer;

// Returns an optional only to fit the scenario's value functions; it is never empty.
std::optional<std::string> number(double v, const char* format) {
    char buf[48];
    std::snprintf(buf, sizeof buf, format, v);
    return std::string(buf);
}

// Fills the kit's service table through a reference, so the entries stay after this returns. The
// functions capture nothing and look up the game's singletons when called, so the kit gets the
// current sound settings, selected car and game type rather than those at start-up.
bool setUpTraffic() {
    auto& s = Platform::trafficServices();
    s.interstitial = [](const std::string& tag) { AdsController::loadAndShowInterstitial(tag); };
    s.showBanner = [] { AdsController::showBannerAd(); };
    s.hideBanner = [] { AdsController::hideBannerAd(); };
    s.buttonSound = [] { SoundEffects::playClick(); };
    s.soundOff = [] { return PlayerModel::instance().soundOff(); };
    s.soundVolume = [] { return PlayerModel::instance().soundVolume(); };
    s.toMainMenu = [] { WorldManager::instance().loadPreloader(Enums::MainWorlds::Garage); };
    s.reloadWorld = [] { WorldManager::instance().reloadCurrentWorld(); };
    s.playerCarName = [] { return std::string(Enums::enumName(PlayerModel::instance().selectedCar())); };
    s.trafficGame = [] { return GameManager::instance().isTraffic(); };

    using Platform::Scenario;
    // Wraps a reader in the check they all need: without a current player the value is "none", so
    // a reader can use its reference freely. The player is looked up at each reading, which lets
    // the same value follow a new run. The reader is captured by copy because the parameter is
    // gone once the wrapper returns.
    auto player = [](auto read) {
        return [read]() -> std::optional<std::string> {
            TrafficPlayer* p = TrafficPlayer::current();
            if (!p) return std::string("none");
            return read(*p);
        };
    };
    // The format fixes the text a scenario sees: a distance of 12.3456 reads "12.346". The score
    // is rounded here, so 1234.7 reads "1235", while the results panel rounds down to 1234.
    Scenario::addValue("traffic.score", player([](TrafficPlayer& p) { return number(p.score, "%.0f"); }));
    Scenario::addValue("traffic.distance", player([](TrafficPlayer& p) { return number(p.distance, "%.3f"); }));
    Scenario::addValue("traffic.nearMiss", player([](TrafficPlayer& p) { return number(p.nearMiss, "%.0f"); }));
    Scenario::addValue("traffic.highSpeed", player([](TrafficPlayer& p) { return number(p.highSpeed, "%.2f"); }));
    Scenario::addValue("traffic.opposite", player([](TrafficPlayer& p) { return number(p.opposite, "%.2f"); }));
    Scenario::addValue("traffic.dead", player([](TrafficPlayer& p) {
        return std::optional<std::string>(p.dead ? "true" : "false");
    }));
    // Asks the manager instead of the player, so it does not go through the wrapper and can give a
    // count even without a current player.
    Scenario::addValue("traffic.cars", []() -> std::optional<std::string> {
        TrafficManager* m = TrafficManager::instance();
        return m ? std::to_string(m->carsAlive()) : std::string("none");
    });
    using C = Scenario::Context;
    using S = Scenario::Step;
    // The command has two functions: the first carries out the step, the second checks its
    // arguments and returns a message about them.
    Scenario::addCommand(
        "traffic-ahead",
        [](C& c) {
            TrafficManager* m = TrafficManager::instance();
            TrafficPlayer* p = TrafficPlayer::current();
            // Both are needed: the player gives the position, the manager the lanes and the car.
            if (!m || !p) {
                c.failure = "no traffic run";
                return Scenario::Result::Fail;
            }
            const Platform::Vector3 at = p->gameObject().position();
            int lane = 0;
            // Finds the lane whose x is nearest to the player's. With lanes at -3, 0 and 3 and the
            // player at 1.2, the distances are 4.2, 1.2 and 1.8, so lane 1 is taken. The strict
            // comparison keeps the lower index when two are equally near.
            for (std::size_t i = 0; i < m->lanes.size(); ++i)
                if (std::abs(m->lanes[i].x - at.x) < std::abs(m->lanes[static_cast<std::size_t>(lane)].x - at.x))
                    lane = static_cast<int>(i);
            // Ahead means towards larger z: a player at z 200 with an argument of 50 gets the car
            // at 250. If no car can be had, the step fails, so a scenario does not go on without
            // the obstacle it asked for.
            if (!m->spawnCar(lane, at.z + static_cast<float>(Scenario::numberArg(c.step, 0)), 10)) {
                c.failure = "no parked traffic car";
                return Scenario::Result::Fail;
            }
            return Scenario::Result::Done;
        },
        [](const S& s) -> std::string {
            // The step reads argument 0 without a check of its own and relies on this test for
            // exactly one argument.
            if (s.args.size() != 1) return "usage: traffic-ahead METRES";
            return Scenario::checkNumber(s, 0, "METRES", 5, 1000);
        });
    return true;
}


} // namespace

void setUpTrafficGame() {
    // A local static is initialised on the first call only, even with several threads; without it
    // the values and the command would be registered again on each call. setUpTraffic() returns
    // true just to give it something to hold.
    static const bool done = setUpTraffic(); // once, however often tests call it
    (void)done;
}

} // namespace Tolvane
