// The return to the garage and the end of online play.
#include <exception>

#include "core/GameLinks.h"
#include "core/GameManager.h"
#include "core/WorldManager.h"
#include "platform/base/Log.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/net/Network.h"
#include "profile/PlayerModel.h"

namespace Tolvane {

using Platform::Log;
namespace Net = Platform::Net;

void GameManager::destroyNetworkViews() {
    // The view components go (their objects stay), and the client's record of them.
    callLink(GameLinks::get().destroyNetworkViews, "destroyNetworkViews");
    Net::Network::client().destroyLocalViews();
}

void GameManager::backToGarage() {
    // The arena payout reads the owner of the local car's view as it is now, before
    // the view goes.
    const ViewOwner owner = gameType == Enums::GameType::Arena ? localVehicleOwner() : ViewOwner{};
    destroyNetworkViews();
    Platform::Time::timeScale(1);
    WorldManager::instance().loadPreloader(Enums::MainWorlds::Garage);
    // The payout and the disconnect run under one guard: a failure skips what
    // follows it, and the world change above goes on regardless.
    try {
        if (gameType == Enums::GameType::Arena && !payArenaKills(owner)) return;
        disconnectFromOnline();
    } catch (const std::exception& e) {
        Log::debug(std::string("backToGarage: ") + e.what());
    }
}

void GameManager::disconnectFromOnline() {
    Net::Network::client().disconnect();
    if (Platform::GameObject* services = Platform::Worlds::find("PlayServiceUtilScript"))
        Platform::GameObject::destroy(services);
}

} // namespace Tolvane
