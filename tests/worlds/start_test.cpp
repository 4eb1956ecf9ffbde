// Every world's start positions stand on its colliders: a car dropped there comes to
// rest on the ground, and in the free-driving worlds that ground ends a flight.

#include <cmath>
#include <cstdio>

#include "content/worlds/WorldLayers.h"
#include "garage/Garage.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/CarController.h"
#include "worlds/worlds_fixture.h"

namespace Tolvane::Testing {

namespace {

bool freeDriving(const std::string& world) {
    for (const char* w : {"UrgburgCity", "TheLightHighland", "DosserdWest", "RuzozUvar"})
        if (world == w) return true;
    return false;
}

} // namespace

TEST_F(WorldsTest, ACarDroppedOnEveryStartPositionComesToRestOnTheGround) {
    int starts = 0;
    const std::vector<std::string> worlds = Worlds::buildList();
    for (const std::string& name : worlds) {
        World* w = load(name);
        if (!w) {
            std::printf("%s moved on to %s\n", name.c_str(), Worlds::active() ? Worlds::active()->name().c_str() : "none");
            continue;
        }
        // The garage's start position is its walking character's; it steps aside for the car.
        if (GarageController* garage = GarageController::instance()) garage->setCharater(false);
        for (GameObject* start : Worlds::findAllWithTag("StartPosition")) {
            if (start->world() != w) continue;
            SCOPED_TRACE(name + " " + start->name());
            ++starts;
            const Template* car = Resources::load<Template>("Vehicles/BMW3");
            ASSERT_NE(car, nullptr);
            Vector3 at = start->position();
            GameObject* c = car->instantiate(at, start->rotation());
            ASSERT_NE(c, nullptr);
            c->getComponent<CarController>()->canControl = false;
            steps(150);
            auto* rb = c->getComponent<Rigidbody>();
            EXPECT_LT(rb->velocity().magnitude(), 0.2f) << "at rest";
            EXPECT_GT(c->position().y, at.y - 2.0f) << "did not fall through";
            EXPECT_LT(std::abs(c->position().x - at.x) + std::abs(c->position().z - at.z), 1.0f) << "stayed put";
            // Straight below the car: a collider of the world, the ground layer where flights end.
            auto hit = Physics::raycast(c->position() + Vector3{0, 0.3f, 0}, {0, -1, 0}, 5, Physics::kDefaultRaycastLayers,
                                        QueryTriggerInteraction::Ignore, rb);
            ASSERT_TRUE(hit) << "no ground under the car";
            EXPECT_EQ(hit->collider->gameObject().world(), w);
            if (freeDriving(name)) {
                EXPECT_EQ(hit->collider->gameObject().layer(), WorldLayers::Ground);
            }
            GameObject::destroy(c);
        }
    }
    EXPECT_GE(starts, 8) << "the worlds lost their start positions";
}

} // namespace Tolvane::Testing
