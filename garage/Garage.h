#pragma once
// The garage world: its controller (the walking character at the start spot, the
// browsed car on the stand as a display piece, the camera's viewpoints), the garage
// camera (orbit around the car, glides to viewpoints, taps on garage items), the
// walking character's circle sensor and two small helpers of the garage objects.

#include <string>

#include "shared/Enums.h"
#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

namespace Tolvane::Platform {
class Text;
class Collider;
class CarController;
class ThirdPersonCamera;
class FieldVisitor;
class PostProcessVolume;
class PostProcessLayer;
} // namespace Tolvane::Platform

namespace Tolvane {

// Layers of the garage world.
inline constexpr int kGarageItemsLayer = 9;
inline constexpr int kGarageCircleLayer = 10;
inline constexpr int kCharactersLayer = 11;

// On the garage's walking character: whether it stands in the circle (a collider on
// layer 10) that opens the home page.
class GaragePlayerScript : public Platform::Component {
public:
    bool isInCirlce() const { return isInCirlce_; }

    void onTriggerEnter(Platform::Collider& other) override;
    void onTriggerExit(Platform::Collider& other) override;

private:
    bool isInCirlce_ = false;
};

// The garage camera: follows the character through the kit's third-person camera,
// orbits the shown car while the orbit area is dragged, glides to viewpoints, and
// turns taps on layer-9 objects whose name ends with "customize" into named touches.
class CameraController : public Platform::Component {
public:
    static constexpr float kTopLimit = 15.0f;
    static constexpr float kBottomLimit = -35.0f;

    // The registered camera; a new one on an object of its own when there is none.
    static CameraController* Instance();

    Platform::Ref<Platform::ThirdPersonCamera> thirdPersonCamera;
    Platform::Ref<Platform::GameObject> goToTransform;
    float transitionSpeed = 2.0f;
    float speed = 8.0f;
    float distance = 3.0f;
    float topButtom[2] = {kBottomLimit, kTopLimit};
    Platform::Vector2 input;
    std::string customizeMenuName;
    // The camera's post-processing (bloom and colour grading), taken from its object
    // when created; on only at high quality.
    Platform::Ref<Platform::PostProcessVolume> postProcessVolume;
    Platform::Ref<Platform::PostProcessLayer> postProcessLayer;

    Platform::GameObject* target() const { return target_.get(); }
    void target(Platform::GameObject* t) { target_ = t; }

    void awake() override;
    void onDestroy() override;
    void update() override;
    void visitFields(Platform::FieldVisitor& v) override;

    // Turns both post-processing components on or off (nothing without them).
    void postProcessing(bool on);
    // On at the profile's quality High, off at the others: when created and whenever
    // the settings change the quality.
    void followQuality();

    void callChangeCameraPositionCorutine(Platform::GameObject* viewpoint);
    void changeCameraToDefaultPosition();
    // One glide step of dt seconds towards goToTransform.
    void glideStep(float dt);
    // Adds a pointer movement (pixels) to the orbit angles and places the camera.
    void orbit(Platform::Vector2 pointerDelta);
    // The number of glide routines still running.
    int runningGlides() const { return glides_; }

    // The state a scenario reads: "follow", "glide" or "orbit".
    std::string state() const;

private:
    bool reachedViewpoint() const;
    Platform::Ref<Platform::GameObject> target_;
    int glides_ = 0;
    bool orbiting_ = false;
    bool mouseHeld_ = false;
    Platform::Vector2 lastMouse_;
};

class GarageController : public Platform::Component {
public:
    static GarageController* instance();

    Platform::Ref<Platform::GameObject> placeToInstantiate;
    Platform::Ref<Platform::Text> currentCarName;
    Platform::Ref<Platform::GameObject> customizeDefaultCameraHolder;
    Platform::Ref<Platform::GameObject> wheelCameraHolder;
    Platform::Ref<Platform::GameObject> bodyColorCameraHolder;
    Platform::Ref<GaragePlayerScript> person;

    Platform::CarController* currentCarController() const { return currentCarController_.get(); }
    Platform::GameObject* currentCar() const { return currentCar_.get(); }
    bool isPlayerInCirlce() const { return person && person->isInCirlce(); }

    void awake() override;
    void onDestroy() override;
    void visitFields(Platform::FieldVisitor& v) override;

    void setNextCar();
    void showCurrentCar();
    void setCameraState(Enums::GarageCameraState state);
    void setCharater(bool state);

private:
    Platform::Ref<Platform::GameObject> currentCar_;
    Platform::Ref<Platform::CarController> currentCarController_;
};

// On a garage object whose name ends with "customize": a tap on it (a touch under its
// name) points the camera at the shown car; it always faces away from the camera.
class CustomizeItemScript : public Platform::Component {
public:
    Platform::Ref<Platform::GameObject> camera;

    void start() override;
    void update() override;
};

// On a menu page object: when it becomes active the camera glides to cameraHolder.
class MenuItemScript : public Platform::Component {
public:
    Platform::Ref<Platform::GameObject> cameraHolder;

    void onEnable() override;
    void visitFields(Platform::FieldVisitor& v) override;
};

} // namespace Tolvane
