#pragma once
// The physics of the game world (on Bullet): queries, gravity, the layer collision
// matrix and the step settings. Bodies and colliders are components (Rigidbody.h,
// Collider.h, WheelCollider.h, CharacterController.h); they join the one physics
// world of the loaded worlds when they are enabled and leave it when disabled.
//
// Stepping: the engine calls the physics world after every fixedUpdate pass (0.02 s
// of game time; none at time scale 0). Each step runs `subSteps()` equal sub-steps:
// sub-step listeners (vehicle drivetrains), wheel colliders, then Bullet. Contacts
// and triggers are reported once per step, after the last sub-step.
//
// Axes: Y is up, Z forward, X right; our vectors and quaternions go to Bullet
// component by component (both use the same quaternion product and cross product).

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "platform/base/Math.h"

namespace Tolvane::Platform {

class Collider;
class EngineSystem;
class Rigidbody;
class GameObject;

enum class QueryTriggerInteraction { Ignore = 0, Collide = 1 };

// How addForce / addTorque act (seconds are the physics step's).
enum class ForceMode {
    Force = 0,         // newtons, spread over the step
    Acceleration = 1,  // m/s², spread over the step, mass ignored
    Impulse = 2,       // N·s, at once
    VelocityChange = 3 // m/s, at once, mass ignored
};

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Collider* collider = nullptr;
    int triangleIndex = -1; // mesh and height field hits
    Rigidbody* rigidbody() const;
    GameObject* gameObject() const;
};

// Sub-step callbacks: called before the wheels and Bullet in every sub-step, in the
// order of registration. Forces added to rigid bodies inside the call act for that
// sub-step only.
class PhysicsSubstepListener {
public:
    virtual ~PhysicsSubstepListener() = default;
    virtual void physicsSubstep(float h, int index, int count) = 0;
};

class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Every layer but "Ignore Raycast" (2).
    static constexpr std::uint32_t kDefaultRaycastLayers = ~(1u << 2);

    static Vector3 gravity();
    static void gravity(Vector3 g);
    // The system that steps the physics world in the frame's physics steps.
    static EngineSystem& system();

    // The nearest hit along the ray. `ignore` leaves out every collider of that body.
    static std::optional<RaycastHit> raycast(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                                             std::uint32_t layerMask = kDefaultRaycastLayers,
                                             QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore,
                                             const Rigidbody* ignore = nullptr);
    // Every hit along the ray, nearest first.
    static std::vector<RaycastHit> raycastAll(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                                              std::uint32_t layerMask = kDefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    // A sphere swept along the ray; the nearest hit.
    static std::optional<RaycastHit> sphereCast(Vector3 origin, float radius, Vector3 direction,
                                                float maxDistance = kInfinity,
                                                std::uint32_t layerMask = kDefaultRaycastLayers,
                                                QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore,
                                                const Rigidbody* ignore = nullptr);
    // Colliders touching or inside the sphere, in the order they joined the world.
    static std::vector<Collider*> overlapSphere(Vector3 center, float radius,
                                                std::uint32_t layerMask = kDefaultRaycastLayers,
                                                QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);

    // The layer collision matrix (process-wide; all pairs collide at first).
    static void ignoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool getIgnoreLayerCollision(int layerA, int layerB);
    // The layers that collide with `layer`.
    static std::uint32_t collisionMask(int layer);

    // The ground layers (a mask, none at first): triggers that ride on a body (a car's
    // contact zones) never meet static colliders on these layers. The game puts its
    // drivable ground there.
    static std::uint32_t groundLayers();
    static void groundLayers(std::uint32_t mask);

    // Sub-steps per physics step (1..16, default 4); a change applies from the next step.
    static int subSteps();
    static void subSteps(int count);

    static void addSubstepListener(PhysicsSubstepListener* listener);
    static void removeSubstepListener(PhysicsSubstepListener* listener);

    // Diagnostics: whether a physics world exists and what it holds.
    static bool hasWorld();
    static int bodyCount();
    static int colliderCount();
    // Collision objects Bullet keeps awake (updates every sub-step): moving bodies and
    // their triggers; static colliders sleep.
    static int awakeObjectCount();
    // Physics steps run by the current physics world.
    static long long stepCount();
};

} // namespace Tolvane::Platform
