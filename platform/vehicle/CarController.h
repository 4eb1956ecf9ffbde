#pragma once
// The car controller: drives a Rigidbody on its WheelColliders. Every value below is
// read and written freely; the simulation uses the values as they are at each
// physics sub-step.
//
//   driver inputs -> steering (speed-limited, counter-steering)
//                 -> engine (rpm between min and max, torque curve, inertia, rev
//                    limiter, heat, fuel, NOS, turbo)
//                 -> clutch (automatic or written) -> gearbox (gears, neutral,
//                    reverse, shifting delay and threshold, semi-automatic)
//                 -> drive layout (rear, all, front, biased; extra rear wheels)
//                 -> wheels: drive torque (traction control), brake torque (ABS,
//                    stability control), grip (ground material, handling preset,
//                    traction helper), camber
//   body: anti-roll, steering helper, aerodynamic drag, top speed.
//
// Who drives: with `externalController` the inputs are used as written (remote
// copies, tests); otherwise without `canControl` they are zero; otherwise an enabled
// AICarController on the car writes them, or, for the active player vehicle, the
// player's controls (VehicleKit::readPlayerInputs).
//
// Units: torques N·m, speeds km/h, rpm, angles degrees, anti-roll N per metre of
// compression difference, engine inertia kg·m² at the crank, delays seconds.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/physics/Physics.h"

namespace Tolvane::Platform {

class Rigidbody;
class VehicleWheelCollider;
class AICarController;
class FieldVisitor;

// Which wheels the engine drives.
enum class WheelType : std::int32_t { FWD = 0, RWD = 1, AWD = 2, BIASED = 3 };
std::string_view enumName(WheelType t);

enum class IndicatorsOn : std::int32_t { Off = 0, Right = 1, Left = 2, All = 3 };
std::string_view enumName(IndicatorsOn i);

class CarController : public Component, public PhysicsSubstepListener {
public:
    // --- wheels (editor; a missing one is logged and skipped) ---
    Ref<VehicleWheelCollider> frontLeftWheel, frontRightWheel, rearLeftWheel, rearRightWheel;
    std::vector<Ref<VehicleWheelCollider>> extraRearWheels;

    // --- driver inputs ---
    float gasInput = 0;
    float brakeInput = 0;
    float steerInput = 0;     // -1 left .. 1 right
    float handbrakeInput = 0;
    float boostInput = 0;     // NOS
    float clutchInput = 0;    // 0 engaged .. 1 pressed (automatic unless external)
    float idleInput = 0;      // throttle the engine uses to hold its idle (computed)

    // --- gearbox state and mode ---
    std::int32_t gear = 0;       // 0 is first (and reverse when direction is -1)
    std::int32_t direction = 1;  // 1 forwards, -1 reverse
    bool changingGear = false;
    bool semiAutomaticGear = false; // the driver shifts (gearShiftUp / gearShiftDown)
    float fuelInput = 1;            // throttle available from the fuel (0 when empty)
    bool engineRunning = true;

    // --- lights ---
    bool lowBeamHeadLightsOn = false;
    bool highBeamHeadLightsOn = false;
    IndicatorsOn indicatorsOn = IndicatorsOn::Off;
    // The object below the car that is switched on while a head-light beam is on
    // (empty: the one named "Lights").
    std::string lightsObject;

    // --- drive layout ---
    bool applyEngineTorqueToExtraRearWheelColliders = true;
    WheelType _wheelTypeChoise = WheelType::RWD;
    float biasedWheelTorque = 60;  // percent of the torque to the rear axle (BIASED)
    bool canGoReverseNow = false;

    // --- engine and brakes ---
    float engineTorque = 500;
    float brakeTorque = 2500;      // per wheel
    float minEngineRPM = 1000;
    float maxEngineRPM = 7000;
    float engineInertia = 0.15f;
    bool useRevLimiter = true;
    bool useExhaustFlame = true;
    bool useClutchMarginAtFirstGear = true;

    // --- steering and body ---
    float highspeedsteerAngle = 8;          // steering lock at and above...
    float highspeedsteerAngleAtspeed = 120; // ...this speed
    float antiRollFrontHorizontal = 20000;
    float antiRollRearHorizontal = 12000;
    float antiRollVertical = 0;
    float maxspeed = 240;

    // --- engine heat, gearbox parameters ---
    float engineHeat = 15;            // °C
    float engineHeatMultiplier = 1;
    std::int32_t totalGears = 6;
    float gearShiftingDelay = 0.25f;
    float gearShiftingThreshold = 0.85f; // up-shift at this fraction of maxEngineRPM
    float clutchInertia = 0.25f;         // seconds for the clutch to engage
    bool NGear = false;                  // neutral
    float launched = 0;                  // launch revs held against the brake, 0..1

    // --- driving aids and boost ---
    bool ABS = true;
    bool TCS = true;
    bool ESP = false;
    bool steeringHelper = true;
    bool tractionHelper = true;
    bool applyCounterSteering = false;
    bool useNOS = false;
    bool useTurbo = false;

    // --- switches ---
    bool canControl = true;
    bool externalController = false;
    bool useFuelConsumption = false;
    // The highway handling, in force while the vehicle kit is in traffic mode: the
    // player's steering eases with speed and the hand brake is off.
    bool trafficHandling = false;

