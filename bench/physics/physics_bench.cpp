// One physics step of a busy world: 8 driving cars on a 512 x 512 height field with
// 200 static boxes (target: at most 1 ms). Each iteration is one engine frame of
// 0.02 s, so exactly one physics step with the cars' fixedUpdate and their sub-steps.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "platform/engine/Core.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleWheelCollider.h"

using namespace Tolvane::Platform;

namespace {

GameObject* makeCar(Vector3 pos, float yaw) {
    GameObject* car = GameObject::create("Car");
    car->setActive(false);
    car->position(pos);
    car->rotation(Quaternion::euler(0, yaw, 0));
    auto* rb = car->addComponent<Rigidbody>();
    rb->mass = 1400;
    rb->centerOfMass = {0, 0.25f, 0};
    GameObject* body = GameObject::create("Body");
    body->setParent(car, false);
    body->localPosition({0, 0.75f, 0});
    body->addComponent<BoxCollider>()->size = {1.8f, 0.8f, 4.3f};
    auto* cc = car->addComponent<CarController>();
    const char* names[4] = {"Wheel_Front_Left", "Wheel_Front_Right", "Wheel_Back_Left", "Wheel_Back_Right"};
    const Vector3 at[4] = {{-0.8f, 0.45f, 1.35f}, {0.8f, 0.45f, 1.35f}, {-0.8f, 0.45f, -1.35f}, {0.8f, 0.45f, -1.35f}};
    for (int i = 0; i < 4; ++i) {
        GameObject* w = GameObject::create(names[i]);
        w->setParent(car, false);
        w->localPosition(at[i]);
        w->addComponent<VehicleWheelCollider>();
    }
    car->setActive(true);
    return cc ? car : nullptr;
}

struct World {
    std::unique_ptr<Engine> engine;
    std::vector<CarController*> cars;

    World() {
        engine = std::make_unique<Engine>();
        Worlds::createEmpty("Bench");
        // Rolling hills, 1 m apart.
        const int n = 512;
        std::vector<float> h(static_cast<std::size_t>(n) * n);
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
                h[static_cast<std::size_t>(z) * n + x] = 1.5f * std::sin(x * 0.05f) * std::cos(z * 0.04f);
        GameObject* t = GameObject::create("Terrain");
        t->position({-256, 0, -256});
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
            GameObject* car = makeCar({std::sin(a) * 60.0f, 3.0f, std::cos(a) * 60.0f}, i * 45.0f + 90.0f);
            cars.push_back(car->getComponent<CarController>());
        }
        engine->runFrames(50, 0.02f); // settle
        for (auto* c : cars) {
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
