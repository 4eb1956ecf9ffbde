#pragma once
// The online vehicle state record as the owner's car writes it: driver inputs,
// gearbox, lights, four wheel cambers, engine and handling settings, aids, and
// the placement and velocity of the car model (57 values).

#include "platform/net/NetStream.h"

#include <array>
#include <string>

namespace BenchNet {

using Tolvane::Platform::Quaternion;
using Tolvane::Platform::Vector3;
using Tolvane::Platform::Net::NetStream;

struct VehicleMirror {
    float gas = 0, brake = 0, steer = 0, handbrake = 0, boost = 0, clutch = 0, idle = 0;
    int gear = 0, direction = 0;
    bool changingGear = false, semiAutomatic = false;
    float fuel = 0;
    bool engineRunning = false, lowBeam = false, highBeam = false;
    int indicators = 0;
    std::array<float, 4> cambers{};
    bool extraRearTorque = false;
    int wheelType = 0;
    float biasedTorque = 0;
    bool canReverse = false;
    float engineTorque = 0, brakeTorque = 0, minRpm = 0, maxRpm = 0, inertia = 0;
    bool revLimiter = false, exhaustFlame = false, clutchMargin = false;
    float hsSteer = 0, hsSteerAtSpeed = 0, antiRollFront = 0, antiRollRear = 0, antiRollVertical = 0, maxSpeed = 0,
          engineHeat = 0, heatRate = 0;
    int totalGears = 0;
    float shiftDelay = 0, shiftThreshold = 0, clutchInertia = 0;
    bool neutral = false;
    float launched = 0;
    bool abs = false, tcs = false, esp = false, steeringAid = false, tractionAid = false, counterSteer = false,
         nos = false, turbo = false;
    Vector3 position, velocity;
    Quaternion rotation;
};

// A car in motion: every value is a typical non-zero one, the costly case for the encoder.
inline void writeVehicleRecord(NetStream& s, float t) {
    s.write(0.8f * t); s.write(0.05f); s.write(-0.3f); s.write(0.01f); s.write(0.5f); s.write(0.2f); s.write(0.1f);
    s.write(3); s.write(1); s.write(false); s.write(true);
    s.write(0.95f);
    s.write(true); s.write(true); s.write(false);
    s.write(2);
    for (float c : {-1.5f, -1.5f, -0.75f, -0.75f}) s.write(c);
    s.write(false); s.write(1); s.write(0.3f); s.write(true);
    s.write(420.0f); s.write(2600.0f); s.write(900.0f); s.write(7200.0f); s.write(0.25f);
    s.write(true); s.write(true); s.write(true);
    s.write(14.0f); s.write(120.0f); s.write(1200.0f); s.write(900.0f); s.write(300.0f); s.write(255.0f);
    s.write(92.5f); s.write(1.1f);
    s.write(6);
    s.write(0.3f); s.write(0.85f); s.write(0.6f);
    s.write(false); s.write(0.7f);
    s.write(true); s.write(true); s.write(false); s.write(true); s.write(false); s.write(true); s.write(false);
    s.write(true);
    s.write(Vector3{312.5f * t, 1.2f, -88.25f});
    s.write(Quaternion{0.01f, 0.7f, -0.02f, 0.71f});
    s.write(Vector3{22.0f, -0.1f, 14.5f});
}

inline void readVehicleRecord(NetStream& s, VehicleMirror& m) {
    m.gas = s.readFloat(); m.brake = s.readFloat(); m.steer = s.readFloat(); m.handbrake = s.readFloat();
    m.boost = s.readFloat(); m.clutch = s.readFloat(); m.idle = s.readFloat();
    m.gear = s.readInt(); m.direction = s.readInt(); m.changingGear = s.readBool(); m.semiAutomatic = s.readBool();
    m.fuel = s.readFloat();
    m.engineRunning = s.readBool(); m.lowBeam = s.readBool(); m.highBeam = s.readBool();
    m.indicators = s.readInt();
    for (float& c : m.cambers) c = s.readFloat();
    m.extraRearTorque = s.readBool(); m.wheelType = s.readInt(); m.biasedTorque = s.readFloat();
    m.canReverse = s.readBool();
    m.engineTorque = s.readFloat(); m.brakeTorque = s.readFloat(); m.minRpm = s.readFloat(); m.maxRpm = s.readFloat();
    m.inertia = s.readFloat();
    m.revLimiter = s.readBool(); m.exhaustFlame = s.readBool(); m.clutchMargin = s.readBool();
    m.hsSteer = s.readFloat(); m.hsSteerAtSpeed = s.readFloat(); m.antiRollFront = s.readFloat();
    m.antiRollRear = s.readFloat(); m.antiRollVertical = s.readFloat(); m.maxSpeed = s.readFloat();
    m.engineHeat = s.readFloat(); m.heatRate = s.readFloat();
    m.totalGears = s.readInt();
    m.shiftDelay = s.readFloat(); m.shiftThreshold = s.readFloat(); m.clutchInertia = s.readFloat();
    m.neutral = s.readBool(); m.launched = s.readFloat();
    m.abs = s.readBool(); m.tcs = s.readBool(); m.esp = s.readBool(); m.steeringAid = s.readBool();
    m.tractionAid = s.readBool(); m.counterSteer = s.readBool(); m.nos = s.readBool(); m.turbo = s.readBool();
    m.position = s.readVector3(); m.rotation = s.readQuaternion(); m.velocity = s.readVector3();
}

} // namespace BenchNet
