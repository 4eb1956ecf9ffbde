#pragma once
// The customization component: sets the car's suspension (distance, spring, damper)
// per axle, camber per axle and the tyre smoke colour, on the CarController of its
// object (or the nearest one above it). Games subclass it to add their own steps.
//
// With `applyOnStart` the fields are applied when the component starts; the setters
// apply at once and remember the value.

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace Tolvane::Platform {

class CarController;
class FieldVisitor;

class CarCustomizer : public Component {
public:
    bool applyOnStart = false;
    float frontSuspensionDistance = 0.2f, rearSuspensionDistance = 0.2f;
    float frontSpring = 35000, rearSpring = 35000;
    float frontDamper = 4500, rearDamper = 4500;
    float frontCamber = 0, rearCamber = 0;
    Color smokeColor{0.9f, 0.9f, 0.9f, 0.6f};

    CarController* carController() const;

    void setFrontSuspensionDistance(float v);
    void setRearSuspensionDistance(float v);
    void setFrontSuspensionSpring(float v);
    void setRearSuspensionSpring(float v);
    void setFrontSuspensionDamper(float v);
    void setRearSuspensionDamper(float v);
    void setFrontCamber(float degrees);
    void setRearCamber(float degrees);
    // The smoke colour of ground material `index` (0: the default surface).
    void setSmokeColor(int index, Color c);
    void setSmokeParticles(bool on);
    // Applies every field.
    void apply();

    void start() override;
    void visitFields(FieldVisitor& v) override;

private:
    mutable Ref<CarController> car_;
};

} // namespace Tolvane::Platform
