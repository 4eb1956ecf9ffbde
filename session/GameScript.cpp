/*
 * Runs one play session from loading to result. awake publishes the script in GameManager and
 * starts the routine for the game type; free driving waits for the menu, the world and a start
 * position before it creates the car and swaps the loader for the game page. update then watches
 * the wheels and pays for time in the air. Other calls switch the player between walking and a
 * bicycle, place the network card, and end an online game with a single result and the return to
 * the garage.
 */
#include "session/GameScript.h"

#include <algorithm>
#include <cmath>

#include "core/AdditiveSceneManager.h"
#include "core/GameData.h"
#include "core/GameManager.h"
#include "modes/pursuit/PursuitLevelInfoScript.h"
#include "modes/pursuit/PursuitScreens.h"
#include "profile/PlayerModel.h"
#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/net/Network.h"
#include "platform/physics/CharacterController.h"
#include "input/bicycle/BicyclePositionScript.h"
#include "platform/bicycle/Bicycle.h"
#include "platform/character/ThirdPerson.h"
#include "platform/vehicle/CarCamera.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleKit.h"
#include "session/ui/GameMenuManager.h"
#include "session/ui/GameUIController.h"
#include "session/ui/OnlineLosePopupScript.h"
#include "platform/vehicle/VehicleWheelCollider.h"
#include "ui/LoaderPageScript.h"

