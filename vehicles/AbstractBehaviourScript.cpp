/*
 * Routes the network calls addressed to a car's view to virtual handlers that concrete vehicle
 * scripts override. The constructor fills the call table, awake() registers the object with the
 * client of its view, and onDestroy() undoes that with the same client and id. Damage and death
 * calls pass only in an arena game and when the message names this car's own view. Timer and
 * lose-popup calls lock the controls locally, then travel through the view to handlers that a
 * concrete script such as LocalVehicle registers.
 */
#include "vehicles/AbstractBehaviourScript.h"

#include "core/GameManager.h"
#include "modes/arena/ArenaEvents.h"
#include "modes/online/OnlineEvents.h"
#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "platform/net/Network.h"
#include "platform/vehicle/VehicleKit.h"
#include "session/SessionEvents.h"

namespace Tolvane {

using Platform::Net::MessageInfo;
using Platform::Net::RpcTarget;

namespace {
bool inArena() { return GameManager::instance().gameType == Enums::GameType::Arena; }
} // namespace

AbstractBehaviourScript::AbstractBehaviourScript() {
    on<float, std::int32_t>("receiveDamageRPC", [this](float damage, std::int32_t striker, const MessageInfo& info) {
        if (inArena() && fromOwnView(info)) receiveDamage(damage, striker, info);
    });
    on<std::int32_t>("doDeathRPC", [this](std::int32_t striker, const MessageInfo& info) {
        if (inArena() && fromOwnView(info)) doDeath(striker, info);
    });
    on<>("updateDashboardRPC", [this]() {
        if (!inArena()) return;
        // Without a room there is no player list to pass on, so the listeners are not told.
        const auto* room = client().room();
        if (room) ArenaEvents::scoresChanged().invoke(room->players);
    });
    on<>("clearFromScene", [this](const MessageInfo& info) {
        if (fromOwnView(info)) clearVehicleFromScene();
    });
}

void AbstractBehaviourScript::awake() {
    // The session's start-timer and online win/lose events are raised by the online
    // session controller, which subscribes runTimer and showLosePopup when it exists.
    networkView = gameObject().getComponent<NetworkView>();
    if (!networkView) {
        Platform::Log::warning("Vehicle script on " + gameObject().name() + " has no network view");
        return;
    }
    // The id and client are kept as registered, so onDestroy() removes the same entry even if the
    // view is gone by then.
    registeredView_ = networkView->viewId;
    registeredClient_ = &networkView->client();
    registeredClient_->addRemoteCallTarget(registeredView_, this);
}

void AbstractBehaviourScript::onDestroy() {
    // A null client means awake() found no view and registered nothing, so there is nothing to
    // undo.
    if (registeredClient_) {
        registeredClient_->removeRemoteCallTarget(registeredView_, this);
        registeredClient_->removeObserved(registeredView_, this);
        registeredClient_ = nullptr;
    }
    // The car model goes with its network object.
    if (auto* car = synchronisableObject.get()) Platform::GameObject::destroy(car);
}

Platform::Net::MultiplayerClient& AbstractBehaviourScript::client() const {
    // A car without a view falls back to the shared client, so callers get a usable reference
    // either way.
    return networkView ? networkView->client() : Platform::Net::Network::client();
}

void AbstractBehaviourScript::receiveDamage(float, int, const MessageInfo&) {}

void AbstractBehaviourScript::clearVehicleFromScene() {
    if (auto* car = synchronisableObject.get()) Platform::GameObject::destroy(car);
}

void AbstractBehaviourScript::doDeath(int, const MessageInfo&) { isDestroyed = true; }

void AbstractBehaviourScript::onSerializeView(Platform::Net::NetStream&, const MessageInfo&) {}

void AbstractBehaviourScript::runTimer(int) {
    Platform::VehicleKit::setControlsLocked(true);
    client().rpc(viewId(), "startTimer", RpcTarget::All);
}

void AbstractBehaviourScript::showLosePopup(int) {
    Platform::VehicleKit::setControlsLocked(true);
    // The sender is left out: it gets the control lock above but no popup.
    client().rpc(viewId(), "showLosePopup", RpcTarget::Others);
}

void AbstractBehaviourScript::closeRoom() {
    if (!networkView) return;
    const auto* master = client().masterClient();
    if (master && networkView->ownerActorNr() == master->actorNumber) client().setRoomVisible(false);
}

void AbstractBehaviourScript::lockControlsAndShowCountdown() {
    Platform::VehicleKit::setControlsLocked(true);
    // The lock is already taken here, so it holds even when nobody listens for the countdown.
    if (SessionEvents::startTimer().empty())
        Platform::Log::warning("startTimer: no in-game menu to show the countdown");
    else
        SessionEvents::startTimer().invoke();
}

void AbstractBehaviourScript::showOnlineLosePopup() {
    if (OnlineEvents::lost().empty())
        Platform::Log::warning("showLosePopup: no in-game menu to show the lose popup");
    else
        OnlineEvents::lost().invoke();
}

} // namespace Tolvane
