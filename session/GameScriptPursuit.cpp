// The session controller's pursuit flow: the set-up of the chase, the police cars of
// each level, the new-level handling and the level-failed sequence.
#include <string>

#include "core/AdditiveSceneManager.h"
#include "core/GameData.h"
#include "core/GameLinks.h"
#include "core/GameManager.h"
#include "modes/pursuit/PolicePursuitManager.h"
#include "modes/pursuit/PursuitLevelInfoScript.h"
#include "modes/pursuit/PursuitScreens.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/engine/World.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/AICarController.h"
#include "platform/vehicle/CarCamera.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleKit.h"
#include "profile/PlayerModel.h"
#include "session/GameScript.h"
#include "session/ui/CountDownTimerScript.h"
#include "session/ui/GameMenuManager.h"
#include "session/ui/GameUIController.h"
#include "ui/LoaderPageScript.h"

namespace Tolvane {

using Platform::GameObject;
using Platform::Log;
using UI::GameUI::GameMenuManager;
namespace Wait = Platform::Wait;

// Ends the intro by undoing what the set-up held back: setupPoliceCar left the siren disabled, so
// it is enabled before it is played, and awakePursuitMode switched the vehicle camera off and
// closed the inputs. A null session skips the siren and the camera, but the controls still open
// and the message still goes.
void GameScript::endPursuitIntro(GameScript* session) {
    if (session) {
        if (auto* siren = session->policeAudio.get()) {
            siren->enabled(true);
            siren->play();
        }
        if (session->vehicleCamera) session->vehicleCamera->setActive(true);
    }
    openInputs();
    if (auto* menu = UI::GameUI::GameMenuManager::instance()) menu->hideMessage<UI::GameUI::CountDownTimerScript>();
}

void GameScript::enterNewLevelActionInvoke() {
    if (!enterNewLevelAction.empty()) enterNewLevelAction.invoke();
}

// Runs as a routine that stops at each wait until the next piece exists: the menu, the loaded
// scenes, the start position, then the police positions. The order matters: the player's car must
// be in playerCar_ before setupPoliceCar starts, because the police take it as their target, and
// the countdown is shown last because its end begins the chase.
Platform::Routine GameScript::awakePursuitMode() {
    co_await Wait::until([] { return GameMenuManager::instance() != nullptr; });
    GameMenuManager::instance()->changePage<UI::LoaderPageScript>();

    PolicePursuitManager& run = PolicePursuitManager::Instance();
    const Enums::Cars selected = PlayerModel::instance().selectedCar();
    // A run already under way for the same car keeps its current level; init() is called only when
    // there is no level yet or the selected car differs from the one the run was made for.
    if (!run.currentPursuitLevel() || run.currentCarName != Enums::enumName(selected)) run.init();
    if (!run.hasLevels()) {
        Log::error("GameScript: the car " + std::string(Enums::enumName(selected)) +
                   " has no complete pursuit level table; the pursuit is refused");
        if (auto* menu = GameMenuManager::instance()) menu->backToGarage();
        co_return;
    }

    // The lookups by name and tag below search the loaded world, so they wait until the additive
    // scenes report that play can start.
    co_await Wait::until([] {
        auto& asm_ = GameManager::instance().additiveSceneManager;
        return asm_ && asm_->canStart;
    });
    // The world's pursuit pieces (police positions, repair places, barriers) wait
    // switched off while the world serves free driving.
    if (GameObject* pieces = Platform::Worlds::findIncludingInactive(kPursuitPieces)) pieces->setActive(true);
    // Controls stay closed and the vehicle camera stays off through the loading and the countdown.
    // Either endPursuitIntro or, without an intro camera, the end of the countdown brings both
    // back.
    closeInputs();
    if (vehicleCamera) vehicleCamera->setActive(false);
    if (pursuitLevelInfoScript) pursuitLevelInfoScript->gameObject().setActive(true);
    co_await Wait::until([] { return Platform::Worlds::findWithTag("StartPosition") != nullptr; });

    GameObject* start = Platform::Worlds::findWithTag("StartPosition");
    GameObject* model = GameData::instance().getCarModel(selected, *start);
    if (!model) {
        Log::error("GameScript: the selected car " + std::string(Enums::enumName(selected)) + " cannot be created");
        co_return;
    }
    // The car stays inactive while it is tagged, given its damage model and registered with the
    // game manager; it is switched on further down, once the game page has replaced the loader.
    model->setActive(false);
    model->tag("Player");
    callLink(GameLinks::get().addDamageModel, "addDamageModel", *model);
    playerCar_ = model;
    auto* controller = model->getComponent<Platform::CarController>();
    GameManager::instance().carController = controller;
    run.lastPosition = model->position();
    if (pursuitManager) pursuitManager->setActive(true);
    if (!policeHolder) policeHolder = GameObject::create("PoliceHolder");

    // A world without police positions runs the chase without police.
    for (int frame = 0; frame < 600 && !Platform::Worlds::findWithTag("PolicePositions"); ++frame) co_await Wait::frame();
    // Looked up again because the loop above ends in two ways: the object was found, or 600 frames
    // passed (10 s at 60 frames a second) and this stays null.
    policePositionsHolder = Platform::Worlds::findWithTag("PolicePositions");
    if (!policePositionsHolder) Log::warning("GameScript: the pursuit world has no object tagged PolicePositions; no police");
    else startRoutine(setupPoliceCar());
    // setupPoliceCar runs beside this routine and waits only 0.1 s, so this second gives it time
    // to create the cars and switch on the intro camera before the countdown is shown.
    co_await Wait::seconds(1.0f);

    if (auto* menu = GameMenuManager::instance()) menu->changePage<UI::GameUI::GameUIController>();
    model->setActive(true);
    if (controller) Platform::VehicleKit::setActivePlayerVehicle(controller);
    if (vehicleCamera)
        if (auto* cam = vehicleCamera->getComponentInChildren<Platform::CarCamera>(true)) {
            cam->setTarget(controller);
            Platform::VehicleKit::setActivePlayerCamera(cam);
        }
    if (auto* ui = UI::GameUI::GameUIController::instance()) ui->initUIElements(Enums::GameType::Pursuit);
    if (auto* menu = GameMenuManager::instance()) menu->showMessage<UI::GameUI::CountDownTimerScript>();
    pursuitStarted_ = true;
}

// Serves both the first set-up and each new level, told apart by pursuitLevelTimer. Before the
// chase the cars are created silent with their drivers held back; during it they drive and sound
// at once.
Platform::Routine GameScript::setupPoliceCar() {
    co_await Wait::seconds(0.1f);
    GameManager& gm = GameManager::instance();
    const bool chasing = gm.pursuitLevelTimer;
    // Before the chase Hard gets 4 cars and the other types 1. During it the number follows the
    // type's enum value: a value of 2 gives 3 cars.
    const int count = chasing ? Enums::value(gm.pursuitType) + 1 : (gm.pursuitType == Enums::PursuitType::Hard ? 4 : 1);
    auto* police = Platform::Resources::load<Platform::Template>("Vehicles/Police");
    GameObject* positions = policePositionsHolder.get();
    if (!police || !positions) {
        Log::error("GameScript: no police template Vehicles/Police or no police positions");
        co_return;
    }
    auto* siren = Platform::Resources::load<Platform::AudioClip>(kSirenClip);
    const int level = PolicePursuitManager::Instance().CurrentLevel();
    for (int index = 0; index < count; ++index) {
        // More cars than positions wrap around: with 3 positions, car 3 takes child 0 again. The
        // max with 1 keeps the modulo from dividing by zero when the holder has no children.
        GameObject* place = positions->child(static_cast<std::size_t>(index) % std::max<std::size_t>(positions->childCount(), 1));
        if (!place) break;
        // On the road below the position (the worlds' hills decide the height).
        Platform::Vector3 at = place->position();
        // The ray starts 30 above the position and is 80 long, so it finds ground down to 50 below
        // it. For a position at y 10 it runs from 40 to -40, and ground at 7.5 puts the car at
        // 7.8. Without a hit the position's own height is kept.
        if (auto hit = Platform::Physics::raycast(at + Platform::Vector3{0, 30, 0}, Platform::Vector3{0, -1, 0}, 80,
                                                  1u << kFlightEndLayer, Platform::QueryTriggerInteraction::Ignore))
            at.y = hit->point.y + 0.3f;
        GameObject* car = police->instantiate(at, place->rotation(), nullptr);
        if (!car) continue;
        auto* audio = car->getComponent<Platform::AudioSource>();
        if (!audio) {
            audio = car->addComponent<Platform::AudioSource>();
            audio->clip = siren;
            audio->loop = true;
        }
        // Overwritten on each pass, so after the loop it holds the last car's siren, the one
        // endPursuitIntro plays.
        policeAudio = audio;
        auto* ai = car->getComponent<Platform::AICarController>();
        if (ai && playerCar_) ai->targetChase = playerCar_.get();
        // The car's contact zones and body tell its driver about barriers.
        if (ai) callLink(GameLinks::get().addBarrierSensors, "addBarrierSensors", *car, *ai);
        if (!chasing) {
            audio->enabled(false);
            if (ai) startRoutine(enableChasingCar(ai));
        } else if (ai) {
            ai->enabled(true);
        }
        // The level and index tell apart cars of different levels under the same holder: car 0 of
        // level 2 ends in "_2_ 0".
        car->name(car->name() + "_" + std::to_string(level) + "_ " + std::to_string(index));
        car->setParent(policeHolder.get(), true);
        // The pose is written again after the change of parent, so the car stands at the computed
        // place whatever the new parent did to it.
        car->position(at);
        car->rotation(place->rotation());
        car->setActive(true);
        if (chasing) audio->play();
        // Only the first car of the opening set-up gets the intro camera. Switching its object on
        // here is also the sign the countdown checks to decide whether to play the intro.
        if (index == 0 && !chasing && policePursuitCameraScript) {
            policePursuitCameraScript->gameObject().setActive(true);
            policePursuitCameraScript->init(car, playerCar_ ? playerCar_->localPosition() : Platform::Vector3{});
        }
    }
}

// Holds one driver back until pursuitLevelTimer is set. The reference is tested again after the
// wait because levelFailedAction can destroy the driver in the meantime.
Platform::Routine GameScript::enableChasingCar(Platform::Ref<Platform::AICarController> aiController) {
    if (aiController) aiController->enabled(false);
    co_await Wait::until([] { return GameManager::instance().pursuitLevelTimer; });
    if (aiController) aiController->enabled(true);
}

// Cars of earlier levels are not removed here; the new ones join them under policeHolder. In a
// world without police positions only the message and the statistics change.
void GameScript::enterNewLevel() {
    if (auto* menu = GameMenuManager::instance()) menu->showMessage<UI::GameUI::PolicePassLevelMessageScript>();
    if (pursuitLevelInfoScript) pursuitLevelInfoScript->uploadStatisticsUI();
    if (policePositionsHolder) startRoutine(setupPoliceCar());
}

// Freezes the scene instead of clearing it: the cars stay visible, but the police lose their
// drivers and the bodies become kinematic, so forces no longer move them. The camera's component
// is disabled, not its object, so the view stays on screen without following.
void GameScript::levelFailedAction() {
    Log::info("GameScript: level failed; the police and the car stop");
    if (vehicleCamera)
        if (auto* cam = vehicleCamera->getComponentInChildren<Platform::CarCamera>(true)) cam->enabled(false);
    closeInputs();
    if (policeHolder) {
        for (GameObject* car : policeHolder->children()) {
            if (auto* ai = car->getComponent<Platform::AICarController>()) Platform::Component::destroy(ai);
            if (auto* body = car->getComponent<Platform::Rigidbody>()) body->isKinematic(true);
        }
    }
    if (auto* car = GameManager::instance().carController.get())
        if (auto* body = car->rigid()) body->isKinematic(true);
    startRoutine(activateFailedLevelPopUp());
}

Platform::Routine GameScript::activateFailedLevelPopUp() {
    co_await Wait::seconds(0.5f);
    GameMenuManager* menu = GameMenuManager::instance();
    // If the lose popup is already showing, a repeated failure ends here and does not schedule a
    // second return to the garage.
    if (!menu || menu->isPageActive<UI::GameUI::PoliceLosePopupScript>()) co_return;
    menu->changePage<UI::GameUI::PoliceLosePopupScript>();
    co_await Wait::seconds(3.0f);
    // The menu is fetched again because it may have gone during the 3 seconds.
    if (auto* m = GameMenuManager::instance()) m->backToGarage();
}

} // namespace Tolvane
