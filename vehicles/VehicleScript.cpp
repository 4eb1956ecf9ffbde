#include "vehicles/VehicleScript.h"

#include "core/GameManager.h"
#include "core/WorldManager.h"
#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleWheelCollider.h"
#include "session/GameScript.h"
#include "session/ui/GameUIController.h"

namespace Tolvane {

using Platform::GameObject;

namespace {
void setWheelsEnabled(GameObject& car, bool on) {
    for (auto* w : car.getComponentsInChildren<Platform::VehicleWheelCollider>(true)) w->enabled(on);
}
} // namespace

void VehicleScript::start() {
    // Two independent steps: a car shown in the garage loses its extra collider
    // whatever the game type the player comes back from.
    if (GameManager::instance().gameType != Enums::GameType::Local) Component::destroy(this);
    if (WorldManager::instance().currentMainWorld() == Enums::MainWorlds::Garage)
        if (auto* extra = additionalCollider.get()) Component::destroy(extra);
}

void VehicleScript::walkOrDrive() {
    walkBool = !walkBool;
    if (GameScript* session = GameManager::instance().gameScript.get()) session->setCharacter(walkBool, walk.get());
    else Platform::Log::warning("walkOrDrive: no session to put the driver out or in");
    using namespace UI::GameUI;
    if (GameUIController* ui = GameUIController::instance()) {
        if (walkBool) ui->changeUI<CharacterUIScript>();
        else ui->changeUI<MainUIScript>();
    }
    // A car left standing does not drive off with the walker's keys.
    if (auto* car = gameObject().getComponent<Platform::CarController>()) car->canControl = !walkBool;
}

void VehicleScript::goToNearChechkpoint() {
    const std::vector<GameObject*> points = Platform::Worlds::findAllWithTag(kRepairPointTag);
    if (points.empty()) return;
    Platform::CarController* cc = GameManager::instance().carController.get();
    GameObject* car = cc ? &cc->gameObject() : &gameObject();
    const Platform::Vector3 at = car->position();
    GameObject* nearest = points.front();
    float best = (nearest->position() - at).sqrMagnitude();
    for (std::size_t i = 1; i < points.size(); ++i) {
        const float d = (points[i]->position() - at).sqrMagnitude();
        if (d < best) {
            best = d;
            nearest = points[i];
        }
    }
    if (auto* rb = car->getComponent<Platform::Rigidbody>()) rb->isKinematic(true);
    setWheelsEnabled(*car, false);
    car->position(nearest->position() + Platform::Vector3{0, kRepairLift, 0});
    startRoutine(releaseAfterRepair(car));
    goingToNearPosition = false;
}

Platform::Routine VehicleScript::releaseAfterRepair(Platform::Ref<GameObject> car) {
    co_await Platform::Wait::seconds(0.1f);
    if (GameObject* c = car.get()) {
        if (auto* rb = c->getComponent<Platform::Rigidbody>()) rb->isKinematic(false);
        setWheelsEnabled(*c, true);
    }
}

void VehicleScript::visitFields(Platform::FieldVisitor& v) {
    v.field("bottom", bottom);
    v.field("walk", walk);
    v.field("additionalCollider", additionalCollider);
    v.field("walkBool", walkBool);
    v.field("goingToNearPosition", goingToNearPosition);
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::VehicleScript, "VehicleScript")
