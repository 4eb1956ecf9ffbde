/*
 * Shows the current settings in the pause panel and writes the player's changes back. show copies
 * values from the active car, the profile and the current car data into the controls before
 * attaching handlers, so filling the panel does not count as input. The handlers then write in the
 * other direction: units, control type and sound go to the profile, driver aids to the live car,
 * and engine balance to both car data and car. The continue, garage and restart buttons lift the
 * pause and pass the page work to GameMenuManager.
 */
#include "session/ui/PausePanelScript.h"

#include "core/GameData.h"
#include "core/GameManager.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Core.h"
#include "platform/ui/Actions.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleKit.h"
#include "profile/CarData.h"
#include "profile/PlayerModel.h"
#include "services/AdsController.h"
#include "services/SoundEffects.h"
#include "session/GameScript.h"
#include "session/ui/GameMenuManager.h"
#include "session/ui/GameUIController.h"
#include "ui/LoaderPageScript.h"

namespace Tolvane::UI::GameUI {

using Platform::CarController;
using Platform::Toggle;

namespace {
// Sets a toggle's state with no handler firing, then (re)attaches the handler.
void setQuietly(Toggle* toggle, bool state, PausePanelScript* panel, void (PausePanelScript::*handler)(bool)) {
    if (!toggle) return;
    // show runs at each opening, so old handlers must go first. Without this, the third opening
    // would leave three copies attached, and one flip would play three clicks.
    toggle->onValueChanged.removeAllOf(panel);
    toggle->setIsOnWithoutNotify(state);
    toggle->onValueChanged.add(panel, handler);
}
} // namespace

void PausePanelScript::visitFields(Platform::FieldVisitor& v) {
    v.field("kmToggle", kmToggle);
    v.field("mileToggle", mileToggle);
    v.field("lrToggle", lrToggle);
    v.field("gyroToggle", gyroToggle);
    v.field("wheelToggle", wheelToggle);
    v.field("AbsToggle", AbsToggle);
    v.field("EspToggle", EspToggle);
    v.field("TcToggle", TcToggle);
    v.field("ShToggle", ShToggle);
    v.field("soundToggle", soundToggle);
    v.field("engineBalanceSlider", engineBalanceSlider);
}

void PausePanelScript::show() {
    AbstractUIScript::show();
    SoundEffects::pauseAllSounds(true);
    // May be null, for instance with no active player car; the four driver aid toggles then show
    // as off.
    CarController* car = Platform::VehicleKit::activePlayerVehicle();
    PlayerModel& profile = PlayerModel::instance();
    setQuietly(AbsToggle.get(), car && car->ABS, this, &PausePanelScript::onABS);
    setQuietly(TcToggle.get(), car && car->TCS, this, &PausePanelScript::onTC);
    setQuietly(EspToggle.get(), car && car->ESP, this, &PausePanelScript::onESP);
    setQuietly(ShToggle.get(), car && car->steeringHelper, this, &PausePanelScript::onSH);
    // The unit toggles, and the control toggles below, are each compared with one saved value, so
    // at most one in a group starts switched on.
    setQuietly(kmToggle.get(), profile.kmMile() == Enums::SpeedType::KMH, this, &PausePanelScript::onKM);
    setQuietly(mileToggle.get(), profile.kmMile() == Enums::SpeedType::MILE, this, &PausePanelScript::onMile);
    setQuietly(lrToggle.get(), profile.controlType() == Enums::ControlType::LR, this, &PausePanelScript::onLR);
    setQuietly(wheelToggle.get(), profile.controlType() == Enums::ControlType::Wheel, this, &PausePanelScript::onWheel);
    setQuietly(gyroToggle.get(), profile.controlType() == Enums::ControlType::Gyroscope, this,
               &PausePanelScript::onGyroscope);
    // This toggle is inverted: on means that the sound is off.
    setQuietly(soundToggle.get(), profile.soundOff(), this, &PausePanelScript::onSound);
    if (Platform::Slider* slider = engineBalanceSlider.get()) {
        // Follows the same order as setQuietly: detach, set the value silently, attach again.
        // Otherwise opening the panel would run onEngineBalance and write the value back to the
        // car.
        slider->onValueChanged.removeAllOf(this);
        CarData* data = GameData::instance().getCurrentCarData();
        // Without data for the current car the slider rests at 0.
        slider->setValueWithoutNotify(data ? data->getCarSettingsSliderValue(Enums::Sliders::EngineBalance) : 0.0f);
        slider->onValueChanged.add(this, &PausePanelScript::onEngineBalance);
    }
    AdsController::showBannerAd();
}

void PausePanelScript::hide() {
    // The check comes before the base hide, while the panel's visible state is still the one it
    // had on entry. A hide call on a closed panel thus leaves the banner alone.
    if (isVisible()) AdsController::hideBannerAd();
    AbstractUIScript::hide();
}

void PausePanelScript::onContinue() {
    SoundEffects::playClick();
    // Going back to the driving page is also what brings a new control type into use, since
    // GameUIController::show reads it from the profile.
    if (auto* menu = GameMenuManager::instance()) menu->changePage<GameUIController>();
    GameScript::pauseGame(false);
}

void PausePanelScript::onGarage() {
    // Lifts the pause before anything else, and outside the menu test, so this happens even with
    // no live menu manager.
    GameScript::pauseGame(false);
    SoundEffects::playClick();
    if (auto* menu = GameMenuManager::instance()) {
        menu->backToGarage();
        menu->changePage<LoaderPageScript>();
    }
}

void PausePanelScript::onRestart() {
    // As with the garage button, the pause is lifted before the world is loaded again.
    GameScript::pauseGame(false);
    SoundEffects::playClick();
    if (auto* menu = GameMenuManager::instance()) menu->restartGame();
}

// The toggle's state is ignored, so a flip in either direction stores this toggle's own unit.
// DashboardScript reads the unit in onEnable, not on each frame.
void PausePanelScript::onKM(bool) {
    SoundEffects::playClick();
    PlayerModel::instance().kmMile(Enums::SpeedType::KMH);
}
void PausePanelScript::onMile(bool) {
    SoundEffects::playClick();
    PlayerModel::instance().kmMile(Enums::SpeedType::MILE);
}
// Like the unit handlers, the three control handlers ignore the state and save their own type.
// Nothing on the screen changes until the driving page is shown again.
void PausePanelScript::onLR(bool) {
    SoundEffects::playClick();
    PlayerModel::instance().controlType(Enums::ControlType::LR);
}
void PausePanelScript::onWheel(bool) {
    SoundEffects::playClick();
    PlayerModel::instance().controlType(Enums::ControlType::Wheel);
}
void PausePanelScript::onGyroscope(bool) {
    SoundEffects::playClick();
    PlayerModel::instance().controlType(Enums::ControlType::Gyroscope);
}
void PausePanelScript::onSound(bool state) {
    SoundEffects::playClick();
    PlayerModel::instance().soundOff(state);
    // Saving the choice does not silence anything by itself, so the mute is also applied at once
    // with the same meaning: true is silent.
    SoundEffects::mute(state);
}

// The four driver aid handlers write to the active car and not to the profile. show reads the same
// flags back, so the panel agrees with the car the next time it opens. With no car, the flip has
// no effect beyond the click.
void PausePanelScript::onABS(bool state) {
    SoundEffects::playClick();
    if (CarController* car = Platform::VehicleKit::activePlayerVehicle()) car->ABS = state;
}
void PausePanelScript::onTC(bool state) {
    SoundEffects::playClick();
    if (CarController* car = Platform::VehicleKit::activePlayerVehicle()) car->TCS = state;
}
void PausePanelScript::onESP(bool state) {
    SoundEffects::playClick();
    if (CarController* car = Platform::VehicleKit::activePlayerVehicle()) car->ESP = state;
}
void PausePanelScript::onSH(bool state) {
    SoundEffects::playClick();
    if (CarController* car = Platform::VehicleKit::activePlayerVehicle()) car->steeringHelper = state;
}

void PausePanelScript::onEngineBalance(float value) {
    SoundEffects::playClick();
    // The value is stored in the car data first, so the choice is kept even when there is no live
    // car to apply it to.
    if (CarData* data = GameData::instance().getCurrentCarData())
        data->setCarSettingsSliderValue(value, Enums::Sliders::EngineBalance);
    CarController* car = GameManager::instance().carController.get();
    if (!car) return;
    using WT = Platform::WheelType;
    // Positions 0, 1 and 2 select rear, all and front wheel drive. The comparisons are exact: a
    // value such as 0.5 would be stored above but leave the car's wheel drive as it was.
    if (value == 0) car->_wheelTypeChoise = WT::RWD;
    else if (value == 1) car->_wheelTypeChoise = WT::AWD;
    else if (value == 2) car->_wheelTypeChoise = WT::FWD;
}

} // namespace Tolvane::UI::GameUI

TOLVANE_COMPONENT(Tolvane::UI::GameUI::PausePanelScript, "PausePanelScript")
TOLVANE_COMPONENT(Tolvane::UI::GameUI::VehicleUIPageScript, "VehicleUIPageScript")
TOLVANE_COMPONENT(Tolvane::UI::GameUI::PlayerUIPageScript, "PlayerUIPageScript")
TOLVANE_UI_ACTION(Tolvane::UI::GameUI::PausePanelScript, onContinue)
TOLVANE_UI_ACTION(Tolvane::UI::GameUI::PausePanelScript, onGarage)
TOLVANE_UI_ACTION(Tolvane::UI::GameUI::PausePanelScript, onRestart)
