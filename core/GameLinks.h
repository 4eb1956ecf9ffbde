#pragma once
// The calls that go up the game's layers. A folder low in the order (core, input, ui,
// modes, session: docs/architecture.md) reaches the pursuit run, the session
// controller, the cars and the garage's pages through the functions listed here, never
// through their headers. The start-up fills them in once (App::linkGameLayers,
// app/GameLinks.cpp), before any world loads; a link that was never filled in logs
// one error line per call and does nothing.

#include <functional>
#include <string>

#include "platform/base/Log.h"
#include "shared/Enums.h"

namespace Tolvane::Platform {
class AICarController;
class CarController;
class GameObject;
namespace Net {
class MultiplayerClient;
}
} // namespace Tolvane::Platform

namespace Tolvane::Bicycle {
class BicyclePositionScript;
}

namespace Tolvane {

class AbstractBehaviourScript;
class GameScript;
class PursuitLevelInfoScript;

namespace UI {
class HomePageScript;
class MainMenuManager;
} // namespace UI

// The owner of a car's network view: its client and the owning player's actor number
// (no client when the car has no view).
struct VehicleViewOwner {
    Platform::Net::MultiplayerClient* client = nullptr;
    int actor = 0;
};

struct GameLinks {
    // --- the pursuit run (modes/pursuit), for the game manager
    std::function<void()> startPursuitRun;                         // a new run for the selected car
    std::function<std::string(Enums::PursuitType)> pursuitWorldName; // the world of a difficulty

    // --- the session controller (session), for the game manager, the bicycle stands
    // and the pursuit
    std::function<void(GameScript&)> levelFailed;                  // its level-failed sequence
    std::function<void(GameScript&, Bicycle::BicyclePositionScript&)> takeBicycle;
    std::function<void()> enterNewLevel;                           // raises its new-level event
    // The pursuit's intro camera move has ended: the last police car's siren, the
    // vehicle camera (with a session), the driving controls and the countdown message.
    std::function<void(GameScript*)> pursuitIntroEnded;
    std::function<PursuitLevelInfoScript*(GameScript&)> pursuitPanel;
    std::function<Platform::GameObject*(GameScript&)> policeHolder;

    // --- the cars (vehicles), for the game manager and the session
    std::function<void()> destroyNetworkViews;                     // every network view component
    std::function<VehicleViewOwner(AbstractBehaviourScript&)> viewOwnerOf;
    std::function<void(Platform::GameObject&)> addDamageModel;      // the player's car in a pursuit
    // A police car's contact zones and body tell its driver about barriers.
    std::function<void(Platform::GameObject&, Platform::AICarController&)> addBarrierSensors;
    std::function<float(AbstractBehaviourScript&)> carHealth;
    // On the car's vehicle script; false when the car has none.
    std::function<bool(Platform::CarController&)> walkOrDrive;
    std::function<bool(Platform::CarController&)> goToRepairPoint;
    std::function<bool(Platform::CarController&)> isWalking;

    // --- the garage and the modes' pages, for the main menu (ui)
    std::function<void(UI::HomePageScript&)> openPursuitPage;
    std::function<void(UI::HomePageScript&)> openTrafficPage;
    std::function<void(UI::MainMenuManager&, bool show)> customizePages; // show or hide them
    std::function<bool()> playerInGarageCircle;                    // false without a garage
    std::function<void()> garageNextCar;
    std::function<void(bool)> garageCharacter;
    std::function<void()> garageFollowQuality; // the garage camera's post-processing: on at high quality only

    static GameLinks& get() {
        static GameLinks links;
        return links;
    }
};

// Calls a link: askLink returns the fallback, callLink does nothing, with one error
// line, when the start-up did not fill the link in.
template <class Result, class F, class... Args>
Result askLink(const F& link, const char* name, Result fallback, Args&&... args) {
    if (!link) {
        Platform::Log::error(std::string("game links: ") + name + " is not linked (App::linkGameLayers)");
        return fallback;
    }
    return link(std::forward<Args>(args)...);
}

template <class F, class... Args>
void callLink(const F& link, const char* name, Args&&... args) {
    if (!link) {
        Platform::Log::error(std::string("game links: ") + name + " is not linked (App::linkGameLayers)");
        return;
    }
    link(std::forward<Args>(args)...);
}

} // namespace Tolvane
