// Scenario values of the garage: "garage.car" (the member name of the car on the
// stand, "none" without one), "garage.carName" (the display name shown for it),
// "garage.camera" (the garage camera's state: "follow",
// "glide", "orbit" or "free"; "none" outside the garage), "garage.inCircle" and
// "profile.character" (the stored character name).
#include "garage/GarageScenario.h"

#include <optional>
#include <string>

#include "garage/Garage.h"
#include "platform/runner/Scenario.h"
#include "platform/ui/Graphic.h"
#include "profile/PlayerModel.h"

namespace Tolvane {
namespace {

bool registerGarageValues() {
    using Platform::Scenario;
    Scenario::addValue("garage.car", []() -> std::optional<std::string> {
        GarageController* garage = GarageController::instance();
        Platform::GameObject* car = garage ? garage->currentCar() : nullptr;
        return car ? car->name() : std::string("none");
    });
    Scenario::addValue("garage.carName", []() -> std::optional<std::string> {
        GarageController* garage = GarageController::instance();
        Platform::Text* label = garage ? garage->currentCarName.get() : nullptr;
        return label ? label->text() : std::string("none");
    });
    Scenario::addValue("garage.camera", []() -> std::optional<std::string> {
        if (!GarageController::instance()) return std::string("none");
        return CameraController::Instance()->state();
    });
    Scenario::addValue("garage.inCircle", []() -> std::optional<std::string> {
        GarageController* garage = GarageController::instance();
        return std::string(garage && garage->isPlayerInCirlce() ? "true" : "false");
    });
    Scenario::addValue("profile.character", []() -> std::optional<std::string> {
        return PlayerModel::instance().character();
    });
    return true;
}


} // namespace

void registerGarageScenario() { registerGarageValues(); }

} // namespace Tolvane
