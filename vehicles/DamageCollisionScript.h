#pragma once
// Contact scripts of cars and pickups: police contact damage in a pursuit, the repair
// pickup, money coins, the reposition trigger and the barrier detectors that tell
// the AI driver where it is blocked. Contacts come per pair of colliders and a car
// has several: each reacts once per touching object.

#include <cstdint>
#include <unordered_map>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

namespace Tolvane::Platform {
class AICarController;
class Collider;
}

namespace Tolvane {

// Counts the collider pairs touching per object: true on the first of an object.
class TouchCounter {
public:
    bool enter(const Platform::GameObject* o);
    // True when the last pair of that object left.
    bool exit(const Platform::GameObject* o);
    bool touching(const Platform::GameObject* o) const { return pairs_.count(o->instanceId()) > 0; }

private:
    std::unordered_map<std::uint64_t, int> pairs_;
};

// On the player's car in a pursuit: a police contact costs health by the police
// car's speed.
class DamageCollisionScript : public Platform::Component {
public:
    int damage = 0;
    // The damage of a police contact at that speed (km/h); below 10 the previous one.
    static int damageFor(float policeSpeed, int previous);

    void awake() override;
    void onCollisionEnter(const Platform::Collision& collision) override;
    void onCollisionExit(const Platform::Collision& collision) override;

private:
    TouchCounter touching_;
};

// A repair pickup: turns, and heals the player's car by up to healthRate.
class HealthItemScript : public Platform::Component {
public:
    Platform::Ref<Platform::AudioClip> getRepairSound;
    Platform::Ref<Platform::GameObject> key;
    int healthRate = 15;
    float speed = 100;

    void update() override;
    void onTriggerEnter(Platform::Collider& other) override;
    void visitFields(Platform::FieldVisitor& v) override;

private:
    bool taken_ = false;
};

// A money coin.
class CoinScript : public Platform::Component {
public:
    int price = 200;
    void awake() override;
    void onTriggerEnter(Platform::Collider& other) override;
    void visitFields(Platform::FieldVisitor& v) override;

private:
    bool taken_ = false;
};

// A world trigger that puts the player's car back on the nearest repair point; in a
// pursuit, on the nearest of the run's places (the removed repair point's and the
// free repair places), level and at rest.
class RePositionScript : public Platform::Component {
public:
    // How far above and below a place the road under it is looked for.
    static constexpr float kGroundProbe = 30;
    void onTriggerEnter(Platform::Collider& other) override;
};

// A contact zone of an AI car ("Front", "Middle", "Back"): a barrier inside it sets
// the driver's collision point to the zone's name. The zone's trigger meets only the
// layers the world's barriers are on when it starts, so that the crowd of cars around
// it costs no pairs.
class CollisionPointsDetection : public Platform::Component {
public:
    Platform::Ref<Platform::AICarController> aICarController;
    void start() override;
    void onTriggerStay(Platform::Collider& other) override;
    void onTriggerExit(Platform::Collider& other) override;
    void visitFields(Platform::FieldVisitor& v) override;
};

// On an AI car: a contact with a barrier sets the driver's barrier-contact flag.
class BarriersDetection : public Platform::Component {
public:
    Platform::Ref<Platform::AICarController> aiController;
    // Gives a police car its barrier sensors for its AI driver: the zones "Front",
    // "Middle" and "Back" and this script on the car (each once).
    static void fit(Platform::GameObject& car, Platform::AICarController& ai);
    void start() override;
    void onCollisionEnter(const Platform::Collision& collision) override;
    void onCollisionStay(const Platform::Collision& collision) override;
    void onCollisionExit(const Platform::Collision& collision) override;

private:
    TouchCounter barriers_;
};

} // namespace Tolvane
