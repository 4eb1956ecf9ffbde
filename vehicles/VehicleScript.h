#pragma once
// The script on every car model for free driving: getting out to walk and back in,
// and the return to the nearest repair point.

#include <vector>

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

    // The first of the points strictly nearest to `at` (ties keep the earlier one);
    // none for an empty list.
    static const Platform::Vector3* nearestPoint(const std::vector<Platform::Vector3>& points, Platform::Vector3 at);
    // Puts a car back at a point: held kinematic with its wheels off, kRepairLift above
    // the point, and released (at rest) 0.1 s later by a routine of `runner`. With
    // `upright` the car is also set level on its heading.
    static void putBack(Platform::Component& runner, Platform::GameObject& car, Platform::Vector3 point,
                        bool upright = false);
};

} // namespace Tolvane
