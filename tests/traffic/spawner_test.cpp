// The traffic around the player: cars appear ahead, go behind, keep their distance,
// and the settings stay in their ranges.

#include <algorithm>
#include <string>

#include "platform/base/Log.h"
#include "platform/engine/Resources.h"
#include "traffic_fixture.h"

namespace Tolvane::Testing {
namespace {

// Looks for a part of a line in the newest 500 log entries, so it has to be called before that
// many more lines are written.
bool logged(const std::string& text) {
    for (const auto& l : Log::recent(500))
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

// Drives from 0 to 3000 m in steps of 10 m without running the engine: fillAround alone places and
// parks the cars, which therefore do not move by themselves between two calls.
TEST_F(TrafficTest, CarsAppearAheadAndAreParkedBehindAsThePlayerDrivesOn) {
    for (int i = 0; i < 40; ++i) {
        GameObject* g = GameObject::create("Pooled");
        g->addComponent<Rigidbody>()->isKinematic(true);
        // Adopting hands the car to the manager's pool. Cars are reused from there, so these 40
        // have to serve the whole 3 km.
        manager->adopt(g->addComponent<TrafficCar>());
    }
    manager->density = 1;
    // Without growth per kilometre the target stays the same along the road, which the count at
    // the end relies on.
    manager->densityPerKm = 0;
    for (float z = 0; z <= 3000; z += 10) {
        manager->fillAround(z, 0);
        for (const auto& ref : manager->pool()) {
            const TrafficCar* c = ref.get();
            // A parked car stays in the pool, and its position says nothing about the traffic, so
            // only cars in use are measured.
            if (!c->inUse()) continue;
            const float at = c->gameObject().position().z;
            ASSERT_GE(at, z - manager->removeBehind) << "a car left behind at " << at << " with the player at " << z;
            ASSERT_LE(at, z + manager->spawnAhead + 60);
        }
    }
    // Every lane is filled to its density (one car per 100 m over the road watched).
    const float road = manager->removeBehind + manager->spawnAhead;
    // A lane's cars need not line up with the ends of the watched stretch, hence the margin. If
    // that stretch were 500 m, four lanes would call for 20 cars and 19 to 24 would pass.
    EXPECT_GE(manager->carsAlive(), static_cast<int>(4 * road / 100) - 1);
    EXPECT_LE(manager->carsAlive(), static_cast<int>(4 * road / 100) + 4);
}

// The density grows in a straight line and is then capped: 2 + 1.5 x 2 = 5 after 2 km, while 2 +
// 1.5 x 10 = 17 after 10 km is held at 6.
TEST_F(TrafficTest, DensityRisesWithTheDistanceDrivenUpToItsMaximum) {
    manager->density = 2;
    manager->densityPerKm = 1.5f;
    manager->maxDensity = 6;
    EXPECT_FLOAT_EQ(manager->densityAt(0), 2);
    EXPECT_FLOAT_EQ(manager->densityAt(2), 5);
    EXPECT_FLOAT_EQ(manager->densityAt(10), 6);
    for (int i = 0; i < 60; ++i) {
        GameObject* g = GameObject::create("Pooled");
        g->addComponent<Rigidbody>()->isKinematic(true);
        manager->adopt(g->addComponent<TrafficCar>());
    }
    // Fills the same spot 200 times so that the count settles, however few cars one call adds. The
    // cars of an earlier call stay, so the second count starts from the first.
    auto carsAfter = [&](float km) {
        for (int i = 0; i < 200; ++i) manager->fillAround(0, km);
        return manager->carsAlive();
    };
    const int early = carsAfter(0);
    // At 4 km the formula gives 8, capped to 6, against 2 at the start.
    const int late = carsAfter(4);
    EXPECT_GT(late, early);
}

// The fast car starts 40 m behind and closes in at 60 km/h, so without braking it would reach the
// slow one in about 2.4 s, well within the 20 s driven.
TEST_F(TrafficTest, ACarKeepsItsDistanceToASlowerCarAhead) {
    TrafficCar* slow = car(0, 40, 40);
    TrafficCar* fast = car(0, 0, 100);
    TrafficCar* other = car(1, 20, 100); // another lane: no one ahead
    for (int i = 0; i < 1000; ++i) { // 20 s
        engine->runFrames(1, 0.02f);
        // The gap runs from object to object. The boxes are 4.3 long, so more than 5.6 leaves over
        // a metre between the bumpers.
        const float gap = slow->gameObject().position().z - fast->gameObject().position().z;
        ASSERT_GT(gap, 4.6f + 1.0f) << "the cars met after " << i * 0.02f << " s";
    }
    EXPECT_NEAR(fast->speed, 40, 4) << "it follows at the speed of the car ahead";
    EXPECT_NEAR(other->speed, 100, 0.1f);
    // The car in front is not affected by the one behind it: 40 km/h is 11.11 m/s, which over 20 s
    // gives 222.2 m on top of the starting 40.
    EXPECT_NEAR(slow->gameObject().position().z, 40 + 40 / 3.6f * 20, 0.5f);
    // Opposite lanes drive towards the player.
    TrafficCar* oncoming = car(2, 100, 72);
    // 50 steps make 1 s, and 72 km/h is 20 m/s, so the car comes down from 100 to 80.
    engine->runFrames(50, 0.02f);
    EXPECT_NEAR(oncoming->gameObject().position().z, 80, 0.1f);
}

TEST_F(TrafficTest, SettingsOutOfRangeAreClampedWithALogLine) {
    GameObject* g = GameObject::create("Other traffic");
    // The values are set while the object is inactive and corrected when it is activated, so they
    // are read back only after that.
    g->setActive(false);
    auto* m = g->addComponent<TrafficManager>();
    m->carTemplates.clear();
    m->distanceMoney = -5;
    m->nearMissMoney = 20000;
    m->density = 0;
    m->maxDensity = 500;
    m->lanes = {{2, 7, 50, 30}};
    g->setActive(true);
    EXPECT_EQ(m->distanceMoney, 0);
    EXPECT_EQ(m->nearMissMoney, 10000);
    EXPECT_FLOAT_EQ(m->density, 0.1f);
    EXPECT_FLOAT_EQ(m->maxDensity, 20);
    // A direction of 7 becomes 1, and the lane's last speed, 30, is raised to the 50 before it so
    // that the range is not upside down.
    EXPECT_EQ(m->lanes[0].direction, 1);
    EXPECT_FLOAT_EQ(m->lanes[0].maxSpeed, 50);
    EXPECT_TRUE(logged("nearMissMoney 20000 is out of range"));
    EXPECT_TRUE(logged("distanceMoney -5 is out of range"));
}

TEST_F(TrafficTest, AMissingCarTemplateIsLoggedAndTheOthersAreSpawned) {
    Resources::root(TOLVANE_DEFAULT_ASSETS);
    ASSERT_TRUE(Worlds::loadBuildList()); // the layer names
    GameObject* g = GameObject::create("Real traffic");
    g->setActive(false);
    auto* m = g->addComponent<TrafficManager>();
    m->carTemplates = {"Vehicles/Traffic/NoSuchCar", "Vehicles/Traffic/Hatch"};
    // The pool must still reach three cars, all from the one template that loads, so a missing
    // template costs variety and not traffic.
    m->maxCars = 3;
    // With automatic spawning off the three cars stay free, and spawnCar below has one to hand
    // out.
    m->autoSpawn = false;
    g->setActive(true);
    engine->runFrames(2, 0.02f);
    EXPECT_TRUE(logged("no traffic car template \"Vehicles/Traffic/NoSuchCar\""));
    ASSERT_EQ(m->pool().size(), 3u);
    TrafficCar* c = m->spawnCar(0, 50, 80);
    ASSERT_NE(c, nullptr);
    // A computer car is a kinematic body without the drivetrain of a player's car.
    EXPECT_TRUE(c->body()->isKinematic());
    // The argument true extends the search to inactive children, so a controller that is merely
    // switched off would be found too.
    EXPECT_EQ(c->gameObject().getComponentInChildren<CarController>(true), nullptr);
    EXPECT_FLOAT_EQ(c->gameObject().position().x, 2.1f);
}

} // namespace
} // namespace Tolvane::Testing
