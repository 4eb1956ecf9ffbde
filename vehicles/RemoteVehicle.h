#pragma once
// The vehicle script of a car another client owns: it reads the owner's state
// record and reproduces the car, carrying the last known position forward along
// the last known velocity and closing a fixed share of the gap every physics step.

#include "vehicles/VehicleBehaviour.h"

namespace Tolvane {

class RemoteVehicle : public VehicleBehaviour {
public:
    // The share of the gap closed per second of physics (0.02 s steps: 10 % a step).
    static constexpr float kBlendRate = 5.0f;

    RemoteVehicle();

    VehicleBehaviour* Init(Platform::GameObject* target, bool isBot) override;
    void start() override;
    void fixedUpdate() override;
    void doDeath(int strikerId, const Platform::Net::MessageInfo& senderInfo) override;
    void clearVehicleFromScene() override;
    void onSerializeView(Platform::Net::NetStream& stream, const Platform::Net::MessageInfo& info) override;

    // One blend step of `dt` seconds at game time `now` (what fixedUpdate runs).
    void blendStep(float now, float dt);

private:
    VehicleRecord incoming_, scratch_;
};

} // namespace Tolvane
