#pragma once
// A fresh engine per test with a traffic manager that spawns nothing by itself, a
// player handler on an object the test moves every physics step, and traffic cars
// the test places in lanes.

#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/Core.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/store/StoredSettings.h"
#include "platform/traffic/Traffic.h"
#include "platform/vehicle/CarController.h"

namespace Tolvane::Testing {

using namespace Tolvane::Platform;

class TrafficTest : public ::testing::Test {
protected:
    void SetUp() override {
        StoredSettings::deleteAll();
        engine = std::make_unique<Engine>();
        Worlds::createEmpty("Highway");
        GameObject* m = GameObject::create("Traffic");
        m->setActive(false);
        manager = m->addComponent<TrafficManager>();
        manager->carTemplates.clear();
        manager->autoSpawn = false;
        manager->highSpeedThreshold = 100;
        manager->nearMissDistance = 3.2f;
        manager->nearMissMinSpeed = 60;
        m->setActive(true);
    }
    void TearDown() override { engine.reset(); }
    // Starts again from nothing (for a table of cases in one test).
    void fresh() {
        TearDown();
        SetUp();
    }

    // A traffic car body (kinematic box) in the manager's pool, placed in a lane.
    TrafficCar* car(int lane, float z, float speedKmh = 0) {
        GameObject* g = GameObject::create("Traffic car");
        g->position({1000, -200, 0});
        auto* rb = g->addComponent<Rigidbody>();
        rb->isKinematic(true);
        g->addComponent<BoxCollider>()->size = {1.8f, 1.4f, 4.3f};
        auto* c = g->addComponent<TrafficCar>();
        manager->adopt(c);
        EXPECT_EQ(manager->spawnCar(lane, z, speedKmh), c);
        return c;
    }

    TrafficPlayer* player(Vector3 at) {
        GameObject* g = GameObject::create("Player");
        g->position(at);
        return g->addComponent<TrafficPlayer>();
    }

    // Moves the player along (dx, 0, dz) per physics step for `steps` steps.
    void drive(TrafficPlayer* p, float dx, float dz, int steps) {
        engine->runFrames(1, 0.02f); // the handler's first step records where it starts
        for (int i = 0; i < steps; ++i) {
            Vector3 at = p->gameObject().position();
            p->gameObject().position({at.x + dx, at.y, at.z + dz});
            engine->runFrames(1, 0.02f);
        }
    }
    // dz per 0.02 s step for a speed in km/h.
    static float step(float kmh) { return kmh / 3.6f * 0.02f; }

    std::unique_ptr<Engine> engine;
    TrafficManager* manager = nullptr;
};

} // namespace Tolvane::Testing
