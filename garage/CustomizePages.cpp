/*
 * Runs the customize screens: button handlers move between pages, and slider handlers pass new
 * values to the car on show. The car is reached through VehicleCustomizerData, whose two current
 * customizers may be null, so handlers look them up at each call and do nothing without them. A
 * page's show() must run before its sliders work, because that is where stored values are read and
 * handlers attached. From there a slider change takes one of two paths: straight to a customizer,
 * or into CarData first and then to a customizer that applies it. SuspensionPage and SystemPage
 * also keep the CarData found by show() for their handlers.
 */
#include "garage/CustomizePages.h"

#include "customization/VehicleCustomizer.h"
#include "customization/VehicleCustomizerData.h"
#include "customization/VehicleWheelsCustomizer.h"
#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"
#include "platform/engine/World.h"
#include "platform/ui/Actions.h"
#include "platform/ui/Selectable.h"
#include "platform/vehicle/CarController.h"
#include "profile/CarData.h"
#include "services/SoundEffects.h"
#include "ui/MainMenu.h"

namespace Tolvane::UI {

using Enums::GarageCameraState;
using Enums::Sliders;
using Platform::Slider;

namespace {

// The result may be null and is not meant to be kept: callers ask again on each change, so a
// change reaches the car current at that moment.
VehicleWheelsCustomizer* shownWheels() { return VehicleCustomizerData::instance().currentVehicleWheelsCustomizer.get(); }
VehicleCustomizer* shownBody() { return VehicleCustomizerData::instance().currentVehicleCustomizer.get(); }
// The car data is reached through the wheels customizer, so without one this gives null even when
// a body customizer is present.
CarData* shownCarData() {
    VehicleWheelsCustomizer* w = shownWheels();
    return w ? w->carDataHolder() : nullptr;
}

// The slider shows the stored position while nothing listens, then gets the page's
// handler as its only listener.
template <class Page>
void bindSlider(Slider* slider, float stored, Page* page, void (Page::*handler)(float)) {
    // The order matters. Clearing first drops the handler of an earlier show(), which would
    // otherwise be called twice per change after the page is opened again. The handler is added
    // last, after the stored value is in place. A page may leave a slider unassigned, and a null
    // one is skipped.
    if (!slider) return;
    slider->onValueChanged.clear();
    slider->setValueWithoutNotify(stored);
    slider->onValueChanged.add(page, handler);
}

// Shared by the settings buttons of all the pages here. It only sends the request and leaves the
// current page as it is.
void settings() {
    SoundEffects::playClick();
    GarageRequests::settingsPage().invoke();
}

} // namespace

// ---------------------------------------------------------------- customize

void CustomizePage::showOver(MainMenuManager& menu, bool show) {
    // The page is looked up in the loaded world on each call, so no pointer to it outlives a world
    // change.
    CustomizePage* page = Platform::Worlds::findObjectOfType<CustomizePage>(true);
    if (!show) {
        if (page)
            if (PageEngineScript* own = page->pageEngine.get()) own->hideAll();
        return;
    }
    // This check comes before the menu's pages are hidden: without a customize page the call ends
    // here and the main menu stays on screen.
    if (!page) {
        Platform::Log::warning("garage: no customize pages in this world");
        return;
    }
    // Two page engines are involved: the menu's engine clears its own pages, then the engine of
    // the customize pages switches to CustomizePage. Without an engine of its own the page is
    // shown directly.
    if (PageEngineScript* engine = menu.pageEngine.get()) engine->hideAll();
    if (PageEngineScript* own = page->pageEngine.get()) own->change<CustomizePage>();
    else page->show();
}

// The camera is asked for on every show because WheelsChoosePage and TyreDiskColorPage set it to
// Wheel, and their way back leads here directly or through PaintPage. The walking character is
// switched off here, and onBackMainManu() is the counterpart that switches it on again.
void CustomizePage::show() {
    AbstractUIScript::show();
    GarageRequests::cameraState().invoke(GarageCameraState::Customize);
    GarageRequests::walkingCharacter().invoke(false);
}
// Leaves the customize pages altogether, so it hides this page and requests the home page instead
// of using changePage, which the sub-pages use to return to their parent.
void CustomizePage::onBackMainManu() {
    SoundEffects::playClick();
    GarageRequests::walkingCharacter().invoke(true);
    hide();
    GarageRequests::homePage().invoke();
}
void CustomizePage::onSettingPage() { settings(); }
void CustomizePage::OnPaintPage() {
    SoundEffects::playClick();
    changePage<PaintPage>();
}
void CustomizePage::onWheelsPage() {
    SoundEffects::playClick();
    changePage<WheelsChoosePage>();
}
void CustomizePage::onSuspensionPage() {
    SoundEffects::playClick();
    changePage<SuspensionPage>();
}
void CustomizePage::onSystemPage() {
    SoundEffects::playClick();
    changePage<SystemPage>();
}
void CustomizePage::onTechnicalPage() {}

// ---------------------------------------------------------------- paint

void PaintPage::show() {
    // PaintPage asks for the Customize camera itself, since a return from TyreDiskColorPage would
    // otherwise keep the Wheel view.
    AbstractUIScript::show();
    GarageRequests::cameraState().invoke(GarageCameraState::Customize);
}
void PaintPage::OnBackMainGarage() {
    SoundEffects::playClick();
    changePage<CustomizePage>();
}
void PaintPage::onSettingPage() { settings(); }
void PaintPage::oonCarsGlassPage() {
    SoundEffects::playClick();
    changePage<BodyGlassColorPage>();
}
void PaintPage::onTyreDiskPage() {
    SoundEffects::playClick();
    changePage<TyreDiskColorPage>();
}

// This page has no show() of its own: it is opened from PaintPage, which has already asked for the
// Customize camera.
void BodyGlassColorPage::onBackPaintPage() {
    SoundEffects::playClick();
    changePage<PaintPage>();
}
void BodyGlassColorPage::onSettingsPage() { settings(); }

void TyreDiskColorPage::show() {
    AbstractUIScript::show();
    GarageRequests::cameraState().invoke(GarageCameraState::Wheel);
}
void TyreDiskColorPage::onBackPaintPage() {
    SoundEffects::playClick();
    changePage<PaintPage>();
}
void TyreDiskColorPage::onSettingsPage() { settings(); }

// ---------------------------------------------------------------- wheels

void WheelsChoosePage::show() {
    AbstractUIScript::show();
    GarageRequests::cameraState().invoke(GarageCameraState::Wheel);
    CarData* d = shownCarData();
    // Without car data there are no stored values to show, so the sliders are left untouched.
    if (!d) return;
    bindSlider(chambersSlider.get(), d->getCarSettingsSliderValue(Sliders::Camber), this, &WheelsChoosePage::onChamberChange);
    // The size limits belong to the car, so they are set anew on each show, and before the stored
    // value, which must be placed within this car's range and not the previous one's. The
    // listeners are cleared ahead of bindSlider's own clear, so that a value shifted by the new
    // limits cannot reach onSizeChange and be stored as the player's choice.
    if (wheelSizeSlider) {
        wheelSizeSlider->onValueChanged.clear();
        wheelSizeSlider->minValue(d->wheelSizeMinMax[0]);
        wheelSizeSlider->maxValue(d->wheelSizeMinMax[1]);
    }
    bindSlider(wheelSizeSlider.get(), d->getCarSettingsSliderValue(Sliders::WheelSize), this, &WheelsChoosePage::onSizeChange);
}
void WheelsChoosePage::onBackMainGarage() {
    SoundEffects::playClick();
    changePage<CustomizePage>();
}
void WheelsChoosePage::onSettingsPage() { settings(); }
// Camber is handed to the wheels customizer alone; this handler writes nothing to the car data
// itself, unlike onSizeChange.
void WheelsChoosePage::onChamberChange(float newValue) {
    if (VehicleWheelsCustomizer* w = shownWheels()) w->wheelCambers(newValue);
}
void WheelsChoosePage::onSizeChange(float newValue) {
    VehicleWheelsCustomizer* w = shownWheels();
    // Both the customizer and its data are needed, so a size is either stored and applied or
    // neither.
    if (!w || !w->carDataHolder()) return;
    w->carDataHolder()->setCarSettingsSliderValue(newValue, Sliders::WheelSize);
    w->setWheelsSize(newValue, -1);
}
void WheelsChoosePage::visitFields(Platform::FieldVisitor& v) {
    v.field("chambersSlider", chambersSlider);
    v.field("wheelSizeSlider", wheelSizeSlider);
}

// ---------------------------------------------------------------- suspension

void SuspensionPage::show() {
    AbstractUIScript::show();
    // Kept for the height handlers, which do nothing while it is null. It is refreshed only here,
    // so after a change of car the page has to be shown again.
    data = shownCarData();
    if (!data) return;
    bindSlider(thicknessSlider.get(), data->getCarSettingsSliderValue(Sliders::WheelThickness), this,
               &SuspensionPage::onChangetickness);
    bindSlider(suspensionSlider.get(), data->getCarSettingsSliderValue(Sliders::Suspension), this,
               &SuspensionPage::onChangeSuspension);
    bindSlider(frontHeightSlider.get(), data->getCarSettingsSliderValue(Sliders::FrontHeight), this,
               &SuspensionPage::onChangeFrontHeight);
    bindSlider(backHeightSlider.get(), data->getCarSettingsSliderValue(Sliders::BackHeight), this,
               &SuspensionPage::onChangeBackHeight);
}
void SuspensionPage::onBackMainGarage() {
    SoundEffects::playClick();
    changePage<CustomizePage>();
}
void SuspensionPage::onSettingsPage() { settings(); }
// Thickness belongs to the wheels customizer, while the other three sliders of this page go to the
// body customizer.
void SuspensionPage::onChangetickness(float newValue) {
    if (VehicleWheelsCustomizer* w = shownWheels()) w->wheelThickness(newValue);
}
void SuspensionPage::onChangeSuspension(float newValue) {
    if (VehicleCustomizer* b = shownBody()) b->setSuspension(newValue);
}
// The two height handlers ignore their argument and read the slider, so they also need the slider
// to be assigned. The flag passed to bodyHeight picks the axle: true for the front, false for the
// back.
void SuspensionPage::onChangeFrontHeight(float) {
    if (!data || !frontHeightSlider) return;
    if (VehicleCustomizer* b = shownBody()) b->bodyHeight(true, frontHeightSlider->value());
}
void SuspensionPage::onChangeBackHeight(float) {
    if (!data || !backHeightSlider) return;
    if (VehicleCustomizer* b = shownBody()) b->bodyHeight(false, backHeightSlider->value());
}
// Only the sliders are visited; data is left out because show() looks it up again.
void SuspensionPage::visitFields(Platform::FieldVisitor& v) {
    v.field("thicknessSlider", thicknessSlider);
    v.field("suspensionSlider", suspensionSlider);
    v.field("frontHeightSlider", frontHeightSlider);
    v.field("backHeightSlider", backHeightSlider);
}

// ---------------------------------------------------------------- system

void SystemPage::show() {
    AbstractUIScript::show();
    data = shownCarData();
    VehicleCustomizer* b = shownBody();
    carController = b ? b->carController() : nullptr;
    if (!data) return;
    bindSlider(tcSlider.get(), data->getCarSettingsSliderValue(Sliders::TC), this, &SystemPage::onTCChange);
    bindSlider(brakeAssistSlider.get(), data->getCarSettingsSliderValue(Sliders::BrakeAssist), this,
               &SystemPage::onBrakeAssistChange);
    bindSlider(steeringAssistSlider.get(), data->getCarSettingsSliderValue(Sliders::SteeringAssist), this,
               &SystemPage::onSteeringAssistChange);
    bindSlider(antiRollSlider.get(), data->getCarSettingsSliderValue(Sliders::AntiRoll), this, &SystemPage::onAntiRollChange);
}
void SystemPage::onBackMainGarage() {
    SoundEffects::playClick();
    changePage<CustomizePage>();
}
void SystemPage::onSettingsPage() { settings(); }
// Common path of the four aid sliders. The value must be stored before
// setupTechnicalCustomizations() runs, since that call takes no value and works from the stored
// aids; in reverse order the car would lag one change behind. If a slider goes from 0.2 to 0.6,
// 0.6 is written first and then applied. Without a body customizer the value is still stored.
void SystemPage::storeAid(float value, Sliders slider) {
    if (!data) return;
    data->setCarSettingsSliderValue(value, slider);
    // The one place that turns the stored aids into the controller's strengths.
    if (VehicleCustomizer* b = shownBody()) b->setupTechnicalCustomizations();
}
void SystemPage::onTCChange(float newValue) { storeAid(newValue, Sliders::TC); }
void SystemPage::onBrakeAssistChange(float newValue) { storeAid(newValue, Sliders::BrakeAssist); }
void SystemPage::onSteeringAssistChange(float newValue) { storeAid(newValue, Sliders::SteeringAssist); }
// Takes the value from the slider and not from the argument, so an unassigned slider stores
// nothing.
void SystemPage::onAntiRollChange(float) {
    if (antiRollSlider) storeAid(antiRollSlider->value(), Sliders::AntiRoll);
}
void SystemPage::visitFields(Platform::FieldVisitor& v) {
    v.field("tcSlider", tcSlider);
    v.field("brakeAssistSlider", brakeAssistSlider);
    v.field("steeringAssistSlider", steeringAssistSlider);
    v.field("antiRollSlider", antiRollSlider);
}

} // namespace Tolvane::UI

