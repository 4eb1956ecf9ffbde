// Logic and physics of the game's seven real car templates (assets/Vehicles) driving
// on the free-driving city: one engine frame of 0.02 s each, so one physics step with
// the cars' scripts, their drivetrains and sub-steps. Targets: at most 0.8 ms a frame
// on average and 1 ms at the 99th percentile (the counters mean_ms and p99_ms).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/GameManager.h"
#include "platform/engine/Core.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/CarController.h"

using namespace Tolvane;
using namespace Tolvane::Platform;

namespace {

std::string assetsDir() {
    return std::string(TOLVANE_DEFAULT_ASSETS);
}

struct City {
    std::unique_ptr<Engine> engine;
    std::vector<CarController*> cars;
    std::vector<std::pair<Vector3, Quaternion>> starts;

    City() {
        engine = std::make_unique<Engine>();
        Resources::root(assetsDir());
        Worlds::loadBuildList();
        GameManager::instance().gameType = Enums::GameType::Local;
        Worlds::load("UrgburgCity");
        engine->runFrames(2, 0.02f);
        if (World* w = Worlds::byName("UrgburgCity")) Worlds::setActive(w);
        // The seven cars spread over the open middle of the city, where each drives
        // its own circle over streets and kerbs.
        const Vector3 spots[] = {{-30, 0.6f, -30}, {30, 0.6f, -30}, {-30, 0.6f, 30}, {30, 0.6f, 30},
                                 {0, 0.6f, 0},     {0, 0.6f, -44},  {0, 0.6f, 44}};
        const char* names[] = {"BMW3", "BMW850", "BMWTURBO", "BMWM3E46", "I8", "X5M", "X5"};
        for (int i = 0; i < 7; ++i) {
            const Template* t = Resources::load<Template>(std::string("Vehicles/") + names[i]);
            if (!t) continue;
            GameObject* g = t->instantiate(spots[i], Quaternion::euler(0, i * 50.0f, 0));
            if (auto* c = g ? g->getComponent<CarController>() : nullptr) {
                cars.push_back(c);
                starts.emplace_back(g->position(), g->rotation());
            }
        }
        engine->runFrames(50, 0.02f); // settle
        for (auto* c : cars) {
            c->canControl = true; // not the player's car: the inputs stay as written
            c->gasInput = 0.45f;
            c->steerInput = 0.5f;
        }
        engine->runFrames(100, 0.02f); // moving
    }
    // Back to their spots at rest: over a long run the cars would end up jammed
    // against buildings and each other.
    void restart() {
        for (std::size_t i = 0; i < cars.size(); ++i) {
            GameObject& g = cars[i]->gameObject();
            g.position(starts[i].first);
            g.rotation(starts[i].second);
            if (auto* rb = g.getComponent<Rigidbody>()) {
                rb->velocity({0, 0, 0});
                rb->angularVelocity({0, 0, 0});
            }
        }
    }
};

void BM_SevenRealCarsDrivingOnTheCity(benchmark::State& state) {
    City city;
    std::vector<double> ms;
    ms.reserve(100000);
    long long frame = 0;
    for (auto _ : state) {
        if (++frame % 750 == 0) {
            state.PauseTiming();
            city.restart();
            state.ResumeTiming();
        }
        auto t0 = std::chrono::steady_clock::now();
        city.engine->frame(0.02f);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    double sum = 0;
    for (double m : ms) sum += m;
    std::sort(ms.begin(), ms.end());
    state.counters["cars"] = static_cast<double>(city.cars.size());
    state.counters["mean_ms"] = ms.empty() ? 0 : sum / ms.size();
    state.counters["p99_ms"] = ms.empty() ? 0 : ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["colliders"] = Physics::colliderCount();
    state.counters["awake"] = Physics::awakeObjectCount();
    float fastest = 0, slowest = 1e9f;
    for (auto* c : city.cars) {
        fastest = std::max(fastest, c->speed);
        slowest = std::min(slowest, c->speed);
    }
    state.counters["fastest_kmh"] = fastest;
    state.counters["slowest_kmh"] = slowest;
}
BENCHMARK(BM_SevenRealCarsDrivingOnTheCity)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace
