// The highway traffic kit's costs: a frame of a run with 60 traffic cars around the
// player's car (logic and physics), and the allocations of spawning and parking cars
// once the pool is built (counted by the global new below, which takes its memory
// from malloc).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "platform/engine/Core.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/traffic/Traffic.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleKit.h"

namespace {
std::atomic<long long> gAllocations{0};
}

void* operator new(std::size_t n) {
    ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace Tolvane::Platform;

struct Run {
    std::unique_ptr<Engine> engine;
    TrafficManager* manager = nullptr;
    TrafficPlayer* player = nullptr;

    Run() {
        engine = std::make_unique<Engine>();
        Resources::root(TOLVANE_DEFAULT_ASSETS);
        Worlds::loadBuildList();
        Worlds::createEmpty("Highway");
        GameObject* ground = GameObject::create("Road");
        ground->layer(Layers::nameToLayer("Ground"));
        ground->position({0, -0.5f, 0});
        ground->addComponent<BoxCollider>()->size = {40, 1, 20000};
        GameObject* m = GameObject::create("Traffic");
        m->setActive(false);
        manager = m->addComponent<TrafficManager>();
        manager->maxCars = 60;
        manager->density = 8;
        manager->maxDensity = 8;
        m->setActive(true);
        // The player's car between the lanes of its carriageway: it passes cars on
        // both sides (near misses) without touching them.
        const Template* tpl = Resources::load<Template>("TrafficVehicles/BMW3");
        CarController* car = VehicleKit::spawn(tpl, {4.2f, 0.5f, 0}, Quaternion::euler(0, 0, 0), true);
        player = car->gameObject().addComponent<TrafficPlayer>();
        Input::holdAxis("Vertical", 1);
        engine->runFrames(300, 1.0f / 60); // under way, the pool built and the road filled
    }
    ~Run() {
        Input::clearHeldAxis("Vertical");
        engine.reset();
    }
};

void BM_TrafficFrame(benchmark::State& state) {
    Run run;
    for (auto _ : state) run.engine->runFrames(1, 1.0f / 60);
    state.counters["cars"] = run.manager->carsAlive();
    state.counters["km"] = run.player->distance;
    state.counters["nearMiss"] = run.player->nearMiss;
    state.counters["dead"] = run.player->dead ? 1 : 0;
}
BENCHMARK(BM_TrafficFrame)->Unit(benchmark::kMillisecond)->Iterations(1200);

// Spawning ahead and parking behind while the player covers the road fast (every
// call moves it 30 m): the cars come from the pool and go back to it.
void BM_TrafficSpawnAndPark(benchmark::State& state) {
    Run run;
    float z = 0;
    for (int i = 0; i < 200; ++i) run.manager->fillAround(z += 30, 1); // warmed up
    const long long before = gAllocations.load();
    long long calls = 0;
    for (auto _ : state) {
        run.manager->fillAround(z += 30, 1);
        run.manager->driveCars(0.02f);
        ++calls;
    }
    state.counters["allocations"] = static_cast<double>(gAllocations.load() - before);
    state.counters["cars"] = run.manager->carsAlive();
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_TrafficSpawnAndPark)->Unit(benchmark::kMicrosecond)->Iterations(5000);

} // namespace
