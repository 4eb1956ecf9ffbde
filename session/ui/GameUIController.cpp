/*
 * Turns presses of the on-screen buttons into changes of the car, the camera, the input flags and
 * the time scale, and keeps the page's texts in step. awake publishes the controller and selects
 * the driving controls; show then applies the saved control type and money each time the page
 * opens. Delayed work, such as bringing a reset button back, runs in routines that share the
 * controller's fields with the button handlers. The inner engine switches between driving, walking
 * and bicycle controls through changeUI.
 */
#include "session/ui/GameUIController.h"

#include <cstdio>
#include <string>

#include "core/GameLinks.h"
#include "core/GameManager.h"
#include "input/InputManager.h"
#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "platform/engine/Time.h"
#include "platform/ui/Actions.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleKit.h"
#include "profile/PlayerModel.h"
#include "services/SoundEffects.h"
#include "session/GameScript.h"
#include "session/ui/GameMenuManager.h"
#include "session/ui/PausePanelScript.h"

namespace Tolvane::UI::GameUI {

using Platform::VehicleKit;

namespace {
Platform::Ref<GameUIController>& current() {
    static Platform::Ref<GameUIController> ref;
    return ref;
}

void click() { SoundEffects::playClick(); }

// Accepts a null text, so callers can pass optional references without a test of their own.
void setText(Platform::Text* t, std::string value) {
    if (t) t->text(std::move(value));
}

// "05:" — at least two digits and a colon.
std::string twoDigits(long long v, const char* suffix) {
    // Two is a minimum width: 5 becomes "05:" and 125 becomes "125:". The buffer has room for the
    // longest long long plus the short suffixes used here.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld%s", v, suffix);
    return buf;
}
} // namespace

GameUIController* GameUIController::instance() { return current().get(); }

void GameUIController::UIElement::visitFields(Platform::FieldVisitor& v) {
    v.field("element", element);
    v.field("gameTypes", gameTypes);
}

void GameUIController::visitFields(Platform::FieldVisitor& v) {
    v.field("uIElements", uIElements);
    v.field("controlTypeMenus", controlTypeMenus);
    v.field("refreshButton", refreshButton);
    v.field("timerMM", timerMM);
    v.field("timerSS", timerSS);
    v.field("timerMS", timerMS);
    v.field("lightsOnOff", lightsOnOff);
    v.field("driftOnOff", driftOnOff);
    v.field("moneyTexts", moneyTexts);
    v.field("uiEngine", uiEngine);
    v.field("bicycleJoystick", bicycleJoystick);
    v.field("bicyclerefreshButton", bicyclerefreshButton);
    v.field("changeWaitTime", changeWaitTime);
}

void GameUIController::awake() {
    current() = this;
    changeUI<MainUIScript>();
}

void GameUIController::onDestroy() {
    // A newer controller may already have replaced this one, and its reference must survive.
    if (current().get() == this) current() = nullptr;
}

void GameUIController::show() {
    AbstractUIScript::show();
    // Lifts the sound pause that the pause panel and the online result popups set when they are
    // shown.
    SoundEffects::pauseAllSounds(false);
    // The pause panel saves a new control type in the profile without touching the layouts;
    // reading it again here is what applies it.
    changeControlType(PlayerModel::instance().controlType());
    showMoney();
}

void GameUIController::initUIElements(Enums::GameType gameType) {
    for (auto& e : uIElements) {
        if (!e.element) continue;
        // An element is active when at least one listed type matches, so an empty list keeps it
        // hidden in every game type. Entries without an object are skipped.
        bool shown = false;
        for (Enums::GameType t : e.gameTypes) shown = shown || t == gameType;
        e.element->setActive(shown);
    }
}

// Hands the type to each filled layout slot, then gives the vehicle kit the same choice as a
// number, so that the on-screen controls and the car's input agree.
void GameUIController::changeControlType(Enums::ControlType controlType) {
    for (auto& menu : controlTypeMenus)
        if (menu) menu->setControl(controlType);
    VehicleKit::setMobileControlMode(Enums::value(controlType));
}

void GameUIController::showMoney() {
    const std::string money = std::to_string(PlayerModel::instance().money());
    for (auto& t : moneyTexts) setText(t.get(), money);
}

void GameUIController::setTimer(float timer) {
    // Cuts the time to whole seconds and takes the hundredths from the rest: 65.25 gives "01:",
    // "05:" and "25". Minutes do not roll over into hours, so 3725 seconds shows "62:" and "05:".
    const long long w = static_cast<long long>(timer);
    setText(timerMM.get(), twoDigits(w / 60, ":"));
    setText(timerSS.get(), twoDigits(w % 60, ":"));
    setText(timerMS.get(), twoDigits(static_cast<long long>((timer - static_cast<float>(w)) * 100.0f), ""));
}

void GameUIController::onPause() {
    click();
    if (auto* menu = GameMenuManager::instance()) menu->changePage<PausePanelScript>();
    const Enums::GameType t = GameManager::instance().gameType;
    // Time stops in Local and Pursuit games; in the other types the pause page opens while the
    // game keeps running.
    if (t == Enums::GameType::Local || t == Enums::GameType::Pursuit) Platform::Time::timeScale(0);
}

void GameUIController::onSwitchCamera() {
    click();
    VehicleKit::changeCamera();
}

void GameUIController::switchCamera() { click(); }

void GameUIController::onFrontLights() {
    click();
    // Flips a flag shared through InputManager, unlike onLights, which changes the beams of the
    // car directly.
    InputManager::frontLights = !InputManager::frontLights;
}

void GameUIController::onLights() {
    click();
    Platform::CarController* car = GameManager::instance().carController.get();
    if (!car) return;
    // Steps through off, low, high and back to off by reading the car's own flags, so the cycle
    // follows the car even if its lights were changed elsewhere. The last branch takes any state
    // with the high beam on, including both beams at once.
    if (!car->lowBeamHeadLightsOn && !car->highBeamHeadLightsOn) {
        car->lowBeamHeadLightsOn = true;
        setText(lightsOnOff.get(), "Low");
    } else if (car->lowBeamHeadLightsOn && !car->highBeamHeadLightsOn) {
        car->lowBeamHeadLightsOn = false;
        car->highBeamHeadLightsOn = true;
        setText(lightsOnOff.get(), "High");
    } else {
        car->lowBeamHeadLightsOn = false;
        car->highBeamHeadLightsOn = false;
        setText(lightsOnOff.get(), "Off");
    }
}

void GameUIController::onSlowMotion() {
    click();
    slowMotion = !slowMotion;
    // Slow motion runs game time at a fifth of normal speed, and switching it off writes 1 instead
    // of restoring an earlier scale.
    Platform::Time::timeScale(slowMotion ? 0.2f : 1.0f);
}

void GameUIController::onDriftMode() {
    click();
    using Platform::HandlingPreset;
    // The current preset is read from the vehicle kit, so no separate flag can drift out of step.
    // Any preset other than Drift leads to Drift, and leaving Drift selects Racing, not the preset
    // used before it.
    const bool drift = VehicleKit::handlingPreset() != HandlingPreset::Drift;
    VehicleKit::setHandlingPreset(drift ? HandlingPreset::Drift : HandlingPreset::Racing);
    setText(driftOnOff.get(), drift ? "ON" : "OFF");
}

// Counts presses to tell a simple reset from a stuck car. Presses one to four reset the car in
// place; the fifth skips that, and in a Local game countRefreshWindow asks for a move to a repair
// point instead. The button stays hidden for a second after each press, and isRepairing_ is true
// for that time.
void GameUIController::onRefresh() {
    click();
    isRepairing_ = true;
    if (refreshButton) refreshButton->setActive(false);
    startRoutine(showRefreshAfterASecond());
    refreshButtonClickedCount += 1;
    if (refreshButtonClickedCount != 5) VehicleKit::resetActivePlayerVehicle();
    startRoutine(countRefreshWindow());
    // Running windows read this field on every frame, so a press also lengthens those already
    // waiting. One press gives a wait of 4 seconds; a second press inside it raises the limit to
    // 6, still measured from the first press for the first window.
    changeWaitTime += 2;
}

Platform::Routine GameUIController::showRefreshAfterASecond() {
    co_await Platform::Wait::seconds(1.0f);
    isRepairing_ = false;
    if (refreshButton) refreshButton->setActive(true);
}

Platform::Routine GameUIController::countRefreshWindow() {
    if (refreshButtonClickedCount == 5 && GameManager::instance().gameType == Enums::GameType::Local) {
        Platform::CarController* car = VehicleKit::activePlayerVehicle();
        // A missing car and a refused request both end in the warning, and the press count starts
        // over in either case.
        if (!car || !askLink(GameLinks::get().goToRepairPoint, "goToRepairPoint", false, *car))
            Platform::Log::warning("onRefresh: no player car with a vehicle script to move to a repair point");
        changeWaitTime = 2;
        refreshButtonClickedCount = 0;
        co_return;
    }
    // Each press has its own elapsed time, but the limit and the count are shared. The first
    // window to run out therefore clears the count for all of them, and later presses start again
    // from one.
    float t = 0;
    while (t < changeWaitTime) {
        co_await Platform::Wait::frame();
        t += Platform::Time::deltaTime();
    }
    changeWaitTime = 2;
    refreshButtonClickedCount = 0;
}

void GameUIController::onWalk() {
    click();
    Platform::CarController* car = VehicleKit::activePlayerVehicle();
    // Leaving the car is handled through a GameLinks entry that receives the car; with no active
    // player car, the button just clicks.
    if (car) callLink(GameLinks::get().walkOrDrive, "walkOrDrive", *car);
}

void GameUIController::onBrake() { InputManager::handBrake = true; }

void GameUIController::onBicycleRefresh() {
    click();
    startRoutine(bicycleRefresh());
}

// Holds the joystick in its refresh state for a second, with the button hidden so that it cannot
// be pressed again meanwhile.
Platform::Routine GameUIController::bicycleRefresh() {
    if (bicyclerefreshButton) bicyclerefreshButton->setActive(false);
    if (auto* stick = bicycleJoystick.get()) stick->refresh(true);
    co_await Platform::Wait::seconds(1.0f);
    if (bicyclerefreshButton) bicyclerefreshButton->setActive(true);
    // The reference is looked up again after the wait, because the joystick may have gone during
    // that second.
    if (auto* stick = bicycleJoystick.get()) stick->refresh(false);
}

void GameUIController::onLeaveBicycle() {
    click();
    // The walking controls come up even when there is no session to tell about leaving the
    // bicycle.
    changeUI<CharacterUIScript>();
    if (GameScript* session = GameManager::instance().gameScript.get()) session->unsetBicycle();
}

// The hub matters only when state is true. The bicycle page is opened first and the joystick is
// then bound to the hub; without a joystick the page still changes and a warning is logged.
void GameUIController::setBicycle(bool state, Platform::controlHub* controlHub) {
    if (!state) {
        changeUI<CharacterUIScript>();
        return;
    }
    changeUI<BicycleUIScript>();
    if (auto* stick = bicycleJoystick.get()) stick->show(controlHub);
    else Platform::Log::warning("setBicycle: the game UI has no bicycle joystick");
}

} // namespace Tolvane::UI::GameUI

