// A pursuit frame at the top level on hard: the session, the player's car, the 22
// police cars of level 6 with their AI drivers, a set of repair items and the
// physics; and one AI driver's step alone.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "core/GameManager.h"
#include "modes/pursuit/PolicePursuitManager.h"
#include "modes/pursuit/RealTimePursuitLevelsManager.h"
#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "platform/engine/GameObject.h"
#include "platform/vehicle/AICarController.h"
#include "platform/vehicle/CarController.h"
#include "profile/PlayerModel.h"
#include "session/GameScript.h"

namespace {

using namespace Tolvane;
using namespace Tolvane::Platform;

struct Chase {
    std::filesystem::path dir;
    std::unique_ptr<Engine> engine;
    GameManager& gm = GameManager::instance();
    PolicePursuitManager& run = PolicePursuitManager::Instance();

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->frame(1.0f / 60.0f);
    }
    std::size_t police() const {
        GameScript* s = gm.gameScript.get();
        return s && s->policeHolder ? s->policeHolder->childCount() : 0;
    }

    Chase() {
        Log::consoleLevel(LogLevel::Error);
        dir = std::filesystem::temp_directory_path() / ("tolvane-bench-pursuit-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        Application::persistentDataPath(dir.string());
        engine = std::make_unique<Engine>();
        PlayerModel::instance().selectedCar(Enums::Cars::BMW3);
        gm.pursuitType = Enums::PursuitType::Hard;
        gm.loadPoliceMode();
        for (int i = 0; i < 1800 && !gm.pursuitLevelTimer; ++i) engine->frame(1.0f / 60.0f);
        // Up to the top level: 4 police at the start and 3 more for each level.
        for (int level = 0; level < 6; ++level) {
            run.passedLevel();
            frames(10);
        }
        if (auto* levels = RealTimePursuitLevelsManager::Instance()) levels->initRepairItem();
        frames(60);
    }
    ~Chase() {
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// One frame of the chase; kept out of line so that a profiler can count the frames
// alone (callgrind --toggle-collect=*chaseFrame*), without the set-up.
[[gnu::noinline]] void chaseFrame(Chase& c) {
    c.run.carHealth = 100; // the run goes on however hard the police ram
    c.run.TimerTime(60);
    c.engine->frame(1.0f / 60.0f);
}

void BM_PursuitFrameHardLevel6(benchmark::State& state) {
    Chase c;
    if (c.police() != 22 || c.run.CurrentLevel() != 6) {
        state.SkipWithError("the chase did not reach level 6 with 22 police");
        return;
    }
    for (auto _ : state) chaseFrame(c);
    state.counters["police"] = static_cast<double>(c.police());
}
BENCHMARK(BM_PursuitFrameHardLevel6)->Unit(benchmark::kMicrosecond);

// One police car's AI driver step (its obstacle rays, target and pedals).
void BM_PoliceAIDriverStep(benchmark::State& state) {
    Chase c;
    GameScript* s = c.gm.gameScript.get();
    AICarController* ai = nullptr;
    if (s && s->policeHolder && s->policeHolder->childCount() > 0)
        ai = s->policeHolder->child(0)->getComponent<AICarController>();
    if (!ai) {
        state.SkipWithError("no police driver");
        return;
    }
    for (auto _ : state) ai->fixedUpdate();
}
BENCHMARK(BM_PoliceAIDriverStep)->Unit(benchmark::kMicrosecond);

} // namespace
