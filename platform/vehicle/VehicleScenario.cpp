// Scenario values of the player's car: "car.speed" (km/h) and "car.position".
#include "platform/vehicle/VehicleScenario.h"

#include <cstdio>
#include <optional>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/runner/Scenario.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleKit.h"

namespace Tolvane::Platform {
void registerCarScenario() {
    // The player's car is looked up on each read, so the value follows a change of car; with no
    // car it reads as the text "none", not as an absent value.
    Scenario::addValue("car.speed", []() -> std::optional<std::string> {
        CarController* car = VehicleKit::activePlayerVehicle();
        if (!car) return std::string("none");
        char buf[32];
        // One decimal is kept, so 87.26 reads as "87.3"; snprintf cuts the text to the buffer.
        std::snprintf(buf, sizeof buf, "%.1f", car->speed);
        return std::string(buf);
    });
    Scenario::addValue("car.position", []() -> std::optional<std::string> {
        CarController* car = VehicleKit::activePlayerVehicle();
        if (!car) return std::string("none");
        return toString(car->gameObject().position());
    });
}
} // namespace Tolvane::Platform
