#pragma once
// The one process-wide record of what the player is playing: the game type and its
// parameters, the quality in force, the objects of the running session, the entry
// operations of each game type and the return to the garage.

#include <array>
#include <memory>
#include <string>

#include "shared/Enums.h"
#include "core/GameLinks.h"
#include "core/Quality.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

namespace Tolvane::Platform {
class CarController;
namespace Net {
class MultiplayerClient;
}
} // namespace Tolvane::Platform

namespace Tolvane {

class AdditiveSceneManager;
class GameScript;
class CarData;
class AbstractBehaviourScript;

class GameManager {
public:
    static constexpr int OnlinePrice = 500;
    static constexpr int ArenaPrice = 500;

    // Created on first use; never destroyed or reset.
    static GameManager& instance();

    Enums::GameWorlds choosedSceneName = Enums::GameWorlds::DosserdWest;
    bool blockRaycast = false;
    bool pursuitLevelTimer = false;
    bool gameFinished = false;
    int currentStartPosIndex = -1;
    Platform::Ref<AdditiveSceneManager> additiveSceneManager;
    Platform::Ref<GameScript> gameScript;
    // The vehicle controller of the player's car.
    Platform::Ref<Platform::CarController> carController;
    Enums::GameType gameType = Enums::GameType::Local;
    // 0 until the first setQuality.
    Enums::Quality gameQuality = static_cast<Enums::Quality>(0);
    Enums::PursuitType pursuitType = Enums::PursuitType::Easy;
    // LowQuality, MediumQuality, HighQuality: index = quality value - 1.
    std::array<std::unique_ptr<IQualityFactory>, 3> qualityFactory;
    Platform::Ref<Platform::GameObject> localVehicle;
    Platform::Ref<AbstractBehaviourScript> playerRefference;
    int moneyPerKill = 1000;
    int winnerDefaultMoney = 2000;
    std::array<std::string, 21> playerNames{"Felix",  "Magnus", "Logan",   "Roman",    "Kylo",      "Archie", "Leo",
                                            "Chuck",  "Bernard", "Chester", "Clark",    "Andy",      "Amanda", "Amelia",
                                            "Chloe",  "Scarlett", "Nora",   "Elisa",    "Charlotte", "Fiona",  "Natalie"};

    // The car data of the selected car (none when its asset cannot be loaded).
    CarData* carDataHolder() const;
    bool isOnline() const { return gameType == Enums::GameType::Online; }
    bool isTraffic() const { return gameType == Enums::GameType::Traffic; }

    void loadFreeMode();
    void loadPoliceMode();
    void loadTrafficMode();
    void loadArenaMode(bool withAd);
    void loadOnlineMode(bool withAd);
    void setQuality(Enums::Quality quality);
    void backToGarage();
    // Every networked view the multiplayer client knows is destroyed.
    void destroyNetworkViews();
    void doDeathAction();
    void disconnectFromOnline();

private:
    GameManager();
    // Who owns the view of playerRefference (none when there is no local vehicle or
    // view). Read before the views are destroyed: a destroyed view reads as gone.
    using ViewOwner = VehicleViewOwner;
    ViewOwner localVehicleOwner() const;
    // The owner's kills times moneyPerKill; false when there is no owner or no
    // "Kills" property to pay from.
    bool payArenaKills(const ViewOwner& owner);
};

} // namespace Tolvane
