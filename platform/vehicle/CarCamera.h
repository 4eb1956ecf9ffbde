#pragma once
// The follow camera: places its own object (the camera) relative to a car every
// frame. View modes: behind the car (TPS), at the driver's eyes (FPS), beside a wheel
// (WHEEL), from a fixed point the car passes (FIXED) and from above (TOP). Placement
// only; drawing belongs to the renderer.

#include <cstdint>
#include <string_view>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace Tolvane::Platform {

class CarController;
class FieldVisitor;

enum class CameraMode : std::int32_t { TPS = 0, FPS = 1, WHEEL = 2, FIXED = 3, TOP = 4 };
std::string_view enumName(CameraMode m);

class CarCamera : public Component {
public:
    Ref<CarController> playerCar; // none: the active player vehicle
    CameraMode cameraMode = CameraMode::TPS;
    // Which modes changeCamera() cycles through (TPS always).
    bool useFPS = true, useWheel = true, useFixed = false, useTop = true;

    float tpsDistance = 6.0f;
    float tpsHeight = 2.0f;
    float tpsRotationDamping = 3.0f; // per second
    float tpsHeightDamping = 5.0f;
    float tpsPitch = 8.0f;           // degrees looking down
    bool tpsCollision = true;        // pull in when something is between car and camera
    Vector3 fpsOffset{0, 1.1f, 0.1f}; // in the car's axes
    Vector3 wheelOffset{-1.2f, 0.4f, 1.0f};
    float topHeight = 25.0f;
    float fixedRange = 40.0f;        // FIXED: a new spot once the car is this far
    bool lookBack = false;

    CarController* target() const;
    void setTarget(CarController* car);
    void changeCamera();
    // Places the camera now (also done every frame).
    void place(float dt);

    void onEnable() override;
    void lateUpdate() override;
    void visitFields(FieldVisitor& v) override;

private:
    float yaw_ = 0, height_ = 0;
    bool initialised_ = false;
    Vector3 fixedSpot_;
    bool fixedSet_ = false;
};

} // namespace Tolvane::Platform
