#pragma once
// The vehicle script of a networked car: the car model's controller, AI driver,
// wheels and body, and a mirror of every replicated value (the order in which they
// travel is in VehicleStateRecord.h).

#include <vector>

#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/AICarController.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleWheelCollider.h"
#include "vehicles/AbstractBehaviourScript.h"
#include "vehicles/ArenaPlayerScript.h"
#include "vehicles/VehicleStateRecord.h"

namespace Tolvane {

class VehicleBehaviour : public AbstractBehaviourScript, public VehicleControllerMirror, public VehicleAIMirror {
public:
    Platform::Ref<Platform::CarController> carController;
    Platform::Ref<Platform::AICarController> aiCarController;
    std::vector<Platform::Ref<Platform::VehicleWheelCollider>> wheelColliders;
    Platform::Ref<Platform::Rigidbody> rigid;
    Platform::Vector3 correctPlayerPos;
    Platform::Quaternion correctPlayerRot{0, 0, 0, 0};
    Platform::Vector3 currentVelocity;
    float updateTime = 0;
    Platform::Ref<ArenaPlayerScript> playerScript;
    bool blockSynch = false;
    // Set by Init: the car is a computer-driven bot.
    bool isBot = false;

    // 7.
    virtual VehicleBehaviour* Init(Platform::GameObject* target, bool isBot);
    // 8.
    virtual VehicleBehaviour* initOnNewMaster(Platform::GameObject* target, bool isBot, float health);
    void doDeath(int strikerId, const Platform::Net::MessageInfo& senderInfo) override;

    // The optional groups of this car's state record.
    VehicleRecordShape recordShape() const;

protected:
    void initValues(bool isBot);
    void getVehicleValues(bool isBot);
    void linkArenaPlayerScript(bool isBot);
    // The mirror as one record, for the stream.
    template <class F>
    void forEachOwnRecordValue(F&& f) {
        forEachRecordValue(health, *this, correctPlayerPos, correctPlayerRot, currentVelocity, *this, recordShape(),
                           std::forward<F>(f));
    }
};

} // namespace Tolvane
