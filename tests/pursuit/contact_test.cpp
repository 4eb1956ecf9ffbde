// Police contacts on the physics: a police car touching with two colliders at once
// costs the damage of one contact; a coin is collected by any car on the "Car" layer.

#include <gtest/gtest.h>

#include "core/GameManager.h"
#include "modes/pursuit/PolicePursuitManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Layers.h"
#include "platform/engine/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/AICarController.h"
#include "platform/vehicle/CarController.h"
#include "profile/PlayerModel.h"
#include "pursuit_fixture.h"
#include "vehicles/DamageCollisionScript.h"

namespace Tolvane::Testing {
namespace {

using namespace Tolvane::Platform;

GameObject* body(const char* name, Vector3 at) {
    GameObject* o = GameObject::create(name);
    o->setActive(false);
    o->position(at);
    o->addComponent<Rigidbody>()->mass = 1500;
    return o;
}

GameObject* box(GameObject* parent, const char* name, Vector3 local, Vector3 size) {
    GameObject* b = GameObject::create(name);
    b->setParent(parent, false);
    b->localPosition(local);
    b->addComponent<BoxCollider>()->size = size;
    return b;
}

TEST_F(PursuitTest, APoliceCarTouchingWithTwoCollidersCostsOneContact) {
    GameManager::instance().gameType = Enums::GameType::Pursuit;
    Physics::gravity({0, 0, 0});
    PolicePursuitManager::Instance().carHealth = 100;
    GameObject* player = body("Player", {0, 0, 0});
    player->tag("Player");
    box(player, "Body", {0, 0, 0}, {2, 1, 4});
    auto* damage = player->addComponent<DamageCollisionScript>();
    player->setActive(true);

    GameObject* police = body("Police", {-6, 0, 0});
    police->tag("Police");
    // Two boxes side by side along the side that strikes the player's car.
    box(police, "Front", {0, 0, 1}, {2, 1, 2});
    box(police, "Back", {0, 0, -1}, {2, 1, 2});
    auto* controller = police->addComponent<CarController>();
    police->setActive(true);
    police->getComponent<Rigidbody>()->velocity({15, 0, 0}); // 54 km/h
    for (int i = 0; i < 40; ++i) {
        engine->frame(0.02f);
        if (damage->damage != 0) break;
    }
    ASSERT_EQ(damage->damage, 10) << "a contact at " << controller->speed << " km/h";
    frames(30, 0.02f);
    EXPECT_FLOAT_EQ(PolicePursuitManager::Instance().carHealth, 90.0f) << "one touching car, one damage";
}

TEST_F(PursuitTest, ACoinPaysWhicheverCarOnTheCarLayerTouchesIt) {
    GameManager::instance().gameType = Enums::GameType::Local;
    ASSERT_TRUE(Worlds::loadBuildList()); // the layer names
    GameObject* group = GameObject::create("Coins");
    GameObject* coin = GameObject::create("Coin");
    coin->setParent(group, false);
    auto* collider = coin->addComponent<SphereCollider>();
    collider->isTrigger = true;
    auto* script = coin->addComponent<CoinScript>();
    GameObject* robot = body("Robot", {20, 0, 0});
    robot->layer(Layers::nameToLayer("Car"));
    Collider* robotBox = box(robot, "Body", {0, 0, 0}, {2, 1, 4})->getComponent<Collider>();
    robot->setActive(true);
    const int money = PlayerModel::instance().money();
    script->onTriggerEnter(*robotBox);
    script->onTriggerEnter(*robotBox); // a second collider pair of the same touch
    EXPECT_EQ(PlayerModel::instance().money(), money + 200);
    Ref<GameObject> coinRef = coin, groupRef = group; // the coin's memory goes with the frame
    frames(1);
    EXPECT_EQ(coinRef.get(), nullptr) << "the picked coin is gone";
    EXPECT_NE(groupRef.get(), nullptr) << "its group stays";
}

} // namespace
} // namespace Tolvane::Testing

namespace Tolvane::Testing {
namespace {

// A police car's contact zone tells its driver about a barrier inside it, and about
// nothing else: the crowd of cars around it does not reach it.
TEST_F(PursuitTest, AContactZoneNamesTheBarrierInsideItAndIgnoresOtherCars) {
    ASSERT_TRUE(Worlds::loadBuildList()); // the layer names
    const int carLayer = Layers::nameToLayer("Car");
    ASSERT_GE(carLayer, 0);
    Physics::gravity({0, 0, 0});
    GameObject* barrier = GameObject::create("Barrier");
    barrier->tag("barrier");
    barrier->position({0, 0, 30});
    barrier->addComponent<BoxCollider>()->size = {1, 1, 1};

    GameObject* police = body("Police", {0, 0, 0});
    police->layer(carLayer);
    box(police, "Body", {0, 0, 0}, {2, 1, 4})->layer(carLayer);
    GameObject* front = box(police, "Front", {0, 0, 2.8f}, {2, 1, 1.5f});
    front->layer(carLayer);
    front->getComponent<BoxCollider>()->isTrigger = true;
    auto* ai = police->addComponent<AICarController>();
    ai->enabled(false);
    auto* detector = front->addComponent<CollisionPointsDetection>();
    detector->aICarController = ai;
    police->setActive(true);
    police->getComponent<Rigidbody>()->isKinematic(true);

    // Another car's body inside the zone: no barrier.
    GameObject* other = body("Other", {0, 0, 2.8f});
    other->layer(carLayer);
    box(other, "Body", {0, 0, 0}, {1, 1, 1})->layer(carLayer);
    other->setActive(true);
    other->getComponent<Rigidbody>()->isKinematic(true);
    frames(5, 0.02f);
    EXPECT_EQ(ai->collisionPoint, "");
    EXPECT_EQ(front->getComponent<BoxCollider>()->triggerLayers, 1u << barrier->layer())
        << "the zone meets only the layers of the world's barriers";

    // The barrier moved into the zone, then out again.
    barrier->position({0, 0, 3});
    frames(3, 0.02f);
    EXPECT_EQ(ai->collisionPoint, "Front");
    barrier->position({0, 0, 30});
    frames(3, 0.02f);
    EXPECT_EQ(ai->collisionPoint, "");
}

} // namespace
} // namespace Tolvane::Testing
