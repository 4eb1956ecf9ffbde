/*
 * Turns physics contacts into game effects on cars, pickups and AI drivers. A contact is first
 * traced to the whole object it belongs to, then filtered by tag or layer, and its result is
 * written outward: pursuit health to PolicePursuitManager, money to PlayerModel, barrier state to
 * the AI controller. The scripts themselves keep little more than a touch count or a taken flag,
 * which stops one car with several colliders from triggering an effect twice. The barrier sensors
 * share fields of one AI controller, so their stay callbacks restore what another sensor's exit
 * has cleared.
 */
#include "vehicles/DamageCollisionScript.h"

#include "core/GameManager.h"
#include "modes/pursuit/PolicePursuitManager.h"
#include "modes/pursuit/PursuitLevelInfoScript.h"
#include "modes/pursuit/RealTimePursuitLevelsManager.h"
#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/AICarController.h"
#include "platform/vehicle/CarController.h"
#include "profile/PlayerModel.h"
#include "services/SoundEffects.h"
#include "session/GameScript.h"
#include "session/ui/GameUIController.h"
#include "vehicles/VehicleScript.h"

namespace Tolvane {

using Platform::GameObject;

namespace {
// The object a collider belongs to as a whole: its rigid body's, else its own.
GameObject* owner(Platform::Collider& c) {
    // The body's object carries the tag and layer that the callers test, while a collider may sit
    // on a child part. The parent search covers a collider with no attached body.
    if (Platform::Rigidbody* body = c.attachedRigidbody()) return &body->gameObject();
    if (auto* body = c.gameObject().getComponentInParent<Platform::Rigidbody>()) return &body->gameObject();
    return &c.gameObject();
}
bool inPursuit() { return GameManager::instance().gameType == Enums::GameType::Pursuit; }
constexpr const char* kBarrierTag = "barrier";
} // namespace

// A missing entry starts at 0, so the first pair makes it 1 and returns true; a second pair makes
// it 2 and returns false.
bool TouchCounter::enter(const GameObject* o) { return ++pairs_[o->instanceId()] == 1; }

bool TouchCounter::exit(const GameObject* o) {
    auto it = pairs_.find(o->instanceId());
    // An exit without a recorded enter changes nothing, so callers may pass objects they never
    // counted.
    if (it == pairs_.end()) return false;
    if (--it->second > 0) return false;
    // Erasing at zero lets the next contact count as a first one again. Two enters followed by two
    // exits return true, false, false, true.
    pairs_.erase(it);
    return true;
}

// ---------------------------------------------------------------- police damage

int DamageCollisionScript::damageFor(float s, int previous) {
    // Tested from the top down, so 85 gives 15. Below 10 the last damage is repeated: a contact at
    // 50 and then one at 5 cost 10 each, while a very first contact at 5 costs 0 because damage
    // starts at 0.
    if (s >= 100) return 20;
    if (s >= 80) return 15;
    if (s >= 30) return 10;
    if (s >= 10) return 5;
    return previous;
}

void DamageCollisionScript::awake() {
    // Outside a pursuit only this component goes; the car stays.
    if (!inPursuit()) Component::destroy(this);
}

void DamageCollisionScript::onCollisionEnter(const Platform::Collision& c) {
    if (!c.gameObject || !c.gameObject->compareTag("Police")) return;
    if (!touching_.enter(c.gameObject)) return; // another collider of a car already touching
    auto* police = c.gameObject->getComponent<Platform::CarController>();
    // A police object without a car controller counts as speed 0 and so repeats the previous
    // damage.
    damage = damageFor(police ? police->speed : 0.0f, damage);
    PolicePursuitManager::Instance().carHealth -= static_cast<float>(damage);
    if (GameScript* session = GameManager::instance().gameScript.get())
        if (auto* panel = session->pursuitLevelInfoScript.get()) panel->updateHealthBar();
}

void DamageCollisionScript::onCollisionExit(const Platform::Collision& c) {
    // No tag test is needed, because the counter ignores objects that onCollisionEnter() did not
    // record.
    if (c.gameObject) touching_.exit(c.gameObject);
}

// ---------------------------------------------------------------- repair pickup

void HealthItemScript::visitFields(Platform::FieldVisitor& v) {
    v.field("getRepairSound", getRepairSound);
    v.field("key", key);
    v.field("healthRate", healthRate);
    v.field("speed", speed);
}

void HealthItemScript::update() {
    // Scaling by the frame time keeps the turning rate the same at any frame rate.
    if (key) key->rotate(Platform::Vector3{0, speed * Platform::Time::deltaTime(), 0}, true);
}

void HealthItemScript::onTriggerEnter(Platform::Collider& other) {
    // Further colliders of the same car may enter before the pickup is gone; the flag keeps them
    // from repairing again.
    if (taken_ || !owner(other)->compareTag("Player")) return;
    const float health = PolicePursuitManager::Instance().carHealth;
    // A car at full health leaves the pickup in place for later.
    if (health == 100.0f) return;
    float repair = static_cast<float>(healthRate);
    // The repair is cut so that health ends at 100: with health 92 and a rate of 15 the sum would
    // be 107, so 8 is repaired.
    if (health + repair > 100.0f) repair = 100.0f - health;
    taken_ = true;
    RealTimePursuitLevelsManager::repairCar(repair);
    Platform::Log::info("HealthItemScript: repaired " + std::to_string(static_cast<int>(repair)));
    SoundEffects::playSound(getRepairSound.get());
    // Taking one pickup also removes the first child of each other place under the holder. This
    // pickup is skipped here because it destroys itself at the end.
    if (GameObject* holder = Platform::Worlds::findWithTag("RepairHolder")) {
        for (GameObject* place : holder->children()) {
            if (place->childCount() == 0) continue;
            GameObject* item = place->child(0);
            if (item && item != &gameObject()) GameObject::destroy(item);
        }
    }
    if (auto* levels = RealTimePursuitLevelsManager::Instance()) levels->canInitHealthItem = true;
    GameObject::destroy(&gameObject());
}

// ---------------------------------------------------------------- coins

void CoinScript::visitFields(Platform::FieldVisitor& v) { v.field("price", price); }

void CoinScript::awake() {
    // In a pursuit the coin's parent is destroyed and takes the coin with it; a coin without a
    // parent stays.
    if (inPursuit() && gameObject().parent()) GameObject::destroy(gameObject().parent());
}

void CoinScript::onTriggerEnter(Platform::Collider& other) {
    GameObject* o = owner(other);
    const int carLayer = Platform::Layers::nameToLayer("Car");
    // The layer is tested on the whole object and on the touched collider, since a part may be on
    // another layer than its body.
    if (taken_ || !(o->compareTag("Player") || o->layer() == carLayer || other.gameObject().layer() == carLayer)) return;
    taken_ = true;
    if (SoundEffects::instance) SoundEffects::playSound(SoundEffects::instance->coinCollected.get());
    PlayerModel::instance().earnCurrency(price, Enums::Currency::Money);
    if (auto* ui = UI::GameUI::GameUIController::instance()) ui->showMoney();
    GameObject::destroy(&gameObject());
}

// ---------------------------------------------------------------- reposition

void RePositionScript::onTriggerEnter(Platform::Collider& other) {
    GameObject* touched = owner(other);
    if (!touched->compareTag("Player")) return;
    Platform::CarController* cc = GameManager::instance().carController.get();
    // The car known to the game manager comes first; the touched object stands in only when none
    // is set.
    GameObject& car = cc ? cc->gameObject() : *touched;
    if (auto* script = car.getComponent<VehicleScript>()) {
        script->goToNearChechkpoint();
        return;
    }
    // A pursuit car has no VehicleScript and the run removed the repair point: the
    // run's own places take the car back.
    auto* levels = inPursuit() ? RealTimePursuitLevelsManager::Instance() : nullptr;
    if (!levels) return;
    // A car held still is being put back already (a second catcher saw the same fall) or the run is over.
    if (auto* rb = car.getComponent<Platform::Rigidbody>(); rb && rb->isKinematic()) return;
    // The list is held in a local so that a pointer to one of its points stays valid until the
    // position is copied.
    const std::vector<Platform::Vector3> points = levels->repositionPoints();
    const Platform::Vector3* nearest = VehicleScript::nearestPoint(points, car.position());
    if (!nearest) {
        Platform::Log::warning("RePositionScript: the pursuit world has no repair point or repair places; the car stays where it is");
        return;
    }
    // On the road below the place (the hills decide the height).
    Platform::Vector3 at = *nearest;
    // The ray starts 30 above the place and runs 60 down, so a place at height 12 is searched from
    // 42 to -18. Without a hit the place keeps its own height. Triggers are ignored, so a trigger
    // zone is not taken for road.
    if (auto hit = Platform::Physics::raycast(at + Platform::Vector3{0, kGroundProbe, 0}, Platform::Vector3{0, -1, 0},
                                              2 * kGroundProbe, Platform::Physics::groundLayers(),
                                              Platform::QueryTriggerInteraction::Ignore))
        at.y = hit->point.y;
    VehicleScript::putBack(*this, car, at, true);
    Platform::Log::info("RePositionScript: the player's car is put back on the road");
}

// ---------------------------------------------------------------- barrier detectors

void CollisionPointsDetection::visitFields(Platform::FieldVisitor& v) { v.field("aICarController", aICarController); }

void CollisionPointsDetection::start() {
    // Builds one bit per layer: barriers on layers 3 and 8 give 8 + 256 = 264. With no barrier in
    // the world the mask stays 0.
    std::uint32_t layers = 0;
    for (GameObject* barrier : Platform::Worlds::findAllWithTag(kBarrierTag))
        for (auto* c : barrier->getComponentsInChildren<Platform::Collider>()) layers |= 1u << c->gameObject().layer();
    for (auto* zone : gameObject().getComponents<Platform::Collider>())
        if (zone->isTrigger) zone->triggerLayers = layers;
}

void CollisionPointsDetection::onTriggerStay(Platform::Collider& other) {
    // Written on each stay, not just on entry, because the zones of a car share this field. If
    // "Front" is left while "Middle" is still blocked, the exit clears the name and the next stay
    // of "Middle" sets it again.
    if (aICarController && owner(other)->compareTag(kBarrierTag)) aICarController->collisionPoint = gameObject().name();
}

void CollisionPointsDetection::onTriggerExit(Platform::Collider& other) {
    if (aICarController && owner(other)->compareTag(kBarrierTag)) aICarController->collisionPoint.clear();
}

void BarriersDetection::fit(Platform::GameObject& car, Platform::AICarController& ai) {
    // Zones the car lacks are skipped, and one that already has a detector keeps it along with its
    // driver link, so a repeated call adds nothing.
    for (const char* zone : {"Front", "Middle", "Back"})
        if (Platform::GameObject* z = car.findChild(zone); z && !z->getComponent<CollisionPointsDetection>())
            z->addComponent<CollisionPointsDetection>()->aICarController = &ai;
    if (!car.getComponent<BarriersDetection>()) car.addComponent<BarriersDetection>()->aiController = &ai;
}

void BarriersDetection::start() {
    // Looks for the driver on the car itself only when fit() or a caller has not linked one.
    if (!aiController) aiController = gameObject().getComponent<Platform::AICarController>();
}

void BarriersDetection::onCollisionEnter(const Platform::Collision& c) {
    if (c.gameObject && c.gameObject->compareTag(kBarrierTag)) {
        // Pairs are counted even without a driver, so the exit count stays right if one is linked
        // later.
        barriers_.enter(c.gameObject);
        if (aiController) aiController->barrierContact = true;
    }
}

void BarriersDetection::onCollisionStay(const Platform::Collision& c) {
    // Leaving one barrier clears the flag although another may still touch; the stay of that other
    // barrier raises it again.
    if (aiController && c.gameObject && c.gameObject->compareTag(kBarrierTag)) aiController->barrierContact = true;
}

void BarriersDetection::onCollisionExit(const Platform::Collision& c) {
    // The count is lowered before the driver is tested, so it stays correct when there is none.
    // Only the last pair of a barrier clears the flag.
    if (c.gameObject && c.gameObject->compareTag(kBarrierTag) && barriers_.exit(c.gameObject) && aiController)
        aiController->barrierContact = false;
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::DamageCollisionScript, "DamageCollisionScript")
TOLVANE_COMPONENT(Tolvane::HealthItemScript, "HealthItemScript")
TOLVANE_COMPONENT(Tolvane::CoinScript, "CoinScript")
TOLVANE_COMPONENT(Tolvane::RePositionScript, "RePositionScript")
TOLVANE_COMPONENT(Tolvane::CollisionPointsDetection, "CollisionPointsDetection")
TOLVANE_COMPONENT(Tolvane::BarriersDetection, "BarriersDetection")
