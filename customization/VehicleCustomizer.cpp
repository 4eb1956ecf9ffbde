/*
 * Applies a car's saved colours, body height and tuning to its model and controller. awake gathers
 * the materials, the controller and the model's own suspension travel; onEnable schedules
 * initialize, which applies the saved values unless the car is remote. Later changes through
 * bodyHeight and setSuspension go into CarData first and from there to the controller, so both
 * hold the same value. Missing car data or a missing controller makes the steps that need it do
 * nothing.
 */
#include "customization/VehicleCustomizer.h"

#include "core/GameManager.h"
#include "customization/VehicleCustomizerData.h"
#include "customization/VehicleWheelsCustomizer.h"
#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/RenderComponents.h"
#include "platform/store/StoredSettings.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleWheelCollider.h"
#include "profile/CarData.h"

namespace Tolvane {

using Enums::Colors;
using Enums::Sliders;
using Platform::Color;
using Platform::Log;

namespace {

// Gives 0 for an unset wheel or one without a WheelCollider; body heights then count from zero.
float travelOf(const Platform::Ref<Platform::VehicleWheelCollider>& wheel) {
    if (!wheel) return 0.0f;
    auto* wc = wheel->gameObject().getComponent<Platform::WheelCollider>();
    return wc ? wc->suspensionDistance : 0.0f;
}

} // namespace

VehicleWheelsCustomizer* VehicleCustomizer::wheels() const { return gameObject().getComponent<VehicleWheelsCustomizer>(); }

void VehicleCustomizer::carController(Platform::CarController* controller) { carController_ = controller; }

// Looks the data up on first need and keeps it. A failed lookup is not remembered, so the next
// call tries again; the result can be null and callers test it.
CarData* VehicleCustomizer::carDataHolder() {
    if (!data)
        if (VehicleWheelsCustomizer* w = wheels()) data = w->carDataHolder();
    return data.get();
}

void VehicleCustomizer::awake() {
    bodyColorMaterials.clear();
    for (auto& r : bodyColorRenderers)
        if (r) bodyColorMaterials.push_back(r);
    windowGlassMaterial = windowGlassRenderer;
    carController_ = gameObject().getComponent<Platform::CarController>();
    // Read before any saved height is applied, because the heights are added to these values. With
    // a travel of 0.2 and a height of 0.05 the car gets 0.25; measuring after that would make the
    // next result 0.30. The left wheel stands for its whole axle.
    if (carController_) {
        frontTravel_ = travelOf(carController_->frontLeftWheel);
        rearTravel_ = travelOf(carController_->rearLeftWheel);
    }
    GameManager::instance().carController = carController_.get();
    if (!wheels()) Log::error("VehicleCustomizer on \"" + gameObject().name() + "\" needs a VehicleWheelsCustomizer next to it");
}

void VehicleCustomizer::onEnable() {
    VehicleCustomizerData::instance().currentVehicleCustomizer = this;
    // The short delay leaves time for setupVehicleForOnline to mark the car as remote after it is
    // enabled; initialize then returns at once.
    invoke("initialize", 0.001f, [this] { initialize(); });
}

void VehicleCustomizer::initialize() {
    if (isRemote) return;
    setupVehicleBody();
    CarData* car = carDataHolder();
    if (!car) return;
    setupVehicleColors(car->getCarSpecificColor(Colors::Body), car->getCarSpecificColor(Colors::Glass),
                       car->getCarSpecificColor(Colors::Disk), car->getCarSpecificColor(Colors::Caliper));
    // What the garage tuned follows the car into every world; untouched sliders leave
    // the model's own values.
    if (car->hasCarSettingsSliderValue(Sliders::Suspension)) controllerCustomizations();
    // Needs no condition here, since each slider is tested inside.
    setupTechnicalCustomizations();
}

void VehicleCustomizer::setupVehicleColors(Color bodyColor, Color glassColor, Color diskColor, Color caliperColor) {
    setColorByType(Colors::Body, bodyColor);
    setColorByType(Colors::Glass, glassColor);
    setColorByType(Colors::Disk, diskColor);
    setColorByType(Colors::Caliper, caliperColor);
}

// Takes the colours from the arguments, not from CarData. isRemote is set so that an initialize
// still waiting does not replace them with the saved ones.
void VehicleCustomizer::setupVehicleForOnline(Color bodyColor, Color glassColor, Color diskColor, Color caliperColor) {
    isRemote = true;
    setupVehicleColors(bodyColor, glassColor, diskColor, caliperColor);
}

// Body and glass go to the materials gathered in awake, so they have no effect before it; caliper
// and disk colours are passed to the VehicleWheelsCustomizer.
void VehicleCustomizer::setColorByType(Colors colors, Color color) {
    switch (colors) {
    case Colors::Body:
        for (auto& m : bodyColorMaterials)
            if (m) m->color = color;
        break;
    case Colors::Glass:
        if (windowGlassMaterial) windowGlassMaterial->color = color;
        break;
    case Colors::Caliper:
        if (VehicleWheelsCustomizer* w = wheels()) w->setCaliperColors(color);
        break;
    case Colors::Disk:
        if (VehicleWheelsCustomizer* w = wheels()) w->setDiskColors(color);
        // The disk colour is used for the controller's smoke as well.
        if (carController_) carController_->setSmokeColor(0, color);
        break;
    }
}

void VehicleCustomizer::setupVehicleBody() {
    CarData* car = carDataHolder();
    if (!car || !carController_) return;
    // Always added to the travel measured in awake, not to the current distance, so repeated calls
    // do not add up.
    carController_->setFrontSuspensionDistance(frontTravel_ + car->frontBodyHeight());
    carController_->setRearSuspensionDistance(rearTravel_ + car->backBodyHeight());
}

void VehicleCustomizer::bodyHeight(bool front, float sliderValue) {
    CarData* car = carDataHolder();
    if (!car) return;
    {
        // The block ends the batch before the controller is updated. The code below then reads the
        // height back from the car data and does not use sliderValue, because the height and the
        // slider are stored as separate values.
        Platform::StoredSettings::Batch batch; // the height and the slider: one commit
        front ? car->setFrontBodyHeight(sliderValue) : car->setBackBodyHeight(sliderValue);
    }
    if (!carController_) return;
    if (front)
        carController_->setFrontSuspensionDistance(frontTravel_ + car->frontBodyHeight());
    else
        carController_->setRearSuspensionDistance(rearTravel_ + car->backBodyHeight());
}

void VehicleCustomizer::setSuspension(float newValue) {
    CarData* car = carDataHolder();
    if (!car) return;
    // Stored first, because controllerCustomizations reads the slider back from the car data.
    car->setCarSettingsSliderValue(newValue, Sliders::Suspension);
    controllerCustomizations();
}

// Sets camber, spring and damper from the car data, with the same values for front and rear. Both
// initialize and setSuspension come through here, so a saved slider and a freshly moved one have
// the same effect.
void VehicleCustomizer::controllerCustomizations() {
    CarData* car = carDataHolder();
    if (!car || !carController_) return;
    const float camber = car->wheelCambers();
    carController_->setFrontCamber(camber);
    carController_->setRearCamber(camber);
    const float s = car->getCarSettingsSliderValue(Sliders::Suspension);
    // A slider of 0 gives spring 10000 and damper 1000, 0.5 gives 55000 and 5500, and 1 gives
    // 100000 and 10000. The fixed parts keep both above zero at slider 0, and the ratio stays 10
    // to 1.
    const float spring = s * 90000.0f + 10000.0f;
    const float damper = s * 9000.0f + 1000.0f;
    carController_->setFrontSuspensionSpring(spring);
    carController_->setRearSuspensionSpring(spring);
    carController_->setFrontSuspensionDamper(damper);
    carController_->setRearSuspensionDamper(damper);
}

// Handles each slider by itself, so a car with only some of them saved keeps the controller's own
// values for the rest.
void VehicleCustomizer::setupTechnicalCustomizations() {
    CarData* car = carDataHolder();
    if (!car || !carController_) return;
    Platform::CarController& c = *carController_;
    if (car->hasCarSettingsSliderValue(Sliders::AntiRoll)) c.ESPStrength = car->getAntiRoll();
    if (car->hasCarSettingsSliderValue(Sliders::TC)) c.TCSStrength = car->getTC();
    if (car->hasCarSettingsSliderValue(Sliders::BrakeAssist)) c.ABSThreshold = car->getBrakeAssist();
    // One slider sets both steering helpers, so they get equal strength.
    if (car->hasCarSettingsSliderValue(Sliders::SteeringAssist)) {
        c.steerHelperLinearVelStrength = car->getSteeringAssist();
        c.steerHelperAngularVelStrength = car->getSteeringAssist();
    }
}

void VehicleCustomizer::visitFields(Platform::FieldVisitor& v) {
    v.field("bodyColorRenderers", bodyColorRenderers);
    v.field("windowGlassRenderer", windowGlassRenderer);
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::VehicleCustomizer, "VehicleCustomizer")