// The macros stand outside the namespace and use qualified names. Only button handlers are listed
// as UI actions; the slider handlers are missing because bindSlider attaches them in code. A new
// page button needs its own line here.
TOLVANE_COMPONENT(Tolvane::UI::CustomizePage, "CustomizePage")
TOLVANE_COMPONENT(Tolvane::UI::PaintPage, "PaintPage")
TOLVANE_COMPONENT(Tolvane::UI::BodyGlassColorPage, "BodyGlassColorPage")
TOLVANE_COMPONENT(Tolvane::UI::TyreDiskColorPage, "TyreDiskColorPage")
TOLVANE_COMPONENT(Tolvane::UI::WheelsChoosePage, "WheelsChoosePage")
TOLVANE_COMPONENT(Tolvane::UI::SuspensionPage, "SuspensionPage")
TOLVANE_COMPONENT(Tolvane::UI::SystemPage, "SystemPage")
TOLVANE_UI_ACTION(Tolvane::UI::CustomizePage, onBackMainManu)
TOLVANE_UI_ACTION(Tolvane::UI::CustomizePage, onSettingPage)
TOLVANE_UI_ACTION(Tolvane::UI::CustomizePage, OnPaintPage)
TOLVANE_UI_ACTION(Tolvane::UI::CustomizePage, onWheelsPage)
TOLVANE_UI_ACTION(Tolvane::UI::CustomizePage, onSuspensionPage)
TOLVANE_UI_ACTION(Tolvane::UI::CustomizePage, onSystemPage)
TOLVANE_UI_ACTION(Tolvane::UI::CustomizePage, onTechnicalPage)
TOLVANE_UI_ACTION(Tolvane::UI::PaintPage, OnBackMainGarage)
TOLVANE_UI_ACTION(Tolvane::UI::PaintPage, onSettingPage)
TOLVANE_UI_ACTION(Tolvane::UI::PaintPage, oonCarsGlassPage)
TOLVANE_UI_ACTION(Tolvane::UI::PaintPage, onTyreDiskPage)
TOLVANE_UI_ACTION(Tolvane::UI::BodyGlassColorPage, onBackPaintPage)
TOLVANE_UI_ACTION(Tolvane::UI::BodyGlassColorPage, onSettingsPage)
TOLVANE_UI_ACTION(Tolvane::UI::TyreDiskColorPage, onBackPaintPage)
TOLVANE_UI_ACTION(Tolvane::UI::TyreDiskColorPage, onSettingsPage)
TOLVANE_UI_ACTION(Tolvane::UI::WheelsChoosePage, onBackMainGarage)
TOLVANE_UI_ACTION(Tolvane::UI::WheelsChoosePage, onSettingsPage)
TOLVANE_UI_ACTION(Tolvane::UI::SuspensionPage, onBackMainGarage)
TOLVANE_UI_ACTION(Tolvane::UI::SuspensionPage, onSettingsPage)
TOLVANE_UI_ACTION(Tolvane::UI::SystemPage, onBackMainGarage)
TOLVANE_UI_ACTION(Tolvane::UI::SystemPage, onSettingsPage)
