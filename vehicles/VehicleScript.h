#pragma once
// The script on every car model for free driving: getting out to walk and back in,
// and the return to the nearest repair point.

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace Tolvane {

class VehicleScript : public Platform::Component {
public:
    // The repair point tag and how far above it a car is put back.
    static constexpr const char* kRepairPointTag = "RepairPoint";
    static constexpr float kRepairLift = 3.0f;

    Platform::Ref<Platform::GameObject> bottom;
    Platform::Ref<Platform::GameObject> walk;
    Platform::Ref<Platform::BoxCollider> additionalCollider;
    bool walkBool = false;
    bool goingToNearPosition = false;

    void start() override;
    void walkOrDrive();
    void goToNearChechkpoint();

    void visitFields(Platform::FieldVisitor& v) override;

private:
    Platform::Routine releaseAfterRepair(Platform::Ref<Platform::GameObject> car);
};

} // namespace Tolvane
