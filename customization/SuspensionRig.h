#pragma once
// The visible suspension of a car model.
//
// SuspensionScript (one per shock absorber) keeps the absorber's upper and lower parts
// facing each other and stretches the coil spring between them, every physics step.
// AbsorberPositioning hangs a part (a brake caliper, an absorber's foot) on a pivot
// under the wheel's collider that follows the wheel's visible position: the part rides
// the suspension travel but turns neither with the wheel's spin nor its steering.
// CustomizerOverrided is the game's own name for the vehicle kit's customizer.

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/vehicle/CarCustomizer.h"

namespace Tolvane::Platform {
class GameObject;
class VehicleWheelCollider;
class FieldVisitor;
} // namespace Tolvane::Platform

namespace Tolvane {

class SuspensionScript : public Platform::Component {
public:
    // The spring model's length at scale 1, and what the absorber's fixed ends take.
    static constexpr float kSpringLength = 0.4953054f;
    static constexpr float kEnds = 0.1f;

    Platform::Ref<Platform::GameObject> AbsorberUp;
    Platform::Ref<Platform::GameObject> AbsorberDown;
    Platform::Ref<Platform::GameObject> Spring;

    void DoAbsorbers();
    void DoSprings();

    void fixedUpdate() override;
    void visitFields(Platform::FieldVisitor& v) override;
};

class AbsorberPositioning : public Platform::Component {
public:
    Platform::Ref<Platform::VehicleWheelCollider> wheelCollider;
    Platform::Ref<Platform::GameObject> newPivot;

    void start() override;
    void update() override;
    void visitFields(Platform::FieldVisitor& v) override;
};

class CustomizerOverrided : public Platform::CarCustomizer {};

} // namespace Tolvane
