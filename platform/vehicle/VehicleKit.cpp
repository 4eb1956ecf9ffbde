/*
 * Holds the process-wide driving state and the functions that read and change it: the player's car
 * and camera, handling preset, control lock, input mode and ground table. One shared KitState sits
 * behind the static methods, so a change is seen by the next caller at once. readPlayerInputs()
 * merges axes, keys and touch controls into one set of inputs, and spawn() creates a car from a
 * template and can hand it to the player.
 */
#include "platform/vehicle/VehicleKit.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Template.h"
#include "platform/input/Input.h"
#include "platform/vehicle/CarCamera.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/DrivingButton.h"
#include "platform/vehicle/GroundMaterials.h"
#include "platform/vehicle/InfoLabel.h"

namespace Tolvane::Platform {

namespace {
struct KitState {
    Ref<CarController> active;
    Ref<CarCamera> camera;
    HandlingPreset preset = HandlingPreset::Standard;
    HandlingSettings settings;
    bool locked = false;
    bool traffic = false;
    MobileControlMode mode = MobileControlMode::Buttons;
    Ref<DrivingButton> gasButton, brakeButton;
    float tilt = 0;
    Ref<GroundMaterials> materials; // empty: the built-in table
};
// Created on first use, so callers need no set-up step.
KitState& kit() {
    static KitState s;
    return s;
}
} // namespace

std::string_view enumName(HandlingPreset p) {
    switch (p) {
    case HandlingPreset::Standard: return "Standard";
    case HandlingPreset::Racing: return "Racing";
    case HandlingPreset::SemiArcade: return "SemiArcade";
    case HandlingPreset::Drift: return "Drift";
    }
    return {};
}

CarController* VehicleKit::activePlayerVehicle() { return kit().active.get(); }

// Control leaves the previous car before the new one gets it, so the two are not both driven.
// Without giveControl neither car's canControl changes, but the active car and the camera target
// still do. A null car clears the active car and passes null to the camera.
void VehicleKit::setActivePlayerVehicle(CarController* car, bool giveControl) {
    CarController* previous = kit().active.get();
    if (giveControl && previous && previous != car) previous->canControl = false;
    kit().active = car;
    if (car && giveControl) car->canControl = true;
    if (CarCamera* cam = activePlayerCamera()) cam->setTarget(car);
}

// Only records the car; control flags and camera target stay as they are.
void VehicleKit::registerPlayerVehicle(CarController* car) { kit().active = car; }

void VehicleKit::resetActivePlayerVehicle() {
    if (CarController* car = activePlayerVehicle()) car->resetCar();
}

CarCamera* VehicleKit::activePlayerCamera() { return kit().camera.get(); }

void VehicleKit::setActivePlayerCamera(CarCamera* camera) { kit().camera = camera; }

void VehicleKit::changeCamera() {
    if (CarCamera* cam = activePlayerCamera()) cam->changeCamera();
}

// Each case changes only the values that differ from the HandlingSettings defaults, so Standard is
// those defaults unchanged. A field added there reaches the presets with its default until a case
// sets it.
HandlingSettings VehicleKit::presetSettings(HandlingPreset preset) {
    HandlingSettings s;
    switch (preset) {
    case HandlingPreset::Standard: break;
    case HandlingPreset::Racing:
        s.forwardGrip = 1.05f;
        s.frontSidewaysGrip = 1.1f;
        s.rearSidewaysGrip = 1.1f;
        s.forceSteeringHelper = true;
        s.steerHelperLinearVelStrength = 0.15f;
        s.steerHelperAngularVelStrength = 0.1f;
        s.forceTractionHelper = true;
        s.tractionHelperStrength = 0.15f;
        s.angularDrag = 0.1f;
        break;
    case HandlingPreset::SemiArcade:
        s.forwardGrip = 1.1f;
        s.frontSidewaysGrip = 1.2f;
        s.rearSidewaysGrip = 1.2f;
        s.forceSteeringHelper = true;
        s.steerHelperLinearVelStrength = 0.35f;
        s.steerHelperAngularVelStrength = 0.3f;
        s.forceTractionHelper = true;
        s.tractionHelperStrength = 0.3f;
        s.forceESP = true;
        s.angularDrag = 0.2f;
        break;
    case HandlingPreset::Drift:
        s.forwardGrip = 1.0f;
        s.frontSidewaysGrip = 1.0f;
        // The rear grips sideways at 0.55 against 1.0 in front, so the tail slides first.
        s.rearSidewaysGrip = 0.55f;
        s.steerAngleBonus = 12;
        s.forceSteeringHelper = true;
        s.steerHelperLinearVelStrength = 0.02f;
        s.steerHelperAngularVelStrength = 0.02f;
        s.forceCounterSteering = true;
        s.counterSteeringFactor = 0.6f;
        s.disableTCS = true;
        s.disableESP = true;
        s.angularDrag = 0.05f;
        break;
    }
    return s;
}

HandlingPreset VehicleKit::handlingPreset() { return kit().preset; }

// Preset and settings are replaced together so they stay in step. The settings object is
// overwritten in place, so a reference from handlingSettings() shows the new values.
void VehicleKit::setHandlingPreset(HandlingPreset preset) {
    kit().preset = preset;
    kit().settings = presetSettings(preset);
}

const HandlingSettings& VehicleKit::handlingSettings() { return kit().settings; }

bool VehicleKit::controlsLocked() { return kit().locked; }
bool VehicleKit::trafficMode() { return kit().traffic; }
void VehicleKit::setTrafficMode(bool on) { kit().traffic = on; }

void VehicleKit::setControlsLocked(bool locked) { kit().locked = locked; }

MobileControlMode VehicleKit::mobileControlMode() { return kit().mode; }

void VehicleKit::setMobileControlMode(int mode) {
    // Checked before the cast, because the steering switch in readPlayerInputs() has no case for
    // other values.
    if (mode < 0 || mode > 2) {
        Log::warning("VehicleKit: mobile control mode " + std::to_string(mode) + " is not 0, 1 or 2; unchanged");
        return;
    }
    kit().mode = static_cast<MobileControlMode>(mode);
}

void VehicleKit::setMobileGasButton(DrivingButton* b) { kit().gasButton = b; }
void VehicleKit::setMobileBrakeButton(DrivingButton* b) { kit().brakeButton = b; }

// NaN would pass through the comparisons of a clamp, so a value that is not finite becomes level.
// Infinity therefore gives 0, not full tilt.
void VehicleKit::setTilt(float v) { kit().tilt = std::isfinite(v) ? Mathf::clamp(v, -1.0f, 1.0f) : 0.0f; }
float VehicleKit::tilt() { return kit().tilt; }

PlayerInputs VehicleKit::readPlayerInputs() {
    PlayerInputs in;
    auto& s = kit();
    const float vertical = Input::getAxis("Vertical");
    const float horizontal = Input::getAxis("Horizontal");
    // An assigned button replaces the search by type, even while it is idle and another Gas button
    // is held.
    float gasButton = s.gasButton ? s.gasButton->value() : DrivingButton::inputOf(DrivingButtonType::Gas);
    float brakeButton = s.brakeButton ? s.brakeButton->value() : DrivingButton::inputOf(DrivingButtonType::Brake);
    // One axis serves both pedals: at -0.6 with idle buttons, gas is max(-0.6, 0) = 0 and brake is
    // 0.6.
    in.gas = Mathf::clamp01(std::max(vertical, gasButton));
    in.brake = Mathf::clamp01(std::max(-vertical, brakeButton));
    // A gamepad or keys always win over the touch steering.
    if (std::abs(horizontal) > 0.01f) {
        // An axis within 0.01 of zero counts as idle and leaves steering to the touch mode.
        in.steer = horizontal;
    } else {
        switch (s.mode) {
        case MobileControlMode::Buttons:
            // Both buttons held fully cancel to 0; Right at 1.0 and Left at 0.3 steer 0.7.
            in.steer = DrivingButton::inputOf(DrivingButtonType::Right) - DrivingButton::inputOf(DrivingButtonType::Left);
            break;
        case MobileControlMode::Tilt: in.steer = s.tilt; break;
        case MobileControlMode::SteeringWheel: in.steer = SteeringWheelControl::current(); break;
        }
    }
    in.steer = Mathf::clamp(in.steer, -1.0f, 1.0f);
    in.handbrake = std::max(Input::getKey(KeyCode::Space) ? 1.0f : 0.0f, DrivingButton::inputOf(DrivingButtonType::Handbrake));
    in.boost = std::max(Input::getKey(KeyCode::LeftShift) ? 1.0f : 0.0f, DrivingButton::inputOf(DrivingButtonType::NOS));
    // Done last so the lock also covers the axes, keys and tilt, which do not check it themselves.
    if (s.locked) in = PlayerInputs{};
    return in;
}

// With no live label the line goes to the debug log and seconds is unused.
void VehicleKit::showInfo(std::string_view text, float seconds) {
    if (InfoLabel* label = InfoLabel::instance())
        label->show(text, seconds);
    else
        Log::debug(std::string("[info label] ") + std::string(text));
}

// Ask again after setGroundMaterials(), since a reference taken earlier still points to the old
// table.
const GroundMaterials& VehicleKit::groundMaterials() {
    return kit().materials ? *kit().materials.get() : GroundMaterials::builtIn();
}

void VehicleKit::setGroundMaterials(const GroundMaterials* materials) {
    // An empty table is refused and the current one stays. Null is accepted and brings back the
    // built-in table.
    if (materials && materials->materials.empty()) {
        Log::warning("VehicleKit: a ground material table without materials is ignored");
        return;
    }
    // The Ref holds a non-const type; groundMaterials() returns the table as const again.
    kit().materials = const_cast<GroundMaterials*>(materials);
}

CarController* VehicleKit::spawn(const Template* tpl, Vector3 position, Quaternion rotation, bool asPlayer, bool engineRunning) {
    if (!tpl) {
        Log::warning("VehicleKit.spawn: no template");
        return nullptr;
    }
    GameObject* g = tpl->instantiate(position, rotation);
    if (!g) return nullptr;
    CarController* car = g->getComponentInChildren<CarController>(true);
    if (!car) {
        Log::error("VehicleKit.spawn: the template \"" + tpl->resourcePath() + "\" has no CarController");
        // The new object is removed so that a failed spawn leaves no driverless copy in the world.
        GameObject::destroy(g);
        return nullptr;
    }
    // engineRunning set to true only leaves the engine as the template has it; nothing here starts
    // it.
    if (!engineRunning) car->killEngine();
    // Takes control from the previous player car and points the active camera at this one.
    if (asPlayer) setActivePlayerVehicle(car, true);
    return car;
}

} // namespace Tolvane::Platform
