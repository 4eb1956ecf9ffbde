#pragma once
// The vehicle kit's process-wide state: the active player vehicle and camera, the
// global handling preset, the lock of the on-screen driving controls, the mobile
// control mode and buttons, the information label, and the player's driving inputs
// (on-screen buttons, and on desktop the keyboard and gamepad through the engine's
// axes "Horizontal" and "Vertical").
//
// Desktop keys: Space hand brake, LeftShift boost, L lights (off, low, high), Q / E
// left / right indicator, H hazard lights, I engine on / off, X / Z gear up / down
// (semi-automatic), R reset, C camera view.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/Math.h"

namespace Tolvane::Platform {

class CarController;
class CarCamera;
class DrivingButton;
class Template;
class GroundMaterials;

enum class HandlingPreset : std::int32_t { Standard = 0, Racing = 1, SemiArcade = 2, Drift = 3 };
std::string_view enumName(HandlingPreset p);

// What a handling preset does to every car: grip factors, aids it forces on or off,
// and helper strengths that replace the car's own while the preset is in force.
struct HandlingSettings {
    float forwardGrip = 1;
    float frontSidewaysGrip = 1;
    float rearSidewaysGrip = 1;
    float steerAngleBonus = 0; // degrees added to the car's steering lock
    bool forceSteeringHelper = false;
    float steerHelperLinearVelStrength = 0;
    float steerHelperAngularVelStrength = 0;
    bool forceTractionHelper = false;
    float tractionHelperStrength = 0;
    bool forceCounterSteering = false;
    float counterSteeringFactor = 0;
    bool disableTCS = false;
    bool disableESP = false;
    bool forceESP = false;
    float angularDrag = -1; // when >= 0, the body's angular drag while driving
};

// Mobile steering: 0 on-screen buttons, 1 tilt, 2 steering wheel.
enum class MobileControlMode : std::int32_t { Buttons = 0, Tilt = 1, SteeringWheel = 2 };

struct PlayerInputs {
    float gas = 0, brake = 0, steer = 0, handbrake = 0, boost = 0;
};

class VehicleKit {
public:
    // --- the player's car ---
    static CarController* activePlayerVehicle();
    // Makes `car` the one the player drives (and the camera follows); with
    // `giveControl` its can-control switch goes on and the others' off.
    static void setActivePlayerVehicle(CarController* car, bool giveControl = true);
    // Records the player's car without changing control (the kit's bookkeeping).
    static void registerPlayerVehicle(CarController* car);
    // Puts the active player car back on its wheels.
    static void resetActivePlayerVehicle();

    // --- the follow camera ---
    static CarCamera* activePlayerCamera();
    static void setActivePlayerCamera(CarCamera* camera);
    // The active camera's next view mode.
    static void changeCamera();

    // --- handling ---
    static HandlingPreset handlingPreset();
    static void setHandlingPreset(HandlingPreset preset);
    static const HandlingSettings& handlingSettings();
    static HandlingSettings presetSettings(HandlingPreset preset);

    // --- traffic mode (the highway handling of cars with trafficHandling) ---
    static bool trafficMode();
    static void setTrafficMode(bool on);

    // --- controls ---
    // While locked the player cannot steer, accelerate or brake.
    static bool controlsLocked();
    static void setControlsLocked(bool locked);
    static MobileControlMode mobileControlMode();
    // 0 buttons, 1 tilt, 2 steering wheel; other values are logged and ignored.
    static void setMobileControlMode(int mode);
    static void setMobileGasButton(DrivingButton* button);
    static void setMobileBrakeButton(DrivingButton* button);
    // Tilt steering from the device (-1..1), fed by the front-end.
    static void setTilt(float value);
    static float tilt();
    // The player's inputs now (zero gas, brake and steering while locked).
    static PlayerInputs readPlayerInputs();

    // --- information label ---
    static void showInfo(std::string_view text, float seconds = 2.0f);

    // --- ground materials (tyre grip and smoke per surface) ---
    static const GroundMaterials& groundMaterials();
    static void setGroundMaterials(const GroundMaterials* materials); // none: the built-in table

    // --- spawning ---
    // Creates a car from a template; with `asPlayer` it becomes the active player
    // vehicle. None (with a log line) when the template has no CarController.
    static CarController* spawn(const Template* tpl, Vector3 position, Quaternion rotation, bool asPlayer,
                                bool engineRunning = true);
};

} // namespace Tolvane::Platform
