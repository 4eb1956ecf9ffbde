/*
 * Turns received state records into the motion of a car that is driven elsewhere. onSerializeView
 * puts a checked record into the inherited mirror fields and notes the time; fixedUpdate then runs
 * blendStep, which moves the car toward a position projected from that time and pushes the mirror
 * into the controller, the wheels and, for an arena bot, the AI driver. Init has to link the car
 * first, because blendStep does nothing without a car and a controller.
 */
#include "vehicles/RemoteVehicle.h"

#include <algorithm>

#include "core/GameManager.h"
#include "platform/base/Log.h"
#include "platform/engine/Core.h"

namespace Tolvane {

using Platform::Net::MessageInfo;

RemoteVehicle::RemoteVehicle() {
    on<>("startTimer", [this]() { lockControlsAndShowCountdown(); });
    on<>("showLosePopup", [this]() { showOnlineLosePopup(); });
}

VehicleBehaviour* RemoteVehicle::Init(Platform::GameObject* target, bool bot) {
    VehicleBehaviour::Init(target, bot);
    // Comes after the base Init, so this fixed name replaces the one with the view id built in
    // initValues.
    if (target) target->name("((RemoteVehicle))");
    return this;
}

void RemoteVehicle::start() {
    if (auto* cc = carController.get()) {
        // Neither flag is among the mirrored values, so copyToController leaves both as they are
        // set here.
        cc->externalController = true;
        cc->canControl = false;
    }
}

void RemoteVehicle::doDeath(int strikerId, const MessageInfo& senderInfo) {
    if (GameManager::instance().gameType != Enums::GameType::Arena) return;
    Platform::Log::info("Remote player is dead, stop car, etc.");
    VehicleBehaviour::doDeath(strikerId, senderInfo);
}

void RemoteVehicle::clearVehicleFromScene() {
    // Raised before the base clears the car, so onSerializeView ignores any record that arrives
    // from then on.
    blockSynch = true;
    AbstractBehaviourScript::clearVehicleFromScene();
}

void RemoteVehicle::onSerializeView(Platform::Net::NetStream& stream, const MessageInfo& info) {
    if (blockSynch || isDestroyed || !stream.isReading()) return;
    const VehicleRecordShape shape = recordShape();
    // readVehicleRecord works out the expected number of values from this size, so it must match
    // the car's own wheels.
    incoming_.controller.cambers.resize(cambers.size());
    scratch_.controller.cambers.resize(cambers.size());
    if (!readVehicleRecord(stream, incoming_, scratch_, shape, info.viewId)) return;
    // Into the mirror fields, in the record's order.
    auto copy = [](auto& to, const auto& from) { to = from; };
    // Outside the arena the record carries no health, and the current value stays.
    if (shape.arena) health = incoming_.health;
    forEachControllerPair(static_cast<VehicleControllerMirror&>(*this), incoming_.controller, copy);
    // The pair visitor leaves the cambers out, so they need their own copy.
    std::copy(incoming_.controller.cambers.begin(), incoming_.controller.cambers.end(), cambers.begin());
    correctPlayerPos = incoming_.position;
    correctPlayerRot = incoming_.rotation;
    currentVelocity = incoming_.velocity;
    if (shape.arena && shape.bot) forEachAIPair(static_cast<VehicleAIMirror&>(*this), incoming_.ai, copy);
    // The same clock that fixedUpdate passes as `now`, which makes their difference the age of the
    // record.
    updateTime = static_cast<float>(Platform::Time::time());
}

void RemoteVehicle::fixedUpdate() { blendStep(static_cast<float>(Platform::Time::time()), Platform::Time::fixedDeltaTime()); }

void RemoteVehicle::blendStep(float now, float dt) {
    Platform::CarController* cc = carController.get();
    Platform::GameObject* car = synchronisableObject.get();
    if (!cc || !car) return;
    // With a record 0.2 s old and a velocity of 10 m/s the target lies 2 m ahead of the received
    // position. A step of 0.02 s gives f = 0.1, so a tenth of the gap is closed; from 0.2 s up f
    // is held at 1 and the car lands on the target without passing it.
    const float elapsed = now - updateTime;
    const Platform::Vector3 target = correctPlayerPos + currentVelocity * elapsed;
    const float f = std::clamp(dt * kBlendRate, 0.0f, 1.0f);
    const Platform::Vector3 here = car->position();
    car->position(here + (target - here) * f);
    // The record has no angular velocity, so the rotation blends toward the last received one
    // without projection.
    car->rotation(Platform::Quaternion::lerp(car->rotation(), correctPlayerRot, f));
    copyToController(*this, *cc);
    const std::size_t n = std::min(cambers.size(), wheelColliders.size());
    for (std::size_t i = 0; i < n; ++i)
        if (auto* w = wheelColliders[i].get()) w->camber = cambers[i];
    if (isBot && GameManager::instance().gameType == Enums::GameType::Arena)
        if (auto* ai = aiCarController.get()) copyToAI(*this, *ai);
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::RemoteVehicle, "RemoteVehicle")
