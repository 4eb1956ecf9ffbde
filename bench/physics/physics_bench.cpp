// One physics step of a busy world: 8 of the game's cars driving on a 512 x 512
// height field with 200 static boxes (target: at most 1 ms). Each iteration is one engine frame of
// 0.02 s, so exactly one physics step with the cars' fixedUpdate and their sub-steps.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "core/GameManager.h"
#include "platform/engine/Core.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleWheelCollider.h"

using namespace Tolvane::Platform;

namespace {

constexpr int kGroundLayer = 12;

std::string assetsDir() {
    return std::string(TOLVANE_DEFAULT_ASSETS);
}

// One of the game's car templates (assets/Vehicles): body, cabin, contact zones and
// four wheels, with its scripts.
GameObject* makeCar(int index, Vector3 pos, float yaw) {
    const char* names[] = {"BMW3", "BMW850", "BMWTURBO", "BMWM3E46", "I8", "X5M", "X5"};
    const Template* t = Resources::load<Template>(std::string("Vehicles/") + names[index % 7]);
    return t ? t->instantiate(pos, Quaternion::euler(0, yaw, 0)) : nullptr;
}

struct World {
    std::unique_ptr<Engine> engine;
    std::vector<CarController*> cars;

    World() {
        engine = std::make_unique<Engine>();
        Resources::root(assetsDir());
        Worlds::loadBuildList(); // the layer names of the templates
        Tolvane::GameManager::instance().gameType = Tolvane::Enums::GameType::Local;
        Worlds::createEmpty("Bench");
        // The height field is drivable ground, as in the game's worlds.
        Physics::groundLayers(1u << kGroundLayer);
        // Rolling hills, 1 m apart.
        const int n = 512;
        std::vector<float> h(static_cast<std::size_t>(n) * n);
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
                h[static_cast<std::size_t>(z) * n + x] = 1.5f * std::sin(x * 0.05f) * std::cos(z * 0.04f);
        GameObject* t = GameObject::create("Terrain");
        t->position({-256, 0, -256});
        t->layer(kGroundLayer);
        t->addComponent<TerrainCollider>()->setHeights(n, n, {1, 1}, std::move(h));
        // 200 boxes (buildings, barriers) in two rows along the far edges; the cars
        // drive their circles in the open middle.
        for (int i = 0; i < 200; ++i) {
            GameObject* b = GameObject::create("Box");
            float x = -238.0f + (i % 100) * 4.8f;
            b->position({x, 2, i < 100 ? -200.0f : 200.0f});
            b->addComponent<BoxCollider>()->size = {3, 4, 3};
        }
        // 8 cars on an open ring between the boxes.
        for (int i = 0; i < 8; ++i) {
            float a = i * 45.0f * kDeg2Rad;
            GameObject* car = makeCar(i, {std::sin(a) * 60.0f, 3.0f, std::cos(a) * 60.0f}, i * 45.0f + 90.0f);
            if (auto* c = car ? car->getComponent<CarController>() : nullptr) cars.push_back(c);
        }
        engine->runFrames(50, 0.02f); // settle
        for (auto* c : cars) {
            c->canControl = true; // no one's player car: the inputs stay as written
            c->gasInput = 0.5f;
            c->steerInput = 0.6f; // tight circles, clear of each other
        }
        engine->runFrames(100, 0.02f); // moving
    }
};

void BM_PhysicsStepEightCarsOnHeightField(benchmark::State& state) {
    World w;
    long long frames = 0;
    for (auto _ : state) {
        w.engine->frame(0.02f);
        ++frames;
    }
    state.counters["steps"] = static_cast<double>(Physics::stepCount());
    float fastest = 0, lowest = 1e9f, farthest = 0;
    for (auto* c : w.cars) {
        fastest = std::max(fastest, c->speed);
        Vector3 p = c->gameObject().position();
        lowest = std::min(lowest, p.y);
        farthest = std::max(farthest, std::max(std::abs(p.x), std::abs(p.z)));
    }
    state.counters["fastest_kmh"] = fastest;
    state.counters["lowest_y"] = lowest;
    state.counters["farthest"] = farthest;
}
BENCHMARK(BM_PhysicsStepEightCarsOnHeightField)->Unit(benchmark::kMicrosecond);

void BM_RaycastDownOnHeightField(benchmark::State& state) {
    World w;
    float x = 0;
    for (auto _ : state) {
        x += 0.37f;
        if (x > 200) x = -200;
        auto hit = Physics::raycast({x, 20, x * 0.5f}, {0, -1, 0}, 50);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_RaycastDownOnHeightField)->Unit(benchmark::kNanosecond);

} // namespace
