// The remote blend of seven remote cars in one physics step: position prediction,
// rotation blend and every mirrored value written into the controllers and wheels.
// Allocations are counted (bench/support/CountingNew.h).

#include <benchmark/benchmark.h>

#include "bench/support/CountingNew.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "core/GameManager.h"
#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "platform/physics/Collider.h"
#include "vehicles/NetworkView.h"
#include "vehicles/RemoteVehicle.h"

namespace {

using namespace Tolvane;
using namespace Tolvane::Platform;

// The engine, the world and the cars are set up once before the timed loop, so the loop holds the
// blend steps and little else. RemoteVehicle pointers are collected in a list, and one iteration
// steps each of them once.
void BM_RemoteBlendSevenCars(benchmark::State& state) {
    Log::consoleLevel(LogLevel::Error);
    Engine engine;
    Worlds::createEmpty("Bench");
    Resources::root(std::string(TOLVANE_DEFAULT_ASSETS));
    Worlds::loadBuildList();
    GameManager::instance().gameType = Enums::GameType::Online;
    const char* models[] = {"Vehicles/BMW3", "Vehicles/BMW850", "Vehicles/BMWTURBO", "Vehicles/BMWM3E46",
                            "Vehicles/I8", "Vehicles/X5M", "Vehicles/X5"};
    std::vector<RemoteVehicle*> cars;
    for (int i = 0; i < 7; ++i) {
        const Template* t = Resources::load<Template>(models[i]);
        if (!t) {
            state.SkipWithError("car template missing");
            return;
        }
        GameObject* car = t->instantiate({i * 10.0f, 0.2f, 0}, Quaternion::identity());
        GameObject* net = GameObject::create("ResponsibleCard");
        // Switched off while its parts are added, so that viewId is set before the object goes
        // live.
        net->setActive(false);
        net->addComponent<NetworkView>()->viewId = 2001 + i;
        auto* rv = net->addComponent<RemoteVehicle>();
        net->setActive(true);
        rv->Init(car, false);
        // The target pose is 5 m aside and 40 m ahead of where the car starts, which gives the
        // blend a gap to work on. It stays fixed while time moves on.
        rv->correctPlayerPos = {i * 10.0f + 5, 0.5f, 40};
        rv->correctPlayerRot = Quaternion::euler(0, 30, 0);
        rv->currentVelocity = {0, 0, 25};
        rv->gear = 3;
        cars.push_back(rv);
    }
    float now = 1;
    Bench::startCounting();
    for (auto _ : state) {
        // Time advances by the same 0.02 s that blendStep gets as its step, so the two stay in
        // agreement.
        now += 0.02f;
        for (RemoteVehicle* rv : cars) rv->blendStep(now, 0.02f);
        benchmark::ClobberMemory();
    }
    // Counting stops before the counters are filled, as storing those may itself allocate. 700
    // allocations over 100 iterations would show as 7 a step.
    const long allocations = Bench::stopCounting();
    state.counters["allocations_per_step"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    // A figure printed beside the measured time; nothing here compares the two.
    state.counters["target_us"] = 20;
}
BENCHMARK(BM_RemoteBlendSevenCars)->Unit(benchmark::kMicrosecond);

} // namespace