TOLVANE_COMPONENT(Tolvane::UI::GameUI::MainUIScript, "MainUIScript")
TOLVANE_COMPONENT(Tolvane::UI::GameUI::CharacterUIScript, "CharacterUIScript")
TOLVANE_COMPONENT(Tolvane::UI::GameUI::BicycleUIScript, "BicycleUIScript")
TOLVANE_COMPONENT(Tolvane::UI::GameUI::GameUIController, "GameUIController")
TOLVANE_UI_ACTION(Tolvane::UI::GameUI::GameUIController, onPause)
TOLVANE_UI_ACTION(Tolvane::UI::GameUI::GameUIController, onSwitchCamera)
TOLVANE_UI_ACTION(Tolvane::UI::GameUI::GameUIController, switchCamera)
TOLVANE_UI_ACTION(Tolvane::UI::GameUI::GameUIController, onFrontLights)
TOLVANE_UI_ACTION(Tolvane::UI::GameUI::GameUIController, onLights)
TOLVANE_UI_ACTION(Tolvane::UI::GameUI::GameUIController, onSlowMotion)
TOLVANE_UI_ACTION(Tolvane::UI::GameUI::GameUIController, onDriftMode)
TOLVANE_UI_ACTION(Tolvane::UI::GameUI::GameUIController, onRefresh)
TOLVANE_UI_ACTION(Tolvane::UI::GameUI::GameUIController, onWalk)
TOLVANE_UI_ACTION(Tolvane::UI::GameUI::GameUIController, onBrake)
TOLVANE_UI_ACTION(Tolvane::UI::GameUI::GameUIController, onBicycleRefresh)
TOLVANE_UI_ACTION(Tolvane::UI::GameUI::GameUIController, onLeaveBicycle)
