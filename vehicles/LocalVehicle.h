#pragma once
// The vehicle script of a car this client owns (the player's car; in the arena also
// the robot on the master client): it hands the car to its driver, publishes the
// car's look and the arena counters as player properties, writes the car's state
// record, takes damage and runs the owner's side of a death.

#include <string>

#include "platform/net/Value.h"
#include "vehicles/VehicleBehaviour.h"

namespace Tolvane {

class CarData;

class LocalVehicle : public VehicleBehaviour {
public:
    // The car the local player drives; set by the session set-up.
    static CarData* car;

    LocalVehicle();

    VehicleBehaviour* Init(Platform::GameObject* target, bool isBot) override;
    VehicleBehaviour* initOnNewMaster(Platform::GameObject* target, bool isBot, float health) override;
    void start() override;
    void receiveDamage(float damage, int strikerId, const Platform::Net::MessageInfo& senderInfo) override;
    void doDeath(int strikerId, const Platform::Net::MessageInfo& senderInfo) override;
    void clearVehicleFromScene() override;
    void onSerializeView(Platform::Net::NetStream& stream, const Platform::Net::MessageInfo& info) override;

    // Player properties, each update sent on its own, in this order.
    static void setKills();
    static void setRobotsProperties();
    static void setCarPath();
    static void setCarIconPath();
    static void setFrontHeightAndRearHeight();
    static void setCarColors();
    static void setCarWheels();
    static void addHash(const std::string& key, const Platform::Net::Value& value);
    static void setCarRepairPosition(Platform::Vector3 position);
    static void deleteCarRepairPosition();

protected:
    // The defence of the local player's chosen car, in percent.
    virtual float defence() const;

private:
    VehicleRecord outgoing_;
};

} // namespace Tolvane
