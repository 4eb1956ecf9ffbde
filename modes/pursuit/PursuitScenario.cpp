// Scenario values of a pursuit run: "pursuit.level", "pursuit.health",
// "pursuit.timer" (the level's remaining seconds), "pursuit.police" (police cars in
// the world) and "pursuit.chasing" (how many of them are within 60 m of the player);
// the command "pursuit-pickup" puts the player's car on the nearest repair item, as a
// player who drove there (the item's trigger does the rest); "pursuit-fall" throws the
// car off the world and "pursuit.onRoad" tells when it stands on the road again;
// "pursuit-health N" sets the run's health (a test lever, like setting the money: the
// kept scenario uses it so that its steps do not hang on how the police's rams fall).
#include <cstdio>
#include "modes/pursuit/PursuitScenario.h"

#include <optional>
#include <string>

#include "core/GameManager.h"
#include "modes/pursuit/PolicePursuitManager.h"
#include "modes/pursuit/PursuitLevelInfoScript.h"
#include "platform/engine/World.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/runner/Scenario.h"
#include "platform/vehicle/CarController.h"

namespace Tolvane {
namespace {

constexpr float kChaseDistance = 60;
constexpr float kFallAside = 80, kFallDepth = -25;

std::string number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
    return buf;
}

bool registerPursuitValues() {
    using Platform::Scenario;
    Scenario::addValue("pursuit.level", []() -> std::optional<std::string> {
        return std::to_string(PolicePursuitManager::Instance().CurrentLevel());
    });
    Scenario::addValue("pursuit.health", []() -> std::optional<std::string> {
        return number(PolicePursuitManager::Instance().carHealth);
    });
    Scenario::addValue("pursuit.timer", []() -> std::optional<std::string> {
        return number(PolicePursuitManager::Instance().TimerTime());
    });
    Scenario::addValue("pursuit.police", []() -> std::optional<std::string> {
        return std::to_string(Platform::Worlds::findAllWithTag("Police").size());
    });
    Scenario::addValue("pursuit.chasing", []() -> std::optional<std::string> {
        Platform::CarController* car = GameManager::instance().carController.get();
        if (!car) return std::string("0");
        const Platform::Vector3 at = car->gameObject().position();
        int near = 0;
        for (Platform::GameObject* police : Platform::Worlds::findAllWithTag("Police"))
            if (Platform::Vector3::distance(police->position(), at) <= kChaseDistance) ++near;
        return std::to_string(near);
    });
    Scenario::addValue("pursuit.onRoad", []() -> std::optional<std::string> {
        Platform::CarController* car = GameManager::instance().carController.get();
        if (!car) return std::nullopt;
        const Platform::Rigidbody* body = car->rigid();
        const auto ground = Platform::Physics::raycast(car->gameObject().position() + Platform::Vector3{0, 1, 0},
                                                       Platform::Vector3{0, -1, 0}, 2.5f, Platform::Physics::groundLayers(),
                                                       Platform::QueryTriggerInteraction::Ignore);
        return std::string(ground && body && !body->isKinematic() ? "true" : "false");
    });
    using C = Scenario::Context;
    using R = Scenario::Result;
    Scenario::addCommand(
        "pursuit-pickup",
        [](C& c) {
            Platform::CarController* car = GameManager::instance().carController.get();
            Platform::GameObject* holder = Platform::Worlds::findWithTag("RepairHolder");
            Platform::GameObject* nearest = nullptr;
            if (car && holder) {
                float best = 0;
                for (Platform::GameObject* place : holder->children()) {
                    if (place->childCount() == 0) continue;
                    Platform::GameObject* item = place->child(0);
                    float d = Platform::Vector3::distance(item->position(), car->gameObject().position());
                    if (!nearest || d < best) nearest = item, best = d;
                }
            }
            if (!nearest) {
                c.failure = "no repair item lies on the map";
                return R::Fail;
            }
            car->gameObject().position(nearest->position() + Platform::Vector3{0, 0.5f, 0});
            return R::Done;
        },
        [](const Scenario::Step& s) -> std::string { return s.args.empty() ? std::string() : "usage: pursuit-pickup"; });
    Scenario::addCommand(
        "pursuit-fall",
        [](C& c) {
            Platform::CarController* car = GameManager::instance().carController.get();
            if (!car) {
                c.failure = "no player's car";
                return R::Fail;
            }
            // Over the edge: far beside the road, under the ground, falling.
            Platform::GameObject& g = car->gameObject();
            g.position(g.position() + Platform::Vector3{kFallAside, kFallDepth, 0});
            if (Platform::Rigidbody* body = car->rigid()) body->velocity({0, -15, 0});
            return R::Done;
        },
        [](const Scenario::Step& s) -> std::string { return s.args.empty() ? std::string() : "usage: pursuit-fall"; });
    Scenario::addCommand(
        "pursuit-health",
        [](C& c) {
            PolicePursuitManager::Instance().carHealth = static_cast<float>(Scenario::numberArg(c.step, 0));
            for (auto* panel : Platform::Worlds::findObjectsOfType<PursuitLevelInfoScript>()) panel->updateHealthBar();
            return R::Done;
        },
        [](const Scenario::Step& s) -> std::string {
            if (s.args.size() != 1) return "usage: pursuit-health HEALTH";
            return Scenario::checkNumber(s, 0, "HEALTH", 0, 100);
        });
    return true;
}

} // namespace

void registerPursuitScenario() { registerPursuitValues(); }

} // namespace Tolvane
