/*
 * Builds a repeatable stream of car records for measuring serialisation. A CarKind is turned once
 * into a shape, and the constructor fills a record with driving settings. From then on,
 * advance(tick) overwrites the moving fields and write() passes the record and its shape to the
 * stream writer. Callers advance before each write, or the same state goes out again.
 */
#pragma once
// A car cruising on a road at about 25 m/s, as the owner's LocalVehicle streams it:
// the game's own vehicle state record (vehicles/VehicleStateRecord.h), its values
// changing the way they do while driving: the inputs waver, the pose moves, the
// engine slowly warms; the settings of the car stay as they are for the session.

#include "platform/net/NetStream.h"
#include "vehicles/VehicleStateRecord.h"

#include <cmath>

namespace BenchNet {

using Tolvane::VehicleRecord;
using Tolvane::VehicleRecordShape;
using Tolvane::Platform::Quaternion;
using Tolvane::Platform::Vector3;
using Tolvane::Platform::Net::NetStream;

// The three kinds of car record the game streams.
enum class CarKind { OnlineCar, ArenaPlayer, ArenaRobot };

// An online car sets neither flag, an arena player the first only, an arena robot both.
inline VehicleRecordShape shapeOf(CarKind kind) {
    return {kind != CarKind::OnlineCar, kind == CarKind::ArenaRobot};
}

inline const char* nameOf(CarKind kind) {
    switch (kind) {
    case CarKind::OnlineCar: return "online car";
    case CarKind::ArenaPlayer: return "arena player";
    case CarKind::ArenaRobot: return "arena robot";
    }
    // Reached only by a value outside the enumerators, since each of the three returns above.
    return "";
}

class CruisingCar {
public:
    explicit CruisingCar(CarKind kind) : shape_(shapeOf(kind)) {
        auto& c = record_.controller;
        c.gear = 4;
        c.direction = 1;
        c.semiAutomaticGear = true;
        c.fuelInput = 0.95f;
        c.engineRunning = true;
        c.lowBeamHeadLightsOn = true;
        c.cambers = {-1.5f, -1.5f, -0.75f, -0.75f};
        c._wheelTypeChoise = 1;
        c.biasedWheelTorque = 0.3f;
        c.canGoReverseNow = false;
        c.engineTorque = 420;
        c.brakeTorque = 2600;
        c.minEngineRPM = 900;
        c.maxEngineRPM = 7200;
        c.engineInertia = 0.25f;
        c.useRevLimiter = c.useExhaustFlame = c.useClutchMarginAtFirstGear = true;
        c.highspeedsteerAngle = 14;
        c.highspeedsteerAngleAtspeed = 120;
        c.antiRollFrontHorizontal = 1200;
        c.antiRollRearHorizontal = 900;
        c.antiRollVertical = 300;
        c.maxspeed = 255;
        c.engineHeat = 88;
        c.engineHeatMultiplier = 1.1f;
        c.totalGears = 6;
        c.gearShiftingDelay = 0.3f;
        c.gearShiftingThreshold = 0.85f;
        c.clutchInertia = 0.6f;
        c.launched = 0.7f;
        c.ABS = c.TCS = c.steeringHelper = c.applyCounterSteering = c.useTurbo = true;
        record_.health = 100;
        // Filled for all three kinds, though advance() changes it only for a bot.
        auto& a = record_.ai;
        a.currentWaypoint = 3;
        a.detectorRadius = 12.5f;
        a.lap = 1;
        a.limitSpeed = true;
        a.maximumSpeed = 140;
        a.nextWaypointPassRadius = 40;
        a.sideRayLength = 3;
        a.smoothedSteer = true;
        a.targetTag = "Player";
        a.tightRayLength = 6;
        a.totalWaypointPassed = 17;
        a.wideRayLength = 20;
        // Tick 0 gives the record a pose before any write: position (120, 1.25, -340), heading 0,
        // speed 25.
        advance(0);
    }

    // The state at serialisation `tick` (10 a second).
    void advance(int tick) {
        // Motion is computed from the tick alone, not added to the previous state, so rounding
        // errors do not build up and a tick always gives the same pose.
        const double t = tick * 0.1;
        const double heading = 0.02 * t + 0.3 * std::sin(0.05 * t);
        const double speed = 25.0 + 1.5 * std::sin(0.4 * t);
        auto& c = record_.controller;
        c.gasInput = static_cast<float>(0.62 + 0.05 * std::sin(1.3 * t));
        c.steerInput = static_cast<float>(0.04 * std::sin(0.7 * t) + 0.003 * std::sin(5.1 * t));
        c.engineHeat = static_cast<float>(88.0 + 0.002 * tick);
        // The distance speed * t is laid along the present heading from the start point. At tick
        // 10, t is 1, heading about 0.035 and speed about 25.58, giving x near 120.9 and z near
        // -314.4.
        record_.position = {static_cast<float>(120.0 + speed * t * std::sin(heading)),
                            static_cast<float>(1.25 + 0.02 * std::sin(2.0 * t)),
                            static_cast<float>(-340.0 + speed * t * std::cos(heading))};
        const double pitch = 0.004 * std::sin(1.7 * t);
        // Yaw about y times pitch about x, multiplied out with w last; the result has unit length
        // without normalising.
        record_.rotation = Quaternion{static_cast<float>(std::sin(pitch / 2) * std::cos(heading / 2)),
                                      static_cast<float>(std::sin(heading / 2) * std::cos(pitch / 2)),
                                      static_cast<float>(-std::sin(pitch / 2) * std::sin(heading / 2)),
                                      static_cast<float>(std::cos(heading / 2) * std::cos(pitch / 2))};
        record_.velocity = {static_cast<float>(speed * std::sin(heading)), static_cast<float>(0.04 * std::cos(2.0 * t)),
                            static_cast<float>(speed * std::cos(heading))};
        // Fires at ticks 39, 79 and so on, every 4 seconds. These counters accumulate per call, so
        // repeating such a tick counts twice and skipping it loses a waypoint.
        if (shape_.bot && tick % 40 == 39) {
            ++record_.ai.currentWaypoint;
            ++record_.ai.totalWaypointPassed;
        }
    }

    void write(NetStream& s) { Tolvane::writeVehicleRecord(s, record_, shape_); }
    VehicleRecordShape shape() const { return shape_; }
    // The reference follows later advance() calls; copy the record to keep a snapshot.
    const VehicleRecord& record() const { return record_; }

private:
    // Set at construction and never changed, so every write of one car uses the same shape.
    VehicleRecordShape shape_;
    VehicleRecord record_;
};

} // namespace BenchNet
