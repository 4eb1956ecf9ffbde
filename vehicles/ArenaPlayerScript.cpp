/*
 * Sends a car's damage through its vehicle script's network view, so that it reaches the handlers
 * on all clients, and plays the death effect on the local model.
 */
#include "vehicles/ArenaPlayerScript.h"

#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "vehicles/NetworkView.h"
#include "vehicles/VehicleBehaviour.h"

namespace Tolvane {

void ArenaPlayerScript::doDamage(float damage, int strikerId) {
    VehicleBehaviour* vb = vehicleBehaviour.get();
    // Without a vehicle script or view there is no id to address, so the hit is dropped.
    if (!vb || !vb->networkView) return;
    // The arguments must match the float and std::int32_t that "receiveDamageRPC" is registered
    // with, hence the cast.
    vb->networkView->client().rpc(vb->networkView->viewId, "receiveDamageRPC", Platform::Net::RpcTarget::All,
                                  {damage, static_cast<std::int32_t>(strikerId)});
}

void ArenaPlayerScript::onDeath() {
    // Counts deaths even when no template is set and only a log line is written.
    ++deathEffectsPlayed;
    Platform::GameObject* at = particlePos ? particlePos.get() : &gameObject();
    if (const Platform::Template* tpl = death.get())
        Platform::instantiate(tpl, at->position(), at->rotation(), at);
    else
        Platform::Log::info("Car " + gameObject().name() + " explodes");
}

void ArenaPlayerScript::visitFields(Platform::FieldVisitor& v) {
    v.field("isBot", isBot);
    v.field("particlePos", particlePos);
    v.field("death", death);
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::ArenaPlayerScript, "ArenaPlayerScript")
