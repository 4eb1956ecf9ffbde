#pragma once
// The AI driver: drives its car's CarController along the waypoints of an
// AIWaypointsContainer, or chases a target (an object, the container's target, or
// the nearest object with `targetTag` within `detectorRadius`). A chased target that
// moves is led: the driver aims where it will be, so a police car cuts in on the
// player's car and rams it instead of trailing behind. Obstacle rays (wide,
// tight and side) steer it round what is ahead; a barrier contact or a front
// collision point makes it back off and try again.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/physics/Physics.h"

namespace Tolvane::Platform {

class CarController;
class FieldVisitor;

// Waypoints in order (the `waypoints` list, or else the object's children), and the
// target that chasing drivers follow.
class AIWaypointsContainer : public Component {
public:
    std::vector<Ref<GameObject>> waypoints;
    Ref<GameObject> target;

    int count() const;
    GameObject* waypoint(int index) const; // none outside 0..count-1
    void visitFields(FieldVisitor& v) override;
};

enum class AIType : std::int32_t { FollowWaypoints = 0, ChaseTarget = 1 };
std::string_view enumName(AIType t);

class AICarController : public Component {
public:
    Ref<AIWaypointsContainer> waypointsContainer;
    AIType aiType = AIType::FollowWaypoints;
    Ref<GameObject> targetChase;

    // --- the values a networked robot mirrors ---
    std::int32_t currentWaypoint = 0;
    float detectorRadius = 100;       // metres: how far a target by tag is looked for
    bool ignoreWaypointNow = false;   // true while avoiding an obstacle
    std::int32_t lap = 0;
    bool limitSpeed = false;
    float maximumSpeed = 100;         // km/h, when limitSpeed
    std::int32_t nextWaypointPassRadius = 20;
    std::int32_t sideRayLength = 3;
    bool smoothedSteer = true;
    std::string targetTag;
    std::int32_t tightRayLength = 15;
    std::int32_t totalWaypointPassed = 0;
    std::int32_t wideRayLength = 20;

    // --- contacts reported by the car's detectors ---
    std::string collisionPoint;       // "Front", "Middle", "Back" or empty
    bool barrierContact = false;
    std::vector<Ref<GameObject>> targetsInZone;

    // --- settings ---
    std::uint32_t obstacleLayers = Physics::kDefaultRaycastLayers;
    float steerSmoothing = 5;         // per second, when smoothedSteer
    float stuckTime = 2.0f;           // seconds barely moving with gas before backing off
    float reverseTime = 1.5f;
    float bodyHalfWidth = 1.0f;      // the obstacle rays leave from the front corners
    float bodyFrontDistance = 2.2f;
    // The obstacle rays are cast every this many physics steps (cars staggered); the
    // steps between reuse the last answer. 1 casts every step.
    std::int32_t obstacleRayInterval = 3;

    // --- outputs of the last step ---
    float steerOutput = 0, gasOutput = 0, brakeOutput = 0;
    bool reversing() const { return reverseTimer_ > 0; }
    // Where the driver is heading now, or none.
    GameObject* currentTarget() const;

    void start() override;
    void onEnable() override;
    void onDisable() override;
    void fixedUpdate() override;
    void visitFields(FieldVisitor& v) override;

private:
    GameObject* findTargetByTag();
    float obstacleSteer(CarController& car, bool& blocked);
    Ref<CarController> car_;
    Ref<GameObject> tagTarget_;
    float tagSearchTimer_ = 0;
    float stuckTimer_ = 0;
    float reverseTimer_ = 0;
    float reverseSteer_ = 0;
    float avoid_ = 0;
    bool blocked_ = false;
    std::uint32_t rayStep_ = 0;
};

} // namespace Tolvane::Platform
