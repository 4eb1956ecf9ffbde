/*
 * Drives a car by writing the pedal, steering and handbrake inputs of the CarController on the
 * same object. Each physics step settles on a target, a waypoint or a chased object, and turns its
 * bearing into a steering value. Obstacle rays then bend that value, the sharpness of the turn
 * limits the speed, and a spell of reversing overrides the result when the car is stuck. The
 * CarController has to be found by start() or onEnable() first; without it, or while the car is
 * controlled externally, the step does nothing.
 */
#include "platform/vehicle/AICarController.h"

#include <cmath>

#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/CarController.h"

namespace Tolvane::Platform {

std::string_view enumName(AIType t) {
    switch (t) {
    case AIType::FollowWaypoints: return "FollowWaypoints";
    case AIType::ChaseTarget: return "ChaseTarget";
    }
    return {};
}

// --- waypoints ---

int AIWaypointsContainer::count() const {
    // A filled list wins outright; the children are counted only when the list is empty, whether
    // alive or not.
    if (!waypoints.empty()) return static_cast<int>(waypoints.size());
    return static_cast<int>(gameObject().childCount());
}

GameObject* AIWaypointsContainer::waypoint(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    if (!waypoints.empty()) return waypoints[static_cast<std::size_t>(index)].get();
    GameObject* c = gameObject().child(static_cast<std::size_t>(index));
    // An index in range can still give null, so callers test the pointer as well as the count.
    return c && c->alive() ? c : nullptr;
}

void AIWaypointsContainer::visitFields(FieldVisitor& v) {
    v.field("waypoints", waypoints);
    v.field("target", target);
}

// --- the driver ---

void AICarController::visitFields(FieldVisitor& v) {
    v.field("waypointsContainer", waypointsContainer);
    v.field("aiType", aiType);
    v.field("targetChase", targetChase);
    v.field("currentWaypoint", currentWaypoint);
    v.field("detectorRadius", detectorRadius);
    v.field("lap", lap);
    v.field("limitSpeed", limitSpeed);
    v.field("maximumSpeed", maximumSpeed);
    v.field("nextWaypointPassRadius", nextWaypointPassRadius);
    v.field("sideRayLength", sideRayLength);
    v.field("smoothedSteer", smoothedSteer);
    v.field("targetTag", targetTag);
    v.field("tightRayLength", tightRayLength);
    v.field("wideRayLength", wideRayLength);
    // The mask goes through a signed 64-bit copy, which holds all 32 bits without turning
    // negative. Writing the copy back lets a visitor that changes the value take effect.
    std::int64_t mask = obstacleLayers;
    v.field("obstacleLayers", mask);
    obstacleLayers = static_cast<std::uint32_t>(mask);
    v.field("steerSmoothing", steerSmoothing);
    v.field("stuckTime", stuckTime);
    v.field("reverseTime", reverseTime);
    v.field("bodyHalfWidth", bodyHalfWidth);
    v.field("bodyFrontDistance", bodyFrontDistance);
    v.field("obstacleRayInterval", obstacleRayInterval);
}

void AICarController::start() {
    // Seeding the counter with the instance id spreads the ray casts of several cars over
    // different steps. With an interval of 3, ids 10 and 11 leave remainders 1 and 2, so those
    // cars cast on different steps.
    rayStep_ = static_cast<std::uint32_t>(instanceId());
    car_ = gameObject().getComponent<CarController>();
    if (!car_) Log::error("AICarController on \"" + gameObject().name() + "\" needs a CarController on the same object");
}

void AICarController::onEnable() {
    if (!car_) car_ = gameObject().getComponent<CarController>();
    // Undoes the handbrake that onDisable() pulls.
    if (car_ && !car_->externalController) car_->handbrakeInput = 0;
}

void AICarController::onDisable() {
    // Switched off, the car stops where it is.
    if (car_ && !car_->externalController) {
        car_->gasInput = 0;
        car_->brakeInput = 0;
        car_->steerInput = 0;
        car_->handbrakeInput = 1;
    }
    gasOutput = brakeOutput = steerOutput = 0;
}

// When chasing, the car's own target comes first, then the container's, then the one found by tag.
// fixedUpdate() searches by tag under the same conditions, so the two must change together.
GameObject* AICarController::currentTarget() const {
    if (aiType == AIType::ChaseTarget) {
        if (targetChase) return targetChase.get();
        if (waypointsContainer && waypointsContainer->target) return waypointsContainer->target.get();
        return tagTarget_.get();
    }
    if (!waypointsContainer) return nullptr;
    return waypointsContainer->waypoint(currentWaypoint);
}

// Returns the nearest tagged object within detectorRadius, and lists in targetsInZone each one in
// range. The list is emptied first, so an empty tag leaves no old entries. The car itself and its
// children are passed over.
GameObject* AICarController::findTargetByTag() {
    targetsInZone.clear();
    if (targetTag.empty()) return nullptr;
    const Vector3 me = gameObject().position();
    GameObject* best = nullptr;
    float bestDistance = detectorRadius;
    for (GameObject* g : Worlds::findAllWithTag(targetTag)) {
        if (g == &gameObject() || g->isChildOf(&gameObject())) continue;
        float d = Vector3::distance(me, g->position());
        if (d > detectorRadius) continue;
        targetsInZone.emplace_back(g);
        if (d < bestDistance || !best) {
            best = g;
            bestDistance = d;
        }
    }
    return best;
}

float AICarController::obstacleSteer(CarController& car, bool& blocked) {
    blocked = false;
    GameObject& g = gameObject();
    const Quaternion rot = g.rotation();
    const Vector3 fwd = rot * Vector3::forward();
    // The rays leave from the front corners, so the car's width is accounted for.
    const Vector3 front = g.position() + fwd * bodyFrontDistance + rot * Vector3{0, 0.5f, 0};
    const Vector3 leftCorner = front - rot * Vector3::right() * bodyHalfWidth;
    const Vector3 rightCorner = front + rot * Vector3::right() * bodyHalfWidth;
    Rigidbody* self = car.rigid();
    GameObject* target = currentTarget();
    // Gives the closeness of a hit from 0 to 1: a 15 m ray that hits at 6 m returns 0.6. No hit, a
    // length of zero or less, the chased target and surfaces tilted less than about 45 degrees all
    // return 0.
    auto cast = [&](float yaw, float length) -> float {
        if (length <= 0) return 0;
        Vector3 dir = rot * (Quaternion::angleAxis(yaw, Vector3::up()) * Vector3::forward());
        Vector3 origin = yaw < 0 ? leftCorner : (yaw > 0 ? rightCorner : front);
        auto hit = Physics::raycast(origin, dir, length, obstacleLayers, QueryTriggerInteraction::Ignore, self);
        if (!hit) return 0;
        if (target && (hit->gameObject() == target || hit->gameObject()->isChildOf(target))) return 0;
        if (hit->normal.y > 0.7f) return 0; // the road itself
        return 1.0f - hit->distance / length;
    };
    float wideLeft = cast(-25, static_cast<float>(wideRayLength));
    float wideRight = cast(25, static_cast<float>(wideRayLength));
    float tightLeft = cast(-4, static_cast<float>(tightRayLength));
    float tightRight = cast(4, static_cast<float>(tightRayLength));
    float sideLeft = cast(-90, static_cast<float>(sideRayLength));
    float sideRight = cast(90, static_cast<float>(sideRayLength));
    // Positive steers right, so an obstacle on the left pushes the car right and the other way
    // round. The tight rays weigh most, the side rays least.
    float steer = (wideLeft - wideRight) * 0.5f + (tightLeft - tightRight) + (sideLeft - sideRight) * 0.3f;
    // With the default 15 m tight rays, blocked means a hit nearer than 7.5 m on both. Equal
    // obstacles left and right would cancel out, so a full turn is added; a tie goes left.
    if (tightLeft > 0.5f && tightRight > 0.5f) {
        blocked = true;
        steer += (wideLeft <= wideRight) ? -1.0f : 1.0f; // towards the more open side
    }
    return Mathf::clamp(steer, -1.0f, 1.0f);
}

void AICarController::fixedUpdate() {
    if (!car_) return;
    CarController& car = *car_;
    if (car.externalController || !car.canControl) return;
    const float dt = Time::fixedDeltaTime();
    GameObject& g = gameObject();
    const Vector3 pos = g.position();

    if (aiType == AIType::ChaseTarget && !targetChase && !(waypointsContainer && waypointsContainer->target)) {
        tagSearchTimer_ -= dt;
        // The search is repeated every half second, or at once when the last target is gone.
        if (tagSearchTimer_ <= 0 || !tagTarget_) {
            tagSearchTimer_ = 0.5f;
            tagTarget_ = findTargetByTag();
        }
    }
    if (aiType == AIType::FollowWaypoints && waypointsContainer) {
        int n = waypointsContainer->count();
        if (n > 0) {
            // A list that has become shorter, or a loaded index out of range, starts again from
            // the first waypoint.
            if (currentWaypoint < 0 || currentWaypoint >= n) currentWaypoint = 0;
            GameObject* wp = waypointsContainer->waypoint(currentWaypoint);
            if (wp && Vector3::distance(pos, wp->position()) < static_cast<float>(nextWaypointPassRadius)) {
                ++currentWaypoint;
                ++totalWaypointPassed;
                // Passing the last waypoint wraps to the first and counts a lap. This happens
                // before currentTarget() is asked, so the car already aims at the new waypoint in
                // this step.
                if (currentWaypoint >= n) {
                    currentWaypoint = 0;
                    ++lap;
                }
            }
        }
    }

    GameObject* target = currentTarget();
    float steerRaw = 0, gas = 0, brake = 0;
    if (target) {
        Vector3 aim = target->position();
        if (aiType == AIType::ChaseTarget) {
            // Lead a moving target by the time it takes to close the gap (at most 1.5 s).
            Rigidbody* body = target->getComponentInParent<Rigidbody>();
            if (body && !body->isKinematic()) {
                // The floor of 8 m/s keeps a standing car from dividing by zero. At 72 km/h (20
                // m/s) and a gap of 20 m the lead is 1 s, so a target moving at 15 m/s is aimed at
                // 15 m ahead of itself.
                const float closing = std::max(car.speed / 3.6f, 8.0f);
                const float lead = std::min(Vector3::distance(pos, aim) / closing, 1.5f);
                Vector3 v = body->velocity();
                aim += Vector3{v.x, 0, v.z} * lead;
            }
        }
        Vector3 local = g.rotation().inverse() * (aim - pos);
        float angle = std::atan2(local.x, local.z) * kRad2Deg;
        // The bearing is measured against the car's steering lock: 20 degrees off with a lock of
        // 40 gives half steering.
        steerRaw = Mathf::clamp(angle / std::max(car.steerAngle, 1.0f), -1.0f, 1.0f);
        // Between casts the stored answer still applies, so avoidance does not flicker off on the
        // steps without rays.
        if (obstacleRayInterval <= 1 || rayStep_++ % static_cast<std::uint32_t>(obstacleRayInterval) == 0)
            avoid_ = obstacleSteer(car, blocked_);
        bool blocked = blocked_;
        float avoid = avoid_;
        ignoreWaypointNow = avoid != 0;
        if (ignoreWaypointNow) steerRaw = Mathf::clamp(steerRaw + avoid, -1.0f, 1.0f);
        float wanted = limitSpeed ? maximumSpeed : car.maxspeed;
        float a = std::abs(angle);
        // Sharper turns lower the wanted speed: 120 km/h at 30 degrees, 80 at 60 and 40 at 90.
        if (a > 30) wanted = std::min(wanted, Mathf::lerp(120.0f, 40.0f, (a - 30) / 60.0f));
        if (blocked) wanted = std::min(wanted, 30.0f);
        // For a wanted 80 km/h the gas is full up to 73 and 0.4 at 79. From 80 to 90 the car
        // coasts, which keeps gas and brake from alternating; at 91 it brakes with 0.55.
        if (car.speed < wanted)
            gas = Mathf::clamp01((wanted - car.speed) / 10.0f + 0.3f);
        else if (car.speed > wanted + 10)
            brake = Mathf::clamp01((car.speed - wanted) / 20.0f);
    } else {
        ignoreWaypointNow = false;
    }

    // Stuck, or against a barrier: back off for a while, steering the other way.
    if (reverseTimer_ <= 0) {
        // The timer needs an unbroken run of strong gas below 3 km/h; one step outside that resets
        // it. It stands still while the car is reversing.
        stuckTimer_ = (gas > 0.5f && car.speed < 3.0f) ? stuckTimer_ + dt : 0.0f;
        if (stuckTimer_ > stuckTime || barrierContact || collisionPoint == "Front") {
            reverseTimer_ = reverseTime;
            reverseSteer_ = steerRaw >= 0 ? -1.0f : 1.0f;
            stuckTimer_ = 0;
        }
    }
    if (reverseTimer_ > 0) {
        reverseTimer_ -= dt;
        gas = 0;
        brake = 1; // at a standstill the car engages reverse and the brake pedal drives
        steerRaw = reverseSteer_;
    }

    // At the default rate of 5 and a step of 0.02 s the steering moves 0.1 per step, so going from
    // full left to full right takes 20 steps.
    steerOutput = smoothedSteer ? Mathf::moveTowards(steerOutput, steerRaw, std::max(steerSmoothing, 0.1f) * dt) : steerRaw;
    gasOutput = gas;
    brakeOutput = brake;
    car.gasInput = gas;
    car.brakeInput = brake;
    car.steerInput = steerOutput;
    car.handbrakeInput = 0;
}

} // namespace Tolvane::Platform

TOLVANE_COMPONENT(Tolvane::Platform::AIWaypointsContainer, "AIWaypointsContainer")
TOLVANE_COMPONENT(Tolvane::Platform::AICarController, "AICarController")
