/*
 * Keeps the process-wide physics settings and passes queries, listeners and counters on to the one
 * detail::PhysicsWorld. The settings outlive any Bullet world: gravity is read when a world is
 * created, the sub-step count at the start of a step, and the layer masks when Bullet asks the
 * pair filter. A setter therefore stores its value first and then tells the world, which reads it
 * back through the getters. Queries return an empty result while no world exists; otherwise they
 * pack the mask and trigger choice into a RayFilter.
 */
#include "platform/physics/Physics.h"

#include <array>

#include "platform/base/Log.h"
#include "platform/engine/Layers.h"
#include "platform/physics/PhysicsWorld.h"

namespace Tolvane::Platform {

namespace {
// Bit n of masks[i] says that layers i and n collide. The table must stay symmetric, because the
// pair filter looks up one direction.
struct Settings {
    Vector3 gravity{0, -9.81f, 0};
    std::array<std::uint32_t, Layers::kCount> masks;
    int subSteps = 4;
    std::uint32_t groundLayers = 0;
    // The array has no default of its own, and a zero mask would mean a layer that collides with
    // nothing.
    Settings() { masks.fill(0xFFFFFFFFu); }
};
Settings& settings() {
    static Settings s;
    return s;
}
// Guards both the array index and the shifts by the layer number, which are undefined for 32 and
// above.
bool validLayer(int l) { return l >= 0 && l < Layers::kCount; }
} // namespace

Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

// A collider under a body reports the body's object, so a hit on a child part leads to the root
// that moves.
GameObject* RaycastHit::gameObject() const {
    if (!collider) return nullptr;
    if (Rigidbody* rb = collider->attachedRigidbody()) return &rb->gameObject();
    return &collider->gameObject();
}

Vector3 Physics::gravity() { return settings().gravity; }

// Stored before the call, since gravityChanged reads the value back through gravity().
void Physics::gravity(Vector3 g) {
    settings().gravity = g;
    detail::PhysicsWorld::get().gravityChanged();
}

namespace {
detail::PhysicsWorld::RayFilter queryFilter(std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    detail::PhysicsWorld::RayFilter f;
    f.mask = layerMask;
    f.hitTriggers = triggers == QueryTriggerInteraction::Collide;
    return f;
}
} // namespace

std::optional<RaycastHit> Physics::raycast(Vector3 origin, Vector3 direction, float maxDistance,
                                           std::uint32_t layerMask, QueryTriggerInteraction triggers,
                                           const Rigidbody* ignore) {
    auto& w = detail::PhysicsWorld::get();
    if (!w.exists()) return std::nullopt;
    auto f = queryFilter(layerMask, triggers);
    // A body outside the world has no record; nothing is left out then.
    f.ignore = ignore && ignore->inWorld() ? ignore->rec_ : nullptr;
    return w.raycast(origin, direction, maxDistance, f);
}

std::vector<RaycastHit> Physics::raycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                            std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    auto& w = detail::PhysicsWorld::get();
    if (!w.exists()) return {};
    auto f = queryFilter(layerMask, triggers);
    return w.raycastAll(origin, direction, maxDistance, f);
}

std::optional<RaycastHit> Physics::sphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                                              std::uint32_t layerMask, QueryTriggerInteraction triggers,
                                              const Rigidbody* ignore) {
    auto& w = detail::PhysicsWorld::get();
    if (!w.exists()) return std::nullopt;
    auto f = queryFilter(layerMask, triggers);
    f.ignore = ignore && ignore->inWorld() ? ignore->rec_ : nullptr;
    return w.sphereCast(origin, radius, direction, maxDistance, f);
}

std::vector<Collider*> Physics::overlapSphere(Vector3 center, float radius, std::uint32_t layerMask,
                                              QueryTriggerInteraction triggers) {
    auto& w = detail::PhysicsWorld::get();
    if (!w.exists()) return {};
    auto f = queryFilter(layerMask, triggers);
    return w.overlapSphere(center, radius, f);
}

// Both directions change together: ignoring 3 and 5 clears bit 5 of masks[3] and bit 3 of
// masks[5]. Out-of-range layers change nothing.
void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
    if (!validLayer(a) || !validLayer(b)) {
        Log::warning("Physics.ignoreLayerCollision: layer out of range 0..31 (" + std::to_string(a) + ", " +
                     std::to_string(b) + ")");
        return;
    }
    auto& m = settings().masks;
    if (ignore) {
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    } else {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    }
    detail::PhysicsWorld::get().refreshFilters();
}

// An invalid layer reads as "not ignored" here, while collisionMask gives it an empty mask.
bool Physics::getIgnoreLayerCollision(int a, int b) {
    if (!validLayer(a) || !validLayer(b)) return false;
    return (settings().masks[a] & (1u << b)) == 0;
}

std::uint32_t Physics::collisionMask(int layer) { return validLayer(layer) ? settings().masks[layer] : 0u; }

std::uint32_t Physics::groundLayers() { return settings().groundLayers; }

void Physics::groundLayers(std::uint32_t mask) {
    // An unchanged mask returns early, because a filter refresh re-adds the objects of the world.
    if (mask == settings().groundLayers) return;
    settings().groundLayers = mask;
    detail::PhysicsWorld::get().refreshFilters();
}

int Physics::subSteps() { return settings().subSteps; }

// A bad count is refused, not clamped. physicsStep divides by this value, so it must stay at least
// 1.
void Physics::subSteps(int count) {
    if (count < 1 || count > 16) {
        Log::warning("Physics.subSteps: " + std::to_string(count) + " is outside 1..16; kept " +
                     std::to_string(settings().subSteps));
        return;
    }
    settings().subSteps = count;
}

void Physics::addSubstepListener(PhysicsSubstepListener* l) { detail::PhysicsWorld::get().addListener(l); }
void Physics::removeSubstepListener(PhysicsSubstepListener* l) { detail::PhysicsWorld::get().removeListener(l); }

bool Physics::hasWorld() { return detail::PhysicsWorld::get().exists(); }
int Physics::bodyCount() { return detail::PhysicsWorld::get().bodyCount(); }
int Physics::colliderCount() { return detail::PhysicsWorld::get().colliderCount(); }
int Physics::awakeObjectCount() { return detail::PhysicsWorld::get().awakeObjectCount(); }
long long Physics::stepCount() { return detail::PhysicsWorld::get().stepCount(); }

EngineSystem& Physics::system() { return detail::PhysicsWorld::get(); }

} // namespace Tolvane::Platform
