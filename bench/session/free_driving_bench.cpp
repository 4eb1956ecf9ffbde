// One frame of free driving on the city world: the session, the in-game pages, the
// dashboard, the player's car under full throttle and the physics. The dashboard's
// texts and needle are also checked for allocations per frame (bench/support/CountingNew.h).

#include <benchmark/benchmark.h>

#include "bench/support/CountingNew.h"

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
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/CarController.h"
#include "profile/PlayerModel.h"
#include "session/ui/DashboardScript.h"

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
    // Back to the start every 5 s of driving, so that the car keeps driving the
    // street instead of leaving the city or standing against a wall.
    CarController* car = GameManager::instance().carController.get();
    const Vector3 from = car->gameObject().position();
    const Quaternion heading = car->gameObject().rotation();
    long frames = 0;
    double speeds = 0;
    for (auto _ : state) {
        if (++frames % 300 == 0) {
            state.PauseTiming();
            car->gameObject().position(from);
            car->gameObject().rotation(heading);
            car->rigid()->velocity({0, 0, 0});
            car->rigid()->angularVelocity({0, 0, 0});
            state.ResumeTiming();
        }
        s.engine->frame(1.0f / 60.0f);
        speeds += car->speed;
    }
    state.counters["mean_kmh"] = frames ? speeds / static_cast<double>(frames) : 0.0;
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
    Bench::startCounting();
    for (auto _ : state) {
        car->speed = static_cast<float>(frames % 200);
        car->engineRPM = static_cast<float>(frames % 7000);
        dash->update();
        ++frames;
    }
    const long allocations = Bench::stopCounting();
    state.counters["allocations_per_frame"] = frames ? static_cast<double>(allocations) / frames : 0.0;
}
BENCHMARK(BM_DashboardUpdate);

} // namespace