    // --- further settings ---
    float steerAngle = 40;            // steering lock at rest
    float steeringSpeed = 300;        // degrees per second the front wheels turn
    float handbrakeTorque = 5000;     // rear wheels
    float rearBrakeRatio = 0.7f;      // rear brake torque relative to brakeTorque
    float maxReverseSpeed = 40;
    float dragCoefficient = 0.65f;    // Cd × frontal area, m²
    float ABSThreshold = 0.15f;       // slip ratio at which ABS releases a wheel
    float ABSStrength = 1.0f;         // how much of the brake it releases
    float TCSThreshold = 0.2f;        // slip ratio at which traction control acts
    float TCSStrength = 1.0f;
    float ESPThreshold = 0.35f;       // yaw-rate error (rad/s) before stability control acts
    float ESPStrength = 0.5f;
    float steerHelperLinearVelStrength = 0.1f;
    float steerHelperAngularVelStrength = 0.1f;
    float tractionHelperStrength = 0.1f;
    float counterSteeringFactor = 0.5f;
    float NoS = 100;                  // NOS in the bottle, 0..100
    float nosConsumption = 25;        // per second of use
    float nosRegeneration = 10;       // per second, a second after use
    float nosTorqueBoost = 0.5f;      // extra torque while boosting
    float turboBoost = 0;             // psi now
    float maxTurboBoost = 30;
    float turboTorqueBoost = 0.3f;    // extra torque at full boost
    float fuelTank = 62;              // litres
    float fuelTankFill = 62;
    float fuelConsumptionRate = 0.1f; // litres per second at full throttle and maximum rpm

    // --- state (computed every step) ---
    float speed = 0;          // km/h, length of the body's velocity
    float forwardSpeed = 0;   // km/h, signed along the car
    float engineRPM = 0;
    float driftAngle = 0;     // degrees between heading and motion
    bool ABSAct = false, TCSAct = false, ESPAct = false;
    bool overSteering = false, underSteering = false;
    bool nosActive = false;
    bool revLimiterCutting = false;
    bool exhaustFlameActive = false;
    bool brakeLightsOn = false;
    bool reverseLightsOn = false;
    bool indicatorBlinkOn = false;

    // --- operations ---
    void startEngine();
    void killEngine();
    void startStopEngine() { engineRunning ? killEngine() : startEngine(); }
    void gearShiftUp();
    void gearShiftDown();
    void gearShiftTo(int newGear);
    // Back on its wheels: upright with the same heading, a little above the ground, at rest.
    void resetCar();
    // The overall ratio (gearbox and final drive) of a forward gear.
    float gearRatio(int forwardGear) const;

    // --- customization ---
    void setFrontSuspensionDistance(float metres);
    void setRearSuspensionDistance(float metres);
    void setFrontSuspensionSpring(float newtonsPerMetre);
    void setRearSuspensionSpring(float newtonsPerMetre);
    void setFrontSuspensionDamper(float damping);
    void setRearSuspensionDamper(float damping);
    void setFrontCamber(float degrees);
    void setRearCamber(float degrees);
    // Tyre smoke colour on one ground material (logged and ignored when out of range).
    void setSmokeColor(int groundMaterialIndex, Color color);
    Color smokeColor(int groundMaterialIndex) const;
    void setSmokeParticles(bool on);
    bool smokeParticles() const { return smokeParticles_; }

    // --- wheels ---
    // Front left, front right, rear left, rear right, then the extra rear wheels; the
    // missing ones are left out.
    const std::vector<Ref<VehicleWheelCollider>>& allWheelColliders() const { return wheels_; }
    int wheelCount() const { return static_cast<int>(wheels_.size()); }
    // None (with a log line) for an index outside the car's wheels.
    VehicleWheelCollider* wheel(int index) const;
    Rigidbody* rigid() const;

    // --- life cycle ---
    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void fixedUpdate() override;
    void onDisable() override;
    void onDestroy() override;
    void visitFields(FieldVisitor& v) override;
    void physicsSubstep(float h, int index, int count) override;

private:
    struct WheelState {
        Ref<VehicleWheelCollider> kit;
        bool front = false;
        bool rear = false;
        bool extra = false;
        bool left = false;
        float driveShare = 0;
        Vector3 localMount; // in the car's axes
    };
    void collectWheels();
    void readDriver();
    void automaticGearbox(float dt);
    void updateLights(float dt);
    void updateFuelAndHeat(float dt);
    void distributeTorque();
    float torqueCurve(float rpm) const;
    float drivenWheelRadius() const;
    float drivenWheelOmega() const;
    void applyAntiRoll();
    void applyHelpers(float h, float yawRateDesired, float yawRate);
    void shiftTo(int newGear, int newDirection);

    std::vector<Ref<VehicleWheelCollider>> wheels_;
    std::vector<WheelState> state_;
    std::vector<Color> smokeColors_;
    bool smokeParticles_ = true;
    Ref<Rigidbody> rigid_;
    Ref<AICarController> ai_;
    bool listening_ = false;
    bool wheelsCollected_ = false;
    // drivetrain
    float engineOmega_ = 0;      // rad/s
    bool clutchLocked_ = false;
    float steerNow_ = 0;         // degrees at the front wheels
    float shiftTimer_ = 0;
    float sinceShift_ = 10;
    int pendingGear_ = 0;
    int pendingDirection_ = 1;
    bool launchHold_ = false;
    float nosCooldown_ = 0;
    float indicatorTimer_ = 0;
    float wheelbase_ = 2.6f;
    float baseAngularDrag_ = -1;
    Ref<GameObject> lights_;
    bool lightsLookedUp_ = false;
};

} // namespace Tolvane::Platform
