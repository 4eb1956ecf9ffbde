#pragma once
// The kit's wheel: sits on a wheel object next to the engine's WheelCollider (made
// when missing) and adds what the car controller and the game need: camber, the
// visible wheel model that follows the wheel's pose, the ground contact (collider,
// layer, point, ground material), and the wheel's particle effects with the tyre
// smoke colour of each ground material.

#include <string>
#include <vector>

#include "platform/base/Event.h"
#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace Tolvane::Platform {

class WheelCollider;
class Collider;
class CarController;
class FieldVisitor;

struct GroundContact {
    bool grounded = false;
    Collider* collider = nullptr; // valid until the next physics step
    int layer = -1;
    Vector3 point;
    Vector3 normal;
    int groundMaterial = 0;
};

// One effect per ground material: emits while the tyre slips on that surface.
struct WheelParticleEffect {
    int groundMaterial = 0;
    Color color;              // the tyre smoke colour
    float emission = 0;       // 0..1 this frame
    bool enabled = true;
    Ref<GameObject> instance; // the effect object, when the material names a template
};

class VehicleWheelCollider : public Component {
public:
    Ref<GameObject> wheelModel;  // the visible wheel (follows the pose); optional
    float camber = 0;            // degrees; negative tilts the top towards the car's centre

    // Filled when the wheel starts: one per ground material.
    std::vector<WheelParticleEffect> wheelParticles;

    WheelCollider* wheelCollider() const;
    CarController* carController() const;
    // Left side of its car (local X < 0).
    bool isLeft() const;
    GroundContact groundContact() const;
    // Combined slip (forward and sideways) of the last step.
    float slipAmount() const;
    bool isSkidding() const;

    // Raised every frame for every active kit wheel (after its state is refreshed),
    // for the game's wheel contact reports.
    static Event<VehicleWheelCollider&>& frameReport();

    void awake() override;
    void start() override;
    void lateUpdate() override;
    void visitFields(FieldVisitor& v) override;

private:
    friend class CarController;
    void applyCamber();
    Ref<WheelCollider> collider_;
    Ref<CarController> car_;
    Quaternion modelBaseRotation_;
    bool modelBaseTaken_ = false;
};

} // namespace Tolvane::Platform
