/*
 * Builds the test ground and reads colliders and scripts into plain structs, so that tests can
 * check them without the physics or vehicle script headers; a null object gives the default
 * struct.
 */
#include "content_fixture.h"
#include "platform/physics/Collider.h"
#include "vehicles/ArenaPlayerScript.h"
#include "vehicles/VehicleScript.h"

namespace Tolvane::Testing {

GameObject* ContentTest::flatGround() {
    GameObject* g = GameObject::create("Ground");
    // The box is 1 high and centred at -0.5, which puts its top at y = 0.
    g->position({0, -0.5f, 0});
    g->addComponent<BoxCollider>()->size = {4000, 1, 4000};
    return g;
}

BoxInfo boxColliderOf(const GameObject* o) {
    BoxInfo info;
    if (!o) return info;
    if (auto* b = o->getComponent<BoxCollider>()) {
        info.exists = true;
        info.trigger = b->isTrigger;
        info.size = b->size;
    }
    return info;
}

CarScripts carScriptsOf(const GameObject* car) {
    CarScripts s;
    if (!car) return s;
    s.vehicleScript = car->getComponent<VehicleScript>() != nullptr;
    if (auto* a = car->getComponent<ArenaPlayerScript>()) {
        s.arenaPlayerScript = true;
        s.particlePos = a->particlePos.get();
    }
    return s;
}

} // namespace Tolvane::Testing
