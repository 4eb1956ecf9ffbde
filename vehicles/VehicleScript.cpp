/*
 * Switches a player between driving and walking, and returns a car to the nearest repair point.
 * walkOrDrive flips one flag and sets the session's character, the UI and the car's control from
 * it. goToNearChechkpoint collects the tagged points, picks one through nearestPoint and passes it
 * to putBack, which freezes and moves the car; the routine releaseAfterRepair lets it go a moment
 * later.
 */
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
    // Flipped first, as everything below reads the new value: true means on foot. A missing
    // session is only logged, and the UI and the car's control still change.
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
    const std::vector<GameObject*> found = Platform::Worlds::findAllWithTag(kRepairPointTag);
    if (found.empty()) return;
    // The game's current car is preferred; without one, the object carrying this script is moved.
    Platform::CarController* cc = GameManager::instance().carController.get();
    GameObject* car = cc ? &cc->gameObject() : &gameObject();
    std::vector<Platform::Vector3> points;
    points.reserve(found.size());
    for (GameObject* p : found) points.push_back(p->position());
    // nearestPoint gives null just for an empty list, which the early return has ruled out.
    putBack(*this, *car, *nearestPoint(points, car->position()));
    goingToNearPosition = false;
}

// Squared distances rank the points without a square root: 3 m and 4 m compare as 9 and 16. The
// result points into `points`, so it must not outlive that vector.
const Platform::Vector3* VehicleScript::nearestPoint(const std::vector<Platform::Vector3>& points, Platform::Vector3 at) {
    const Platform::Vector3* nearest = nullptr;
    float best = 0;
    for (const Platform::Vector3& p : points) {
        const float d = (p - at).sqrMagnitude();
        if (!nearest || d < best) {
            best = d;
            nearest = &p;
        }
    }
    return nearest;
}

namespace {
// Holds a Ref instead of a plain pointer because the car may be destroyed during the wait; the
// release is then skipped.
Platform::Routine releaseAfterRepair(Platform::Ref<GameObject> car) {
    co_await Platform::Wait::seconds(0.1f);
    if (GameObject* c = car.get()) {
        // Leaving the kinematic state starts the body at rest.
        if (auto* rb = c->getComponent<Platform::Rigidbody>()) rb->isKinematic(false);
        setWheelsEnabled(*c, true);
    }
}
} // namespace

void VehicleScript::putBack(Platform::Component& runner, GameObject& car, Platform::Vector3 point, bool upright) {
    // Made kinematic before the move, so gravity and other forces do not act on the body while it
    // is placed and held.
    if (auto* rb = car.getComponent<Platform::Rigidbody>()) rb->isKinematic(true);
    setWheelsEnabled(car, false);
    car.position(point + Platform::Vector3{0, kRepairLift, 0});
    if (upright) {
        // Level on the heading of its nose; a car standing on its nose keeps the world's forward.
        Platform::Vector3 nose = car.rotation() * Platform::Vector3::forward();
        // Leaves the horizontal part of the nose direction. Pitched up by 60 degrees it is 0.5
        // long, 0.25 squared, and gives a heading; at 0.01 or shorter (1e-4 squared) it is too
        // short to give one.
        nose.y = 0;
        car.rotation(nose.sqrMagnitude() > 1e-4f ? Platform::Quaternion::lookRotation(nose) : Platform::Quaternion::identity());
    }
    // putBack returns with the car still frozen, so callers must not expect it to be drivable at
    // once.
    runner.startRoutine(releaseAfterRepair(&car));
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
