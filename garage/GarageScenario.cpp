// Scenario values of the garage: "garage.car" (the member name of the car on the
// stand, "none" without one), "garage.carName" (the display name shown for it),
// "garage.camera" (the garage camera's state: "follow",
// "glide", "orbit" or "free"; "none" outside the garage), "garage.inCircle" and
// "profile.character" (the stored character name).
//
// The shown car (the garage's car on the stand, elsewhere the player's car):
// "car.value:SUFFIX" reads its stored value under its key prefix + SUFFIX
// ("car.value:_suspension"); a key it does not have fails the step naming the key.
// What the car really shows: "car.bodyColor", "car.glassColor", "car.diskColor" (the
// renderers' colours), "car.disk" (the disk model mounted on the first wheel),
// "car.wheelRadius" (the front left wheel collider's radius), "car.suspensionFront",
// "car.suspensionBack" (the left wheel colliders' suspension distance), "car.spring"
// (the front left wheel collider's spring) and "car.tcs"
// (the controller's traction control strength). All are "none" without a car.
//
// The command "pick-colour PICKER DX DY" drags the pointer of the colour picker below
// the named object to (DX, DY) canvas units from its wheel's centre, as a finger would.
#include "garage/GarageScenario.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <optional>
#include <string>

#include "customization/VehicleCustomizer.h"
#include "customization/VehicleWheelsCustomizer.h"
#include "garage/ColorPicker.h"
#include "garage/Garage.h"
#include "platform/engine/World.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/RenderComponents.h"
#include "platform/runner/Scenario.h"
#include "platform/store/StoredSettings.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleKit.h"
#include "platform/vehicle/VehicleWheelCollider.h"
#include "profile/CarData.h"
#include "profile/PlayerModel.h"

namespace Tolvane {
namespace {

using Value = std::optional<std::string>;

Platform::GameObject* shownCar() {
    if (GarageController* garage = GarageController::instance()) return garage->currentCar();
    Platform::CarController* player = Platform::VehicleKit::activePlayerVehicle();
    return player ? &player->gameObject() : nullptr;
}

VehicleCustomizer* shownCustomizer() {
    Platform::GameObject* car = shownCar();
    return car ? car->getComponent<VehicleCustomizer>() : nullptr;
}

std::string number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

// A wheel collider of the shown car: the front left one or the rear left one.
Platform::WheelCollider* shownWheel(bool front) {
    Platform::GameObject* car = shownCar();
    auto* controller = car ? car->getComponent<Platform::CarController>() : nullptr;
    if (!controller) return nullptr;
    Platform::VehicleWheelCollider* w = front ? controller->frontLeftWheel.get() : controller->rearLeftWheel.get();
    return w ? w->wheelCollider() : nullptr;
}

Value storedValue(const std::string& suffix, std::string& error) {
    VehicleCustomizer* customizer = shownCustomizer();
    CarData* data = customizer ? customizer->carDataHolder() : nullptr;
    if (!data) return std::string("none");
    const std::string key = data->prefix() + suffix;
    auto described = Platform::StoredSettings::describe(key);
    if (!described) {
        error = "the car " + data->prefix() + " has no stored value under \"" + key + "\"";
        return std::nullopt;
    }
    auto space = described->find(' ');
    return space == std::string::npos ? *described : described->substr(space + 1);
}

Platform::Scenario::Result pickColour(Platform::Scenario::Context& c) {
    Platform::GameObject* o = Platform::Worlds::find(c.step.args[0]);
    ar_colorPicker* picker = o ? o->getComponentInChildren<ar_colorPicker>() : nullptr;
    if (!picker || !picker->rect) {
        c.failure = "no colour picker showing under an object named " + c.step.args[0];
        return Platform::Scenario::Result::Fail;
    }
    const Platform::Vector2 centre = picker->rect->screenRect().center();
    Platform::PointerEventData drag;
    drag.position = {centre.x + static_cast<float>(Platform::Scenario::numberArg(c.step, 1)) * picker->canvasScale,
                     centre.y + static_cast<float>(Platform::Scenario::numberArg(c.step, 2)) * picker->canvasScale};
    drag.pressed = &picker->gameObject();
    picker->onDrag(drag);
    return Platform::Scenario::Result::Done;
}

std::string checkPickColour(const Platform::Scenario::Step& s) {
    if (s.args.size() != 3) return "usage: pick-colour PICKER DX DY";
    // Canvas units from the picker's centre, at most 10000 either way.
    std::string error = Platform::Scenario::checkNumber(s, 1, "DX", -10000, 10000);
    return error.empty() ? Platform::Scenario::checkNumber(s, 2, "DY", -10000, 10000) : error;
}

void registerCarValues() {
    using Platform::Scenario;
    Scenario::addValueFamily("car.value", storedValue);
    Scenario::addCommand("pick-colour", pickColour, checkPickColour);
    Scenario::addValue("car.bodyColor", []() -> Value {
        VehicleCustomizer* c = shownCustomizer();
        if (!c || c->bodyColorMaterials.empty() || !c->bodyColorMaterials.front()) return std::string("none");
        return Platform::toString(c->bodyColorMaterials.front()->color);
    });
    Scenario::addValue("car.glassColor", []() -> Value {
        VehicleCustomizer* c = shownCustomizer();
        if (!c || !c->windowGlassMaterial) return std::string("none");
        return Platform::toString(c->windowGlassMaterial->color);
    });
    Scenario::addValue("car.diskColor", []() -> Value {
        Platform::GameObject* car = shownCar();
        auto* w = car ? car->getComponent<VehicleWheelsCustomizer>() : nullptr;
        if (!w || w->currentDisks.empty() || !w->currentDisks.front()) return std::string("none");
        return Platform::toString(w->currentDisks.front()->color);
    });
    Scenario::addValue("car.disk", []() -> Value {
        Platform::GameObject* car = shownCar();
        auto* w = car ? car->getComponent<VehicleWheelsCustomizer>() : nullptr;
        if (!w || w->wheelParents.empty() || !w->wheelParents.front()) return std::string("none");
        for (Platform::GameObject* child : w->wheelParents.front()->children()) {
            if (!child->alive() || child->name().rfind("Disk", 0) != 0) continue;
            std::string name = child->name();
            if (auto clone = name.find("(Clone)"); clone != std::string::npos) name.erase(clone);
            return name;
        }
        return std::string("none");
    });
    Scenario::addValue("car.wheelRadius", []() -> Value {
        Platform::WheelCollider* w = shownWheel(true);
        return w ? number(w->radius) : std::string("none");
    });
    Scenario::addValue("car.suspensionFront", []() -> Value {
        Platform::WheelCollider* w = shownWheel(true);
        return w ? number(w->suspensionDistance) : std::string("none");
    });
    Scenario::addValue("car.suspensionBack", []() -> Value {
        Platform::WheelCollider* w = shownWheel(false);
        return w ? number(w->suspensionDistance) : std::string("none");
    });
    Scenario::addValue("car.spring", []() -> Value {
        Platform::WheelCollider* w = shownWheel(true);
        return w ? number(w->spring) : std::string("none");
    });
    Scenario::addValue("car.tcs", []() -> Value {
        Platform::GameObject* car = shownCar();
        auto* controller = car ? car->getComponent<Platform::CarController>() : nullptr;
        return controller ? number(controller->TCSStrength) : std::string("none");
    });
}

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

void registerGarageScenario() {
    registerGarageValues();
    registerCarValues();
}

} // namespace Tolvane
