// The arena kill payout on the return to the garage.
#include <string>

#include "core/ArenaPayout.h"
#include "core/GameLinks.h"
#include "core/GameManager.h"
#include "platform/base/Log.h"
#include "platform/net/Network.h"
#include "profile/PlayerModel.h"

namespace Tolvane {

using Platform::Log;
namespace Net = Platform::Net;

// Looks up room, player and count in turn, each step coping with null from the one before, and
// touches the profile only when all three exist.
bool payKillsOf(Net::MultiplayerClient& client, int ownerActor, int moneyPerKill) {
    const Net::Room* room = client.room();
    const Net::Player* owner = room ? room->player(ownerActor) : nullptr;
    if (!owner) {
        Log::debug("arena payout: player " + std::to_string(ownerActor) + " is not in the room");
        return false;
    }
    const Net::Value* kills = owner->customProperties.find("Kills");
    const std::int32_t* count = kills ? kills->getIf<std::int32_t>() : nullptr;
    if (!count) {
        Log::debug("arena payout: player " + std::to_string(ownerActor) + " has no integer \"Kills\"");
        return false;
    }
    // 3 kills at 1000 each earn 3000. A count of 0 still gets here, since the test is for a
    // missing pointer, and so also clears the properties and returns true.
    PlayerModel::instance().earnCurrency(*count * moneyPerKill, Enums::Currency::Money);
    client.clearLocalPlayerProperties(ownerActor);
    return true;
}

GameManager::ViewOwner GameManager::localVehicleOwner() const {
    AbstractBehaviourScript* car = playerRefference.get();
    if (!car) {
        Log::debug("arena payout: no local vehicle");
        return {};
    }
    // The result is a copy of the client pointer and actor number, so backToGarage can keep it
    // while the views are destroyed.
    const ViewOwner owner = askLink(GameLinks::get().viewOwnerOf, "viewOwnerOf", ViewOwner{}, *car);
    if (!owner.client) Log::debug("arena payout: the local vehicle has no network view");
    return owner;
}

bool GameManager::payArenaKills(const ViewOwner& owner) {
    // A null client stands for every case in which no owner was found.
    if (!owner.client) return false;
    return payKillsOf(*owner.client, owner.actor, moneyPerKill);
}

} // namespace Tolvane
