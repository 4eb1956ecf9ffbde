#pragma once
// The vehicle state record a car's network view streams: the one definition of
// its order. The owner's LocalVehicle writes it and every other client's
// RemoteVehicle reads it through the same function, so the two sides cannot
// drift apart. The optional groups (health in the arena, the AI driver's state
// for the arena robot) follow the game type and the car kind, which both sides know.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Math.h"
#include "platform/net/NetStream.h"
#include "platform/vehicle/AICarController.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleWheelCollider.h"

namespace Tolvane {

// The vehicle controller's replicated values, in record order.
struct VehicleControllerMirror {
    float gasInput = 0, brakeInput = 0, steerInput = 0, handbrakeInput = 0, boostInput = 0, clutchInput = 0,
          idleInput = 0;
    std::int32_t gear = 0;
    std::int32_t direction = 1;
    bool changingGear = false, semiAutomaticGear = false;
    float fuelInput = 1;
    bool engineRunning = false;
    bool lowBeamHeadLightsOn = false, highBeamHeadLightsOn = false;
    std::int32_t indicatorsOn = 0; // the controller's IndicatorsOn as its integer value
    std::vector<float> cambers;    // one per wheel collider, in wheelColliders order
    bool applyEngineTorqueToExtraRearWheelColliders = false;
    std::int32_t _wheelTypeChoise = 0; // the controller's WheelType as its integer value
    float biasedWheelTorque = 0;
    bool canGoReverseNow = false;
    float engineTorque = 0, brakeTorque = 0, minEngineRPM = 0, maxEngineRPM = 0, engineInertia = 0;
    bool useRevLimiter = false, useExhaustFlame = false, useClutchMarginAtFirstGear = false;
    float highspeedsteerAngle = 0, highspeedsteerAngleAtspeed = 0;
    float antiRollFrontHorizontal = 0, antiRollRearHorizontal = 0, antiRollVertical = 0;
    float maxspeed = 0;
    float engineHeat = 0, engineHeatMultiplier = 0;
    std::int32_t totalGears = 0;
    float gearShiftingDelay = 0, gearShiftingThreshold = 0, clutchInertia = 0;
    bool NGear = false;
    float launched = 0;
    bool ABS = false, TCS = false, ESP = false, steeringHelper = false, tractionHelper = false,
         applyCounterSteering = false, useNOS = false, useTurbo = false;
};

// The AI driver's replicated values (the arena robot), in record order.
struct VehicleAIMirror {
    std::int32_t currentWaypoint = 0;
    float detectorRadius = 0;
    bool ignoreWaypointNow = false;
    std::int32_t lap = 0;
    bool limitSpeed = false;
    float maximumSpeed = 0;
    std::int32_t nextWaypointPassRadius = 0;
    std::int32_t sideRayLength = 0;
    bool smoothedSteer = false;
    std::string targetTag;
    std::int32_t tightRayLength = 0;
    std::int32_t totalWaypointPassed = 0;
    std::int32_t wideRayLength = 0;
};

// Which optional groups a record carries.
struct VehicleRecordShape {
    bool arena = false; // health first
    bool bot = false;   // with arena: the AI state last
};

// Everything one record holds.
struct VehicleRecord {
    float health = 100;
    VehicleControllerMirror controller;
    Platform::Vector3 position;
    Platform::Quaternion rotation{0, 0, 0, 0};
    Platform::Vector3 velocity;
    VehicleAIMirror ai;
};

// THE record order: f(value) for every value of the record, first to last.
template <class F>
void forEachRecordValue(float& health, VehicleControllerMirror& c, Platform::Vector3& position,
                        Platform::Quaternion& rotation, Platform::Vector3& velocity, VehicleAIMirror& a,
                        VehicleRecordShape shape, F&& f) {
    if (shape.arena) f(health);
    f(c.gasInput); f(c.brakeInput); f(c.steerInput); f(c.handbrakeInput); f(c.boostInput); f(c.clutchInput);
    f(c.idleInput);
    f(c.gear); f(c.direction); f(c.changingGear); f(c.semiAutomaticGear);
    f(c.fuelInput);
    f(c.engineRunning); f(c.lowBeamHeadLightsOn); f(c.highBeamHeadLightsOn);
    f(c.indicatorsOn);
    for (float& camber : c.cambers) f(camber);
    f(c.applyEngineTorqueToExtraRearWheelColliders); f(c._wheelTypeChoise); f(c.biasedWheelTorque);
    f(c.canGoReverseNow);
    f(c.engineTorque); f(c.brakeTorque); f(c.minEngineRPM); f(c.maxEngineRPM); f(c.engineInertia);
    f(c.useRevLimiter); f(c.useExhaustFlame); f(c.useClutchMarginAtFirstGear);
    f(c.highspeedsteerAngle); f(c.highspeedsteerAngleAtspeed);
    f(c.antiRollFrontHorizontal); f(c.antiRollRearHorizontal); f(c.antiRollVertical);
    f(c.maxspeed);
    f(c.engineHeat); f(c.engineHeatMultiplier);
    f(c.totalGears);
    f(c.gearShiftingDelay); f(c.gearShiftingThreshold); f(c.clutchInertia);
    f(c.NGear);
    f(c.launched);
    f(c.ABS); f(c.TCS); f(c.ESP); f(c.steeringHelper); f(c.tractionHelper); f(c.applyCounterSteering);
    f(c.useNOS); f(c.useTurbo);
    f(position); f(rotation); f(velocity);
    if (shape.arena && shape.bot) {
        f(a.currentWaypoint); f(a.detectorRadius); f(a.ignoreWaypointNow); f(a.lap); f(a.limitSpeed);
        f(a.maximumSpeed); f(a.nextWaypointPassRadius); f(a.sideRayLength); f(a.smoothedSteer); f(a.targetTag);
        f(a.tightRayLength); f(a.totalWaypointPassed); f(a.wideRayLength);
    }
}

template <class F>
void forEachRecordValue(VehicleRecord& r, VehicleRecordShape shape, F&& f) {
    forEachRecordValue(r.health, r.controller, r.position, r.rotation, r.velocity, r.ai, shape, std::forward<F>(f));
}

// The number of values of a record for a car with `wheels` wheel colliders.
std::size_t vehicleRecordLength(std::size_t wheels, VehicleRecordShape shape);

// Appends the record to a writing stream (numbers rounded for the wire).
void writeVehicleRecord(Platform::Net::NetStream& stream, VehicleRecord& record, VehicleRecordShape shape);

// What a received record may hold: coordinates within 100 km of the origin, speeds
// up to 1000 m/s, a unit rotation (within the tolerance on its squared length).
constexpr float kMaxRecordCoordinate = 100000.0f;
constexpr float kMaxRecordSpeed = 1000.0f;
constexpr float kRecordRotationTolerance = 0.05f;

// The first value of a record that no car can have ("position", "rotation",
// "velocity", or "number" for a non-finite float elsewhere), or null. Only reads
// the record (the record's visitor hands out references).
const char* implausibleVehicleValue(VehicleRecord& record, VehicleRecordShape shape);

// Reads a record (record.controller.cambers sized to the car's wheel count). A record
// that is short, long, holds a value of another type or an implausible one is logged
// and leaves `record` unchanged; `scratch` (same wheel count) takes the values while
// they are checked.
bool readVehicleRecord(Platform::Net::NetStream& stream, VehicleRecord& record, VehicleRecord& scratch,
                       VehicleRecordShape shape, int viewId);

// Pairs every mirror field with the vehicle controller value of the same role:
// f(mirrorField, controllerField); the two enumerations travel as integers.
template <class M, class C, class F>
void forEachControllerPair(M& m, C& c, F&& f) {
    f(m.gasInput, c.gasInput); f(m.brakeInput, c.brakeInput); f(m.steerInput, c.steerInput);
    f(m.handbrakeInput, c.handbrakeInput); f(m.boostInput, c.boostInput); f(m.clutchInput, c.clutchInput);
    f(m.idleInput, c.idleInput);
    f(m.gear, c.gear); f(m.direction, c.direction); f(m.changingGear, c.changingGear);
    f(m.semiAutomaticGear, c.semiAutomaticGear);
    f(m.fuelInput, c.fuelInput);
    f(m.engineRunning, c.engineRunning); f(m.lowBeamHeadLightsOn, c.lowBeamHeadLightsOn);
    f(m.highBeamHeadLightsOn, c.highBeamHeadLightsOn);
    f(m.indicatorsOn, c.indicatorsOn);
    f(m.applyEngineTorqueToExtraRearWheelColliders, c.applyEngineTorqueToExtraRearWheelColliders);
    f(m._wheelTypeChoise, c._wheelTypeChoise); f(m.biasedWheelTorque, c.biasedWheelTorque);
    f(m.canGoReverseNow, c.canGoReverseNow);
    f(m.engineTorque, c.engineTorque); f(m.brakeTorque, c.brakeTorque); f(m.minEngineRPM, c.minEngineRPM);
    f(m.maxEngineRPM, c.maxEngineRPM); f(m.engineInertia, c.engineInertia);
    f(m.useRevLimiter, c.useRevLimiter); f(m.useExhaustFlame, c.useExhaustFlame);
    f(m.useClutchMarginAtFirstGear, c.useClutchMarginAtFirstGear);
    f(m.highspeedsteerAngle, c.highspeedsteerAngle); f(m.highspeedsteerAngleAtspeed, c.highspeedsteerAngleAtspeed);
    f(m.antiRollFrontHorizontal, c.antiRollFrontHorizontal); f(m.antiRollRearHorizontal, c.antiRollRearHorizontal);
    f(m.antiRollVertical, c.antiRollVertical);
    f(m.maxspeed, c.maxspeed);
    f(m.engineHeat, c.engineHeat); f(m.engineHeatMultiplier, c.engineHeatMultiplier);
    f(m.totalGears, c.totalGears);
    f(m.gearShiftingDelay, c.gearShiftingDelay); f(m.gearShiftingThreshold, c.gearShiftingThreshold);
    f(m.clutchInertia, c.clutchInertia);
    f(m.NGear, c.NGear);
    f(m.launched, c.launched);
    f(m.ABS, c.ABS); f(m.TCS, c.TCS); f(m.ESP, c.ESP); f(m.steeringHelper, c.steeringHelper);
    f(m.tractionHelper, c.tractionHelper); f(m.applyCounterSteering, c.applyCounterSteering);
    f(m.useNOS, c.useNOS); f(m.useTurbo, c.useTurbo);
}

// The same for the AI driver.
template <class M, class A, class F>
void forEachAIPair(M& m, A& a, F&& f) {
    f(m.currentWaypoint, a.currentWaypoint); f(m.detectorRadius, a.detectorRadius);
    f(m.ignoreWaypointNow, a.ignoreWaypointNow); f(m.lap, a.lap); f(m.limitSpeed, a.limitSpeed);
    f(m.maximumSpeed, a.maximumSpeed); f(m.nextWaypointPassRadius, a.nextWaypointPassRadius);
    f(m.sideRayLength, a.sideRayLength); f(m.smoothedSteer, a.smoothedSteer); f(m.targetTag, a.targetTag);
    f(m.tightRayLength, a.tightRayLength); f(m.totalWaypointPassed, a.totalWaypointPassed);
    f(m.wideRayLength, a.wideRayLength);
}

// Copies the controller into the mirror, or the mirror into the controller.
void copyFromController(VehicleControllerMirror& mirror, const Platform::CarController& controller);
void copyToController(const VehicleControllerMirror& mirror, Platform::CarController& controller);
void copyFromAI(VehicleAIMirror& mirror, const Platform::AICarController& ai);
void copyToAI(const VehicleAIMirror& mirror, Platform::AICarController& ai);

} // namespace Tolvane
