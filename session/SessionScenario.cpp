// Scenario values of a session, as a player sees them: "car.health" (the local car's
// health, "none" without one), "player.mode" ("car", "walking" or "bicycle"),
// "bicycle.speed" (the ridden bicycle's km/h, "none" without one),
// "session.controls" ("open" or "closed") and "dashboard.speed" (the number shown).
#include "session/SessionScenario.h"

#include <cstdio>
#include <optional>
#include <string>

#include "core/GameLinks.h"
#include "core/GameManager.h"
#include "platform/bicycle/Bicycle.h"
#include "platform/engine/World.h"
#include "platform/runner/Scenario.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleKit.h"
#include "session/GameScript.h"
#include "session/ui/DashboardScript.h"

namespace Tolvane {
// Each value is a function that looks up its objects when it is read, so registering needs no
// running session, and a later read follows whichever car, bicycle or dashboard exists then.
void registerSessionScenario() {
    using Platform::Scenario;
    Scenario::addValue("car.health", []() -> std::optional<std::string> {
        auto* local = GameManager::instance().playerRefference.get();
        if (!local) return std::string("none");
        char buf[32];
        // The health comes through a link, with 0.0 handed over as the fallback answer. One
        // decimal is kept, so 87.46 reads "87.5".
        std::snprintf(buf, sizeof buf, "%.1f", askLink(GameLinks::get().carHealth, "carHealth", 0.0f, *local));
        return std::string(buf);
    });
    Scenario::addValue("player.mode", []() -> std::optional<std::string> {
        GameScript* session = GameManager::instance().gameScript.get();
        // The bicycle is tested first, so riding reads "bicycle" even while carController is still
        // set. Walking is asked of the car, so without a car the answer is "none", not "walking".
        if (session && session->currentBicycle) return std::string("bicycle");
        Platform::CarController* car = GameManager::instance().carController.get();
        if (car && askLink(GameLinks::get().isWalking, "isWalking", false, *car)) return std::string("walking");
        return std::string(car ? "car" : "none");
    });
    Scenario::addValue("bicycle.speed", []() -> std::optional<std::string> {
        GameScript* session = GameManager::instance().gameScript.get();
        // A missing session and a session without a bicycle both end as null here and read "none".
        Platform::BicycleController* bike = session ? session->currentBicycle.get() : nullptr;
        if (!bike) return std::string("none");
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", bike->speed());
        return std::string(buf);
    });
    Scenario::addValue("session.controls", []() -> std::optional<std::string> {
        return std::string(GameScript::inputsOpen() ? "open" : "closed");
    });
    Scenario::addValue("dashboard.speed", []() -> std::optional<std::string> {
        auto* dash = Platform::Worlds::findObjectOfType<UI::GameUI::DashboardScript>();
        if (!dash || !dash->speedometer) return std::string("none");
        // Returns the text the speedometer holds, not a speed computed anew, so a scenario checks
        // what the dashboard displays.
        return dash->speedometer->text();
    });
}
} // namespace Tolvane
