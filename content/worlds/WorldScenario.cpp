// Scenario commands of the worlds (listed in docs/scenarios.md, "Worlds"):
//   spawn-car CAR [SPOT]   the car template "Vehicles/" + CAR at the active world's
//                          object tagged "StartPosition" (or the object named SPOT),
//                          made the player's vehicle; the follow camera takes it (the
//                          world's main camera follows it, or a new "Follow camera").

#include "content/worlds/WorldScenario.h"

#include <string>

#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "platform/render/RenderComponents.h"
#include "platform/runner/Scenario.h"
#include "platform/vehicle/CarCamera.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleKit.h"

namespace Tolvane {

namespace {

using Platform::Scenario;
using R = Scenario::Result;
using C = Scenario::Context;
using S = Scenario::Step;

// The spot in the active world: the named object, else the first start position.
Platform::GameObject* spawnSpot(const std::string& name) {
    using Platform::Worlds;
    Platform::World* active = Worlds::active();
    if (!name.empty()) {
        Platform::GameObject* o = Worlds::find(name);
        return o && o->world() == active ? o : nullptr;
    }
    for (Platform::GameObject* o : Worlds::findAllWithTag("StartPosition"))
        if (o->world() == active) return o;
    return nullptr;
}

// The follow camera of the player's car: the kit's, else the active world's main
// camera made to follow, else a new one in the active world.
Platform::CarCamera* followCamera() {
    using namespace Platform;
    if (CarCamera* cam = VehicleKit::activePlayerCamera()) return cam;
    if (Camera* main = Camera::activeIn(Worlds::active()); main && main->gameObject().tag() == "MainCamera")
        return main->gameObject().addComponent<CarCamera>();
    GameObject* o = GameObject::create("Follow camera");
    o->tag("MainCamera");
    Camera* c = o->addComponent<Camera>();
    c->farClipPlane = 1500;
    return o->addComponent<CarCamera>(); // registers itself as the kit's camera
}

R spawnCar(C& c) {
    using namespace Platform;
    const std::string& car = c.step.args[0];
    const std::string spotName = c.step.args.size() > 1 ? c.step.args[1] : std::string();
    GameObject* spot = spawnSpot(spotName);
    if (!spot) {
        c.failure = spotName.empty() ? "the active world has no object tagged StartPosition"
                                     : "the active world has no object \"" + spotName + "\"";
        return R::Fail;
    }
    const Template* tpl = Resources::load<Template>("Vehicles/" + car);
    if (!tpl) {
        c.failure = "no car template \"Vehicles/" + car + "\"";
        return R::Fail;
    }
    CarCamera* cam = followCamera();
    CarController* controller = VehicleKit::spawn(tpl, spot->position(), spot->rotation(), true);
    if (!controller) {
        c.failure = "\"Vehicles/" + car + "\" is not a car";
        return R::Fail;
    }
    cam->setTarget(controller);
    Log::info("spawn-car: " + car + " at " + spot->name() + " in " + spot->world()->name());
    return R::Done;
}

} // namespace

void registerWorldScenario() {
    Scenario::addCommand("spawn-car", spawnCar, [](const S& s) -> std::string {
        return s.args.empty() || s.args.size() > 2 ? "usage: spawn-car CAR [SPOT]" : std::string();
    });
}

} // namespace Tolvane
