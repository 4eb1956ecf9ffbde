#pragma once
// The paint of a car model and what the garage tunes on its car controller: body
// paint, window glass (colour and transparency), disks and calipers (through the wheel
// customizer on the same object), the tyre smoke colour, the front and back body
// heights, the suspension spring and damper and the driving aids.
//
// A local player's car is dressed from its stored car data 0.001 s after it becomes
// active; another player's car takes the colours that player published
// (setupVehicleForOnline), which switches the customizer to remote for good.
//
// The body heights raise the body over the model's own ride height: a stored height h
// makes an axle's suspension distance the model's travel + h. The spring, damper and
// driving aids the garage stores reach the car wherever it is created; a car whose
// player never moved those sliders keeps its model's values.

#include <vector>

#include "shared/Enums.h"
#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace Tolvane::Platform {
class CarController;
class MeshRenderer;
class FieldVisitor;
} // namespace Tolvane::Platform

namespace Tolvane {

class CarData;
class VehicleWheelsCustomizer;

class VehicleCustomizer : public Platform::Component {
public:
    // --- editor ---
    std::vector<Platform::Ref<Platform::MeshRenderer>> bodyColorRenderers;
    Platform::Ref<Platform::MeshRenderer> windowGlassRenderer;

    // --- run time ---
    // Each renderer carries its own colour: the per-object materials of the body.
    std::vector<Platform::Ref<Platform::MeshRenderer>> bodyColorMaterials;
    Platform::Ref<Platform::MeshRenderer> windowGlassMaterial;
    Platform::Ref<CarData> data;
    bool isRemote = false;

    Platform::CarController* carController() const { return carController_.get(); }
    void carController(Platform::CarController* controller);
    // data when set, otherwise the wheel customizer's car data (then kept in data).
    CarData* carDataHolder();

    void initialize();
    virtual void setupVehicleColors(Platform::Color bodyColor, Platform::Color glassColor, Platform::Color diskColor,
                                    Platform::Color caliperColor);
    virtual void setupVehicleBody();
    void setupVehicleForOnline(Platform::Color bodyColor, Platform::Color glassColor, Platform::Color diskColor,
                               Platform::Color caliperColor);
    void setColorByType(Enums::Colors colors, Platform::Color color);
    // A body height slider (front or back, position 0..1): stores the height and the
    // position, then sets that axle's suspension distance.
    void bodyHeight(bool front, float sliderValue);
    // The suspension slider (position 0..1): stores it, then sets camber, spring and damper.
    void setSuspension(float newValue);
    void controllerCustomizations();
    // The stored stability control, traction control, anti-lock threshold and steering
    // assist strengths on the car controller.
    void setupTechnicalCustomizations();
    // The model's own suspension travel of the front or the back axle.
    float modelSuspensionDistance(bool front) const { return front ? frontTravel_ : rearTravel_; }

    void awake() override;
    void onEnable() override;
    void visitFields(Platform::FieldVisitor& v) override;

private:
    VehicleWheelsCustomizer* wheels() const;
    Platform::Ref<Platform::CarController> carController_;
    float frontTravel_ = 0, rearTravel_ = 0;
};

} // namespace Tolvane