namespace Tolvane {

using Platform::GameObject;
using Platform::Log;
namespace Wait = Platform::Wait;
using Platform::VehicleKit;

Platform::Event<int> GameScript::startTimer;
Platform::Event<> GameScript::enterNewLevelAction;

// The lock lives in VehicleKit, not in this script, so it carries over between sessions. The
// result popups close it, and awake opens it again.
void GameScript::openInputs() { VehicleKit::setControlsLocked(false); }
void GameScript::closeInputs() { VehicleKit::setControlsLocked(true); }
bool GameScript::inputsOpen() { return !VehicleKit::controlsLocked(); }
// Resuming sets the scale to 1, whatever it was before the pause.
void GameScript::pauseGame(bool state) { Platform::Time::timeScale(state ? 0.0f : 1.0f); }

int GameScript::roomPlayerCount() {
    const auto* room = Platform::Net::Network::client().room();
    // Outside a room the player counts as alone.
    return room ? room->playerCount() : 1;
}

void GameScript::visitFields(Platform::FieldVisitor& v) {
    v.field("vehicleCamera", vehicleCamera);
    v.field("charCamera", charCamera);
    v.field("pursuitManager", pursuitManager);
    v.field("policeHolder", policeHolder);
    v.field("pursuitLevelInfoScript", pursuitLevelInfoScript);
    v.field("policePursuitCameraScript", policePursuitCameraScript);
}

void GameScript::awake() {
    VehicleKit::setHandlingPreset(Platform::HandlingPreset::Racing);
    GameManager& gm = GameManager::instance();
    gm.gameScript = this;
    gm.gameFinished = false;
    openInputs();

    const std::string character = "Characters/" + PlayerModel::instance().character();
    dynamicCharacter = Platform::Resources::load<Platform::Template>(character);
    // Not fatal: driving works without the template, and setCharacter tests for it again before
    // use.
    if (!dynamicCharacter) Log::warning("GameScript: no walking character " + character + "; walking is off");

    switch (gm.gameType) {
    case Enums::GameType::Arena:
    case Enums::GameType::Online:
        // The networked start (joined-room events, the player's network card) comes
        // with the online and arena managers; until then these sessions drive alone.
        Log::warning(std::string("GameScript: ") + std::string(Enums::enumName(gm.gameType)) +
                     " play is not available yet; starting free driving");
        startRoutine(freeDrivingSetup());
        break;
    case Enums::GameType::Pursuit:
        // Only pursuit sessions listen for a new level; the subscription is kept in newLevelSub_.
        newLevelSub_ = enterNewLevelAction.add(this, [this] { enterNewLevel(); });
        startRoutine(awakePursuitMode());
        break;
    default:
        startRoutine(freeDrivingSetup());
        break;
    }
}

void GameScript::onDestroy() {
    GameManager& gm = GameManager::instance();
    // Clears the reference only if it is still this script's or already empty. If the next
    // session's script has woken first, its entry must stay.
    if (gm.gameScript.get() == this || !gm.gameScript) gm.gameScript.reset();
    // startTimer is class-wide, so its listeners would otherwise be carried into the next session.
    if (gm.gameType == Enums::GameType::Online) startTimer.clear();
}

Platform::Routine GameScript::freeDrivingSetup() {
    using UI::GameUI::GameMenuManager;
    // The menu may appear later than this script, and the loader page can be opened only through
    // it.
    co_await Wait::until([] { return GameMenuManager::instance() != nullptr; });
    GameMenuManager::instance()->changePage<UI::LoaderPageScript>();

    // The manager is fetched anew on each poll, as it may not exist yet when the wait begins.
    co_await Wait::until([] {
        auto& asm_ = GameManager::instance().additiveSceneManager;
        return asm_ && asm_->canStart;
    });
    // A world without a start position keeps the loader up; say so once.
    const double waitingSince = Platform::Time::realtimeSinceStartup();
    bool told = false;
    // The reference captures stay valid across the waits because the locals live in the routine's
    // own frame.
    co_await Wait::until([&] {
        if (Platform::Worlds::findWithTag("StartPosition")) return true;
        // Real time, so a pause through timeScale does not delay the warning. It comes once, after
        // more than 5 seconds, and the wait goes on.
        if (!told && Platform::Time::realtimeSinceStartup() - waitingSince > 5.0) {
            told = true;
            Log::warning("GameScript: the game world has no object tagged StartPosition; the session waits on the loader");
        }
        return false;
    });

    // Looked up again because the wait reports only that the object exists.
    GameObject* start = Platform::Worlds::findWithTag("StartPosition");
    const Enums::Cars car = PlayerModel::instance().selectedCar();
    GameObject* model = GameData::instance().getCarModel(car, *start);
    if (!model) {
        Log::error("GameScript: the selected car " + std::string(Enums::enumName(car)) + " cannot be created");
        // Leaves before the page change below, so the loader stays up.
        co_return;
    }
    playerCar_ = model;
    // The tag and carController are set before activation, so code that runs as the car becomes
    // active already finds them.
    model->tag("Player"); // the world's triggers (reposition, pickups) know the player's car by it
    auto* controller = model->getComponent<Platform::CarController>();
    GameManager::instance().carController = controller;
    model->setActive(true);
    if (controller) VehicleKit::setActivePlayerVehicle(controller);
    if (vehicleCamera) {
        if (auto* cam = vehicleCamera->getComponentInChildren<Platform::CarCamera>(true)) {
            cam->setTarget(controller);
            VehicleKit::setActivePlayerCamera(cam);
        }
    }

    // Local is passed for arena and online sessions too, since awake sends them through this same
    // routine. The interface is prepared before its page is opened.
    if (auto* ui = UI::GameUI::GameUIController::instance()) ui->initUIElements(Enums::GameType::Local);
    if (auto* menu = GameMenuManager::instance()) menu->changePage<UI::GameUI::GameUIController>();
}

// Turns a one-based player number into an index. With 4 positions, player 3 gets index 2, player 9
// gets 3 and player 0 gets 0. In the arena the first index is stored in keptIndex, where -1 means
// none yet, and later calls return it whatever the player number.
int GameScript::startPositionFor(int playerCount, int positions, bool arena, int& keptIndex) {
    // Also protects the clamps below, whose upper bound must not be under the lower one.
    if (positions <= 0) return -1;
    int index = std::clamp(playerCount, 1, positions) - 1;
    if (arena) {
        // A kept 5 in a world with 4 positions gives 3; keptIndex itself stays 5.
        if (keptIndex != -1) index = std::clamp(keptIndex, 0, positions - 1);
        else keptIndex = index;
    }
    return index;
}

// Despite its name, the argument is used as the player number: 1 means the first element. Returns
// -1 when there is no position to use; outside a room it still returns the index, only without
// creating a card.
int GameScript::spawnNetworkCard(int startPositionIndex) {
    GameManager& gm = GameManager::instance();
    const int index = startPositionFor(startPositionIndex, static_cast<int>(startPositionArray.size()),
                                       gm.gameType == Enums::GameType::Arena, gm.currentStartPosIndex);
    if (index < 0) {
        Log::error("GameScript: the world has no start positions; the session stays on the loader");
        return -1;
    }
    startPosIndex = index;
    GameObject* at = startPositionArray[static_cast<std::size_t>(index)].get();
    if (!at) {
        Log::error("GameScript: start position " + std::to_string(index) + " is gone; the session stays on the loader");
        return -1;
    }
    auto& client = Platform::Net::Network::client();
    if (!client.inRoom()) {
        Log::warning("GameScript: not in a room; no network card");
        return index;
    }
    // The robot's room objects and the card's spawn platform come with the arena.
    client.instantiate("ResponsibleCard", at->position(), at->rotation());
    return index;
}

// The argument is not used, and each call starts a sequence of its own.
void GameScript::checkGameStartStatus(int) { startRoutine(startSequence()); }

Platform::Routine GameScript::startSequence() {
    // Waits for startGameStatus to become false; the controls are locked only after that.
    co_await Wait::until([this] { return !startGameStatus; });
    closeInputs();
    co_await Wait::seconds(3.0f);
    // The count is read after the three seconds, so players who join or leave meanwhile are
    // reckoned with.
    startTimer.invoke(roomPlayerCount());
}

// ---------------------------------------------------------------- air time

int GameScript::wheelIndex(std::string_view name) {
    // The place in this table is the wheel's slot in _wheelsInAir: "Wheel_Back_Left" is 4. Names
    // must match exactly, and the loop below and the range checks of the setters rely on there
    // being eight.
    static constexpr std::string_view names[] = {
        "Wheel_Front_Left_Additional", "Wheel_Front_Right_Additional", "Wheel_Front_Left", "Wheel_Front_Right",
        "Wheel_Back_Left", "Wheel_Back_Right", "Wheel_Back_Left_Additional", "Wheel_Back_Right_Additional"};
    for (int i = 0; i < 8; ++i)
        if (names[i] == name) return i;
    return -1;
}

// Half a second or less pays nothing; 1.5 s rounds to 2 and pays 200.
int GameScript::airTimeMoney(float seconds) {
    // Round half to even: 2.5 s pays 200, 3.5 s pays 400.
    return static_cast<int>(std::nearbyint(seconds)) * 100;
}

void GameScript::wheelInAir(int i) {
    if (i >= 0 && i < 8) _wheelsInAir[static_cast<std::size_t>(i)] = true;
}
void GameScript::wheelOnGround(int i) {
    if (i >= 0 && i < 8) _wheelsInAir[static_cast<std::size_t>(i)] = false;
}
// All eight slots count, also those of the additional wheels. reportWheels leaves a slot alone
// when no collider bears its name.
bool GameScript::allWheelsInAir() const {
    for (bool b : _wheelsInAir)
        if (!b) return false;
    return true;
}

void GameScript::startAirTimer() {
    _airTimerStarted = true;
    _airTimeStart = static_cast<float>(Platform::Time::time());
}

void GameScript::stopAirTimer() {
    _airTimerStarted = false;
    _airTimeStop = static_cast<float>(Platform::Time::time());
    _airTime = _airTimeStop - _airTimeStart;
    giveMoney();
}

void GameScript::giveMoney() {
    PlayerModel::instance().earnCurrency(airTimeMoney(_airTime), Enums::Currency::Money);
    // The money is already credited here; without the interface only the display is skipped.
    if (auto* ui = UI::GameUI::GameUIController::instance()) ui->showMoney();
}

// Copies the ground contact of the current car's named wheels into the slots. The early returns
// leave the slots as they were.
void GameScript::reportWheels() {
    GameManager& gm = GameManager::instance();
    if (gm.isOnline() || gm.isTraffic()) return;
    if (auto* active = Platform::Worlds::active(); active && active->name() == "Garage") return;
    Platform::CarController* car = gm.carController.get();
    if (!car) return;
    for (const auto& ref : car->allWheelColliders()) {
        Platform::VehicleWheelCollider* wheel = ref.get();
        if (!wheel) continue;
        const int index = wheelIndex(wheel->gameObject().name());
        if (index < 0) continue;
        const Platform::GroundContact contact = wheel->groundContact();
        // Three outcomes: no contact marks the wheel as in the air, contact with kFlightEndLayer
        // as landed, and contact with another layer changes nothing. A wheel that touches such a
        // layer in mid-flight therefore does not end the flight.
        if (!contact.grounded) wheelInAir(index);
        else if (contact.layer == kFlightEndLayer) wheelOnGround(index);
    }
}

void GameScript::update() {
    // Runs first so that the tests below use this frame's contacts. It also runs for game types
    // that do not pay for air time.
    reportWheels();
    if (GameManager::instance().gameType != Enums::GameType::Local) return;
    auto* ui = UI::GameUI::GameUIController::instance();
    const bool repairing = ui && ui->isRepairing();
    // Starting needs every wheel up, the body clear and no repair going on. One wheel down or a
    // body contact is enough to stop. A repair only blocks the start; it does not end a timer
    // already running.
    if (allWheelsInAir() && !_bodyIsTouchingGround && !_airTimerStarted && !repairing) {
        startAirTimer();
    } else if (_airTimerStarted && (!allWheelsInAir() || _bodyIsTouchingGround)) {
        stopAirTimer();
    }
}

// ---------------------------------------------------------------- walking and riding

Platform::Quaternion GameScript::characterFacing(Platform::Quaternion placement) {
    // Only the y of the placement's quaternion is kept; the engine normalises it (a
    // placement with no turn gives the identity).
    return Platform::Quaternion{0, placement.y, 0, 0}.normalized();
}

// True puts the player on foot at playerPosition, false removes the walking character. The vehicle
// and walking cameras are switched to opposite states to match.
void GameScript::setCharacter(bool state, GameObject* playerPosition) {
    if (state) {
        if (!dynamicCharacter) {
            Log::warning("setCharacter: no walking character template");
        } else if (!playerPosition) {
            Log::warning("setCharacter: no place to put the walking character");
        } else if (GameObject* person = dynamicCharacter->instantiate(playerPosition->position(),
                                                                      characterFacing(playerPosition->rotation()))) {
            // The old character goes only once the new one exists, so a failed creation leaves the
            // old one in place.
            if (GameObject* old = currentCharacter.get(); old && old != person) GameObject::destroy(old);
            // The point is where the feet go: a capsule started in the ground never leaves it.
            Platform::ThirdPersonCharacter::placeFeetAt(*person, playerPosition->position());
            currentCharacter = person;
            // Activated after placing, so the character does not run its first step from the
            // unadjusted height.
            person->setActive(true);
            if (auto* walker = person->getComponent<Platform::ThirdPersonCharacter>())
                if (charCamera) walker->cameraTransform = charCamera.get();
        }
    } else if (GameObject* person = currentCharacter.get()) {
        GameObject::destroy(person);
        // Cleared at once, so that later code does not take the destroyed character for the
        // current one.
        currentCharacter.reset();
    }
    if (vehicleCamera) vehicleCamera->setActive(!state);
    if (charCamera) {
        charCamera->setActive(state);
        // Behind the character as it starts, then at that fixed heading: the walking
        // stick and keys steer relative to the camera, which must not turn with them.
        if (auto* follow = charCamera->getComponent<Platform::ThirdPersonCamera>(); follow && state) {
            follow->followHeading = false;
            if (GameObject* person = currentCharacter.get()) follow->yaw = person->eulerAngles().y;
            follow->setTarget(currentCharacter.get());
        }
    }
}

// Changes from walking to riding. The bicycle is created and checked first and the walking
// character removed last, so a failure leaves the player on foot.
void GameScript::setBicycle(Bicycle::BicyclePositionScript* bicyclePosition) {
    if (!bicyclePosition) return;
    currentBicyclePosition = bicyclePosition;
    GameObject& stand = bicyclePosition->gameObject();
    GameObject* bike = GameData::instance().getBicycleModel(stand.position(), stand.rotation());
    Platform::BicycleController* controller = bike ? bike->getComponent<Platform::BicycleController>() : nullptr;
    if (!controller) {
        Log::error("setBicycle: no bicycle for the character " + PlayerModel::instance().character() +
                   "; the stand stays");
        // The model may exist and lack only its controller; it is removed so that no dead bicycle
        // stays in the world.
        if (bike) GameObject::destroy(bike);
        // Hands the stand its own position, so it does not move.
        bicyclePosition->setNewPosition(stand.position());
        return;
    }
    currentBicycle = controller;
    if (auto* ui = UI::GameUI::GameUIController::instance()) ui->setBicycle(true, controller->input());
    setCharacter(false, nullptr);
}

// Changes from riding to walking. The landing point is the stand's setPlayerPosition, else the
// stand, else the bicycle.
void GameScript::unsetBicycle() {
    Platform::BicycleController* bike = currentBicycle.get();
    if (!bike) {
        Log::warning("unsetBicycle: no bicycle is ridden");
        return;
    }
    if (auto* ui = UI::GameUI::GameUIController::instance()) ui->setBicycle(false, nullptr);
    GameObject* playerPoint = nullptr;
    if (Bicycle::BicyclePositionScript* stand = currentBicyclePosition.get()) {
        // The stand moves to the bicycle before setCharacter reads the position of the landing
        // point.
        stand->setNewPosition(bike->gameObject().position());
        playerPoint = stand->setPlayerPosition.get();
        if (!playerPoint) {
            Log::warning("unsetBicycle: the stand " + stand->gameObject().name() + " has no setPlayerPosition; the rider gets off at the stand");
            playerPoint = &stand->gameObject();
        }
    }
    GameObject* bikeObject = &bike->gameObject();
    // A stand gone with its world still lets the rider off where the bicycle stands.
    setCharacter(true, playerPoint ? playerPoint : bikeObject);
    // Destroyed only after setCharacter, because the bicycle itself may be the landing point.
    GameObject::destroy(bikeObject);
    currentBicycle.reset();
}

// ---------------------------------------------------------------- online results

void GameScript::showWinPopup(int) {
    using UI::GameUI::GameMenuManager;
    GameMenuManager* menu = GameMenuManager::instance();
    // Two guards: one for a popup already open, one for a result given earlier, whether won or
    // lost.
    if (menu && menu->isPageActive<UI::GameUI::OnlineWinPopupScript>()) return;
    if (resultShown_) return; // the first result is final
    // Set before the payout, so a second call cannot pay again.
    resultShown_ = true;
    closeInputs();
    // The menu only affects what is shown: without it the prize is still paid and the routine
    // still starts.
    if (menu) {
        menu->stopInvokeonlineTimer();
        menu->changePage<UI::GameUI::OnlineWinPopupScript>();
    }
    PlayerModel::instance().earnCurrency(2500, Enums::Currency::Money);
    GameManager::instance().destroyNetworkViews();
    startRoutine(goToGarage());
}

void GameScript::showLosePopup() {
    using UI::GameUI::GameMenuManager;
    GameMenuManager* menu = GameMenuManager::instance();
    if (menu && menu->isPageActive<UI::GameUI::OnlineLosePopupScript>()) return;
    if (resultShown_) return;
    resultShown_ = true;
    closeInputs();
    if (menu) menu->stopInvokeonlineTimer();
    const auto* room = Platform::Net::Network::client().room();
    // The stake is taken only while the room holds more than one player: with 2 in the room 500 is
    // spent, alone or outside a room nothing.
    if (room && room->playerCount() > 1) PlayerModel::instance().spendMoney(500);
    if (menu) menu->changePage<UI::GameUI::OnlineLosePopupScript>();
    GameManager::instance().destroyNetworkViews();
    startRoutine(goToGarage());
}

Platform::Routine GameScript::goToGarage() {
    co_await Wait::seconds(3.0f);
    // Leaves the popup up for three seconds, then looks the menu up afresh, as it may have gone
    // during the wait.
    if (auto* menu = UI::GameUI::GameMenuManager::instance()) menu->backToGarage();
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::GameScript, "GameScript")
