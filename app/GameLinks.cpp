/*
 * Fills the shared GameLinks table with small functions, so that code which knows just
 * core/GameLinks.h can reach the pursuit, the session, the cars and the garage. Linking starts
 * none of these actions: a link looks up its singleton or component when it is called, so it
 * follows whatever object exists at that moment. Links that act on a car or session take it as an
 * argument and keep no pointer to it. Where the garage or a car's script may be absent, the link
 * does nothing or answers false.
 */
#include "app/GameLinks.h"

#include "core/GameLinks.h"
#include "core/GameManager.h"
#include "garage/CustomizePages.h"
#include "garage/Garage.h"
#include "modes/pursuit/PolicePursuitManager.h"
#include "modes/pursuit/PursuitPages.h"
#include "modes/traffic/TrafficPageScript.h"
#include "platform/engine/World.h"
#include "platform/net/Network.h"
#include "platform/vehicle/AICarController.h"
#include "platform/vehicle/CarController.h"
#include "profile/PlayerModel.h"
#include "session/GameScript.h"
#include "ui/MainMenu.h"
#include "vehicles/AbstractBehaviourScript.h"
#include "vehicles/DamageCollisionScript.h"
#include "vehicles/NetworkView.h"
#include "vehicles/VehicleScript.h"

namespace Tolvane::App {

namespace {

// The result can be null for a car without a VehicleScript, so the links below test it before use.
VehicleScript* vehicleScriptOf(Platform::CarController& car) { return car.gameObject().getComponent<VehicleScript>(); }

} // namespace

void linkGameLayers() {
    // Passed as a function, not a value, so that choosedSceneName can be read when the default is
    // needed instead of being fixed at start-up.
    PlayerModel::savedSceneDefault([] { return GameManager::instance().choosedSceneName; });

    GameLinks& links = GameLinks::get();
    // The pursuit run.
    links.startPursuitRun = [] { PolicePursuitManager::Instance().init(); };
    links.pursuitWorldName = [](Enums::PursuitType type) { return PolicePursuitManager::Instance().getSceneName(type); };

    // The session controller.
    links.levelFailed = [](GameScript& session) { session.levelFailedAction(); };
    links.takeBicycle = [](GameScript& session, Bicycle::BicyclePositionScript& stand) { session.setBicycle(&stand); };
    links.enterNewLevel = [] { GameScript::enterNewLevelActionInvoke(); };
    links.pursuitIntroEnded = &GameScript::endPursuitIntro;
    links.pursuitPanel = [](GameScript& session) { return session.pursuitLevelInfoScript.get(); };
    links.policeHolder = [](GameScript& session) { return session.policeHolder.get(); };

    // The cars.
    links.destroyNetworkViews = [] {
        for (NetworkView* view : Platform::Worlds::findObjectsOfType<NetworkView>(true)) Platform::Component::destroy(view);
    };
    // A car without a network view gives an empty VehicleViewOwner. Otherwise the client is passed
    // by address, so the result must not outlive that client.
    links.viewOwnerOf = [](AbstractBehaviourScript& car) {
        NetworkView* view = car.networkView.get();
        return view ? VehicleViewOwner{&view->client(), view->ownerActorNr()} : VehicleViewOwner{};
    };
    links.addDamageModel = [](Platform::GameObject& car) { car.addComponent<DamageCollisionScript>(); };
    links.addBarrierSensors = &BarriersDetection::fit;
    links.carHealth = [](AbstractBehaviourScript& car) { return car.health; };
    // The returned bool tells whether the car had a script to ask, not whether it now walks or
    // drives.
    links.walkOrDrive = [](Platform::CarController& car) {
        VehicleScript* script = vehicleScriptOf(car);
        if (script) script->walkOrDrive();
        return script != nullptr;
    };
    links.goToRepairPoint = [](Platform::CarController& car) {
        VehicleScript* script = vehicleScriptOf(car);
        if (script) script->goToNearChechkpoint();
        return script != nullptr;
    };
    // False covers two cases: the car has no script, or it has one and walkBool is off.
    links.isWalking = [](Platform::CarController& car) {
        VehicleScript* script = vehicleScriptOf(car);
        return script && script->walkBool;
    };

    // The garage and the modes' pages of the main menu.
    links.openPursuitPage = [](UI::HomePageScript& home) { home.changePage<UI::PoliceTypePageScript>(); };
    links.openTrafficPage = [](UI::HomePageScript& home) { home.changePage<UI::TrafficPageScript>(); };
    links.customizePages = &UI::CustomizePage::showOver;
    // With no garage in the world the player counts as outside the circle.
    links.playerInGarageCircle = [] {
        GarageController* garage = GarageController::instance();
        return garage && garage->isPlayerInCirlce();
    };
    links.garageNextCar = [] {
        if (GarageController* garage = GarageController::instance()) garage->setNextCar();
    };
    links.garageFollowQuality = [] { CameraController::Instance()->followQuality(); };
    links.garageCharacter = [](bool state) {
        if (GarageController* garage = GarageController::instance()) garage->setCharater(state);
    };
}

} // namespace Tolvane::App
