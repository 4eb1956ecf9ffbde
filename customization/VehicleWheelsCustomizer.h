#pragma once
// The visible wheels of a car model: for each of the four wheels it mounts the chosen
// disk and tyre from the catalogue under the wheel parent, scales the wheel for the
// chosen size, width and tyre type, gives the wheel collider the matching radius,
// sets the camber on the car controller and colours the disks and calipers.
//
// A local player's car takes every value from its stored car data; another player's
// car takes them from the values that player published (setupVehicleWheelsForRemote).
// Wheels 0 and 1 are on one side of the car, 2 and 3 on the other (turned 180°).
// Models are recognised by name: a wheel parent's children whose names start with
// "Disk" are disks, those starting with "Tyre" tyres.

#include <array>
#include <string>
#include <vector>

#include "shared/Enums.h"
#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "profile/Wheels.h"

namespace Tolvane::Platform {
class CarController;
class MeshRenderer;
class WheelCollider;
class FieldVisitor;
class GameObject;
} // namespace Tolvane::Platform

namespace Tolvane {

class CarData;

class VehicleWheelsCustomizer : public Platform::Component {
public:
    static constexpr int kWheelCount = 4;

    // --- editor ---
    Enums::Cars carName = Enums::Cars::BMW3;
    std::vector<Platform::Ref<Platform::GameObject>> wheelParents;
    std::vector<Platform::Ref<Platform::GameObject>> wheelBrakes;
    std::vector<Platform::Ref<Platform::MeshRenderer>> wheelCaliper;
    std::vector<Platform::Ref<Platform::WheelCollider>> wheelColliders;
    bool isTraffic = false;
    float pivotSize = 1;

    // --- run time ---
    std::vector<Platform::Ref<Platform::MeshRenderer>> currentDisks;
    std::array<Platform::Quaternion, kWheelCount> wheelRotationArray{};
    Platform::Ref<CarData> data;
    bool isRemote = false;
    Platform::Ref<Platform::CarController> carController;
    Platform::Color diskColor{0, 0, 0, 0};

    // The car data of carName (loaded once, then kept in data).
    CarData* carDataHolder();

    void setupVehicleWheelsForRemote(const std::string& diskPath, int tyreIndex, const std::string& tyrePath, float wheelSize,
                                     float wheelThickness);
    void setDisks(const std::string& wheelObjectPath, bool savePath);
    void setDisks(const std::string& wheelObjectPath, float wheelThickness);
    void setTyres(const Wheel& info, bool saveData);
    void setTyres(const Wheel& info, float whelSize, float wheelThickness);
    // wheelIndex -1: the stored tyre.
    void setWheelsSize(float size, int wheelIndex);
    // The width slider (position 0..1): stores the width factor and the position.
    void wheelThickness(float wheelThicknesValue);
    // The camber slider (position 0..1): stores the angle and the position.
    void wheelCambers(float wheelCamberValue);
    void setCombers(float camberAngle);
    void setDiskColors(Platform::Color color);
    void setCaliperColors(Platform::Color color);

    // The live child of a wheel parent whose name starts with prefix ("Disk", "Tyre").
    static Platform::GameObject* mountedPart(const Platform::GameObject& wheelParent, const char* prefix);

    void awake() override;
    void start() override;
    void onEnable() override;
    void visitFields(Platform::FieldVisitor& v) override;

private:
    Platform::Routine setupVehicleWheels();
    Platform::Routine setupRemote(std::string diskPath, int tyreIndex, std::string tyrePath, float wheelSize,
                                  float wheelThickness);
    Platform::Routine waitForParticles(Platform::Color color);
    // Mounts a fresh copy of a model on every wheel in place of the parts named prefix.
    void mount(const std::string& path, const char* prefix, float wheelThickness, bool collectDisks);
    bool wheelsComplete(const char* operation) const;
};

} // namespace Tolvane
