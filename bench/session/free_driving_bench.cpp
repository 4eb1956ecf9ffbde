// One frame of free driving on the city world: the session, the in-game pages, the
// dashboard, the player's car under full throttle and the physics. The dashboard's
// texts and needle are also checked for allocations per frame (counted by the
// global new below, which takes its memory from malloc).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <unistd.h>

#include "core/GameManager.h"
#include "core/WorldManager.h"
#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "platform/input/Input.h"
#include "platform/vehicle/CarController.h"
#include "profile/PlayerModel.h"
#include "session/ui/DashboardScript.h"

namespace {
std::atomic<long> g_allocations{0};
bool g_counting = false;
} // namespace

void* operator new(std::size_t n) {
    if (g_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace Tolvane;
using namespace Tolvane::Platform;

struct Session {
    std::filesystem::path dir;
    std::unique_ptr<Engine> engine;

    Session() {
        Log::consoleLevel(LogLevel::Error);
        dir = std::filesystem::temp_directory_path() / ("tolvane-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        Application::persistentDataPath(dir.string());
        engine = std::make_unique<Engine>();
        PlayerModel::instance().savedPositionSceneName(Enums::GameWorlds::UrgburgCity);
        GameManager::instance().gameType = Enums::GameType::Local;
        WorldManager::instance().loadPreloader(Enums::MainWorlds::Game);
        for (int i = 0; i < 1200 && !GameManager::instance().carController; ++i) engine->frame(1.0f / 60.0f);
        Input::holdAxis("Vertical", 1.0f);
        for (int i = 0; i < 120; ++i) engine->frame(1.0f / 60.0f);
    }
    ~Session() {
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_FreeDrivingFrame(benchmark::State& state) {
    Session s;
    if (!GameManager::instance().carController) {
        state.SkipWithError("the session made no car");
        return;
    }
    for (auto _ : state) s.engine->frame(1.0f / 60.0f);
    state.counters["car_kmh"] = GameManager::instance().carController->speed;
}
BENCHMARK(BM_FreeDrivingFrame)->Unit(benchmark::kMicrosecond);

// The dashboard alone, its allocations per frame counted.
void BM_DashboardUpdate(benchmark::State& state) {
    Session s;
    auto* dash = Worlds::findObjectOfType<UI::GameUI::DashboardScript>();
    CarController* car = GameManager::instance().carController.get();
    if (!dash || !car) {
        state.SkipWithError("no dashboard or car");
        return;
    }
    long frames = 0;
    g_allocations = 0;
    g_counting = true;
    for (auto _ : state) {
        car->speed = static_cast<float>(frames % 200);
        car->engineRPM = static_cast<float>(frames % 7000);
        dash->update();
        ++frames;
    }
    g_counting = false;
    state.counters["allocations_per_frame"] = frames ? static_cast<double>(g_allocations.load()) / frames : 0.0;
}
BENCHMARK(BM_DashboardUpdate);

} // namespace
