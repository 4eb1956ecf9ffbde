/*
 * Links a networked car to its parts and fills the mirror of replicated values from them. Init and
 * initOnNewMaster both store the car and run initValues, which finds the parts and then has
 * getVehicleValues copy the car's present state, so the mirror starts from real values instead of
 * defaults. The arena player script is linked afterwards, and doDeath reports the death through
 * that link.
 */
#include "vehicles/VehicleBehaviour.h"

#include "core/GameManager.h"
#include "platform/base/Log.h"
#include "platform/engine/Core.h"

namespace Tolvane {

namespace {
bool inArena() { return GameManager::instance().gameType == Enums::GameType::Arena; }
} // namespace

VehicleRecordShape VehicleBehaviour::recordShape() const { return {inArena(), isBot}; }

VehicleBehaviour* VehicleBehaviour::Init(Platform::GameObject* target, bool bot) {
    synchronisableObject = target;
    initValues(bot);
    if (inArena()) {
        linkArenaPlayerScript(bot);
        health = 100;
    }
    return this;
}

// Differs from Init in two ways: the player script is linked whatever the game type, and health
// continues from the value handed in instead of restarting at 100.
VehicleBehaviour* VehicleBehaviour::initOnNewMaster(Platform::GameObject* target, bool bot, float newHealth) {
    synchronisableObject = target;
    initValues(bot);
    linkArenaPlayerScript(bot);
    health = newHealth;
    return this;
}

void VehicleBehaviour::initValues(bool bot) {
    isBot = bot;
    Platform::GameObject* car = synchronisableObject.get();
    if (!car) {
        Platform::Log::error("VehicleBehaviour.Init: no car object");
        return;
    }
    // Parts already found are kept on a later call; a missing controller or an empty wheel list
    // starts a new search.
    if (!carController || wheelColliders.empty()) {
        carController = car->getComponent<Platform::CarController>();
        if (bot) aiCarController = car->getComponent<Platform::AICarController>();
        if (carController) carController->useFuelConsumption = false;
        else Platform::Log::error("VehicleBehaviour.Init: " + car->name() + " has no CarController");
        wheelColliders.clear();
        for (auto* w : car->getComponentsInChildren<Platform::VehicleWheelCollider>(true)) wheelColliders.emplace_back(w);
        if (wheelColliders.empty()) Platform::Log::warning("VehicleBehaviour.Init: " + car->name() + " has no wheels");
        rigid = car->getComponent<Platform::Rigidbody>();
        // One camber per wheel, in the same order. The length of the state record depends on this
        // size.
        cambers.assign(wheelColliders.size(), 0.0f);
    }
    getVehicleValues(bot);
    car->name(car->name() + std::to_string(viewId()));
}

void VehicleBehaviour::getVehicleValues(bool bot) {
    Platform::GameObject* car = synchronisableObject.get();
    // The car must exist here; initValues has checked it. Starting the target pose at the car's
    // own pose leaves a remote car no gap to close before its first record, while currentVelocity
    // is still zero.
    correctPlayerPos = car->position();
    correctPlayerRot = car->rotation();
    if (Platform::CarController* cc = carController.get()) copyFromController(*this, *cc);
    cambers.resize(wheelColliders.size());
    for (std::size_t i = 0; i < wheelColliders.size(); ++i)
        if (auto* w = wheelColliders[i].get()) cambers[i] = w->camber;
    if (bot)
        if (auto* ai = aiCarController.get()) copyFromAI(*this, *ai);
}

// Ties the two scripts together in both directions. Without a car or a script, playerScript ends
// up null, which doDeath allows for.
void VehicleBehaviour::linkArenaPlayerScript(bool bot) {
    Platform::GameObject* car = synchronisableObject.get();
    playerScript = car ? car->getComponent<ArenaPlayerScript>() : nullptr;
    if (auto* ps = playerScript.get()) {
        ps->isBot = bot;
        ps->vehicleBehaviour = this;
        ps->enabled(true);
    } else {
        Platform::Log::warning("VehicleBehaviour: the car has no ArenaPlayerScript");
    }
}

void VehicleBehaviour::doDeath(int, const Platform::Net::MessageInfo&) {
    if (!inArena() || isDestroyed) return;
    // Set before onDeath, so a repeated or nested call stops at the check above. The flag also
    // makes RemoteVehicle drop further records.
    isDestroyed = true;
    if (auto* cc = carController.get()) cc->canControl = false;
    if (auto* ps = playerScript.get()) ps->onDeath();
}

} // namespace Tolvane
