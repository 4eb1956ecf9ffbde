// The AI driver: waypoints, chasing by object and by tag, speed limit, obstacles and
// the contact reports that make it back off.

#include "vehicle_fixture.h"

namespace Tolvane::Testing {
namespace {

// Keeps a plain pointer to the AI of the last car made, so aiCar() has to run before a test
// touches ai.
class AITest : public VehicleTest {
protected:
    GameObject* aiCar(Vector3 pos, Quaternion rot = Quaternion::identity()) {
        GameObject* car = buildCar("Bot", pos);
        car->rotation(rot);
        ai = car->addComponent<AICarController>();
        return car;
    }
    // Lays WP0 to WP3 on a square of side 2 * half that has a corner, not its centre, at the
    // origin. With half = 30 they are (0, 60), (60, 60), (60, 0) and (0, 0) in x and z, so a car
    // near the origin facing +Z has the first one straight ahead.
    AIWaypointsContainer* square(float half) {
        GameObject* g = GameObject::create("Waypoints");
        const Vector3 corners[4] = {{0, 0, half * 2}, {half * 2, 0, half * 2}, {half * 2, 0, 0}, {0, 0, 0}};
        for (int i = 0; i < 4; ++i) {
            GameObject* w = GameObject::create("WP" + std::to_string(i));
            w->setParent(g, false);
            w->localPosition(corners[i]);
        }
        return g->addComponent<AIWaypointsContainer>();
    }
    AICarController* ai = nullptr;
};

TEST_F(AITest, FollowsWaypointsInOrderAndCountsLaps) {
    flatGround();
    auto* wps = square(30);
    GameObject* car = aiCar({0, 0.3f, 5});
    ai->waypointsContainer = wps;
    ai->nextWaypointPassRadius = 8;
    ai->limitSpeed = true;
    ai->maximumSpeed = 50;
    std::vector<int> order;
    // At most 60 s in steps of 0.02 s.
    for (int i = 0; i < 60 * 50 && ai->lap < 2; ++i) {
        steps(1);
        // Records changes only, so neighbours in the list differ and each must be the next index,
        // 3 being followed by 0.
        if (order.empty() || order.back() != ai->currentWaypoint) order.push_back(ai->currentWaypoint);
    }
    EXPECT_GE(ai->lap, 2);
    EXPECT_GE(ai->totalWaypointPassed, 8);
    ASSERT_GE(order.size(), 5u);
    for (std::size_t i = 1; i < order.size(); ++i) EXPECT_EQ(order[i], (order[i - 1] + 1) % 4) << i;
    EXPECT_LT(controller(car).speed, 65.0f) << "it keeps to its speed limit";
}

TEST_F(AITest, ChasesAnObjectThenATaggedOneInItsRadius) {
    flatGround();
    GameObject* car = aiCar({0, 0.3f, 0});
    GameObject* target = GameObject::create("Prey");
    target->position({60, 0, 60});
    ai->aiType = AIType::ChaseTarget;
    ai->targetChase = target;
    // About 85 m at the start, so the car must get within some 25 m.
    float start = Vector3::distance(car->position(), target->position());
    seconds(8);
    EXPECT_LT(Vector3::distance(car->position(), target->position()), start * 0.3f);
    EXPECT_EQ(ai->currentTarget(), target);

    // By tag: the nearest tagged object inside the detector radius.
    ai->targetChase = nullptr;
    GameObject* near = GameObject::create("Near");
    near->tag("Player");
    // Placed from where the car is now, after eight seconds of driving.
    near->position(car->position() + Vector3{-40, 0, 0});
    GameObject* far = GameObject::create("Far");
    far->tag("Player");
    far->position(car->position() + Vector3{0, 0, 300});
    ai->targetTag = "Player";
    ai->detectorRadius = 100;
    steps(2);
    EXPECT_EQ(ai->currentTarget(), near);
    ASSERT_EQ(ai->targetsInZone.size(), 1u) << "the far one is outside the radius";
    EXPECT_EQ(ai->targetsInZone[0].get(), near);
    // Through the waypoint container's target.
    auto* box = GameObject::create("Container")->addComponent<AIWaypointsContainer>();
    box->target = far;
    ai->waypointsContainer = box;
    steps(1);
    // The tag and the near object are still in place, so the container's target takes precedence
    // over them.
    EXPECT_EQ(ai->currentTarget(), far);
}

TEST_F(AITest, BarrierContactOrFrontHitMakesItBackOff) {
    flatGround();
    GameObject* car = aiCar({0, 0.3f, 0});
    GameObject* target = GameObject::create("Prey");
    target->position({0, 0, 200});
    ai->aiType = AIType::ChaseTarget;
    ai->targetChase = target;
    seconds(2);
    EXPECT_GT(controller(car).forwardSpeed, 5.0f);
    ai->barrierContact = true;
    steps(1);
    EXPECT_TRUE(ai->reversing());
    // One step of contact is enough: the backing off must go on by itself with the flag down.
    ai->barrierContact = false;
    seconds(1.4f);
    EXPECT_EQ(controller(car).direction, -1) << "stopped, then backed off";
    EXPECT_LT(controller(car).forwardSpeed, 0.0f);
    // Long enough for the reversing to run out and the car to pick up speed again.
    seconds(4);
    EXPECT_FALSE(ai->reversing());
    EXPECT_GT(controller(car).forwardSpeed, 5.0f) << "and drives on";
    ai->collisionPoint = "Front";
    steps(1);
    EXPECT_TRUE(ai->reversing());
}

TEST_F(AITest, SteersRoundAWallInItsWay) {
    flatGround();
    GameObject* car = aiCar({0, 0.3f, 0});
    GameObject* wall = GameObject::create("Wall");
    // The wall covers x from -3 to 3 and z from 7.5 to 8.5, right across the straight line to the
    // target.
    wall->position({0, 1, 8});
    wall->addComponent<BoxCollider>()->size = {6, 2, 1};
    GameObject* target = GameObject::create("Prey");
    target->position({0, 0, 60});
    ai->aiType = AIType::ChaseTarget;
    ai->targetChase = target;
    bool avoided = false;
    for (int i = 0; i < 20 * 50; ++i) {
        steps(1);
        // Remembered, since the flag can drop again once the way is clear.
        avoided = avoided || ai->ignoreWaypointNow;
        if (car->position().z > 12) break;
    }
    EXPECT_TRUE(avoided) << "the rays saw the wall";
    EXPECT_GT(car->position().z, 12.0f) << "it got past the wall";
}

TEST_F(AITest, SwitchedOffTheCarStops) {
    flatGround();
    GameObject* car = aiCar({0, 0.3f, 0});
    GameObject* target = GameObject::create("Prey");
    target->position({0, 0, 300});
    ai->aiType = AIType::ChaseTarget;
    ai->targetChase = target;
    seconds(3);
    ASSERT_GT(controller(car).speed, 20.0f);
    // Switching off pulls the handbrake at once; the next check runs before any step.
    ai->enabled(false);
    EXPECT_FLOAT_EQ(controller(car).handbrakeInput, 1.0f);
    seconds(6);
    EXPECT_LT(controller(car).speed, 1.0f);
    // The external controller of a remote copy keeps the AI out.
    ai->enabled(true);
    controller(car).externalController = true;
    controller(car).gasInput = 0;
    controller(car).handbrakeInput = 1;
    seconds(1);
    // The chase target is still set, so an AI in charge would be expected to write its own gas
    // value over this zero.
    EXPECT_EQ(controller(car).gasInput, 0.0f);
}

} // namespace
} // namespace Tolvane::Testing
