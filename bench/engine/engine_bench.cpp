// Frame dispatch and world loading costs of the engine core.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/engine/Core.h"

using namespace Tolvane::Platform;

namespace {

struct Counter : Component {
    int n = 0;
    void update() override { ++n; }
};

struct Mover : Component {
    float speed = 1;
    Vector3 axis;
    void visitFields(FieldVisitor& v) override {
        v.field("speed", speed);
        v.field("axis", axis);
    }
};

} // namespace

TOLVANE_COMPONENT(Counter, "BenchCounter")
TOLVANE_COMPONENT(Mover, "BenchMover")

// Cost of one every-frame callback: a frame of 10,000 components, divided per callback.
static void BM_FrameDispatch10k(benchmark::State& state) {
    Engine engine;
    Worlds::createEmpty("Bench");
    for (int i = 0; i < 10000; ++i) GameObject::create("O")->addComponent<Counter>();
    engine.frame(0.001f); // starts
    for (auto _ : state) engine.frame(0.001f); // short frames: no physics step
    state.SetItemsProcessed(state.iterations() * 10000);
    // Seconds per callback (printed with an SI prefix: "5n" is 5 ns).
    state.counters["per_callback"] =
        benchmark::Counter(10000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameDispatch10k)->Unit(benchmark::kMicrosecond);

namespace {

std::string writeWorld(int objects) {
    auto dir = std::filesystem::temp_directory_path() / ("tolvane-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Worlds");
    std::ofstream(dir / "build.json") << R"({"worlds": ["Big"]})";
    std::ofstream out(dir / "Worlds" / "Big.json");
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> pos(-500, 500);
    out << "{\"objects\": [";
    // Groups of one parent and four children, each with a component and placement.
    for (int i = 0; i < objects / 5; ++i) {
        if (i) out << ",";
        out << "{\"name\": \"Block" << i << "\", \"position\": [" << pos(rng) << ", 0, " << pos(rng)
            << "], \"rotation\": [0, " << (i % 360) << ", 0], \"components\": [{\"type\": \"BenchMover\", \"speed\": 2.5, "
            << "\"axis\": [0, 1, 0]}], \"children\": [";
        for (int c = 0; c < 4; ++c)
            out << (c ? "," : "") << "{\"name\": \"Part" << c << "\", \"position\": [" << c << ", 1, 0]}";
        out << "]}";
    }
    out << "]}";
    return dir.string();
}

} // namespace

// A complete (not spread over frames) load of a world file with 5,000 objects.
static void BM_LoadWorld5000(benchmark::State& state) {
    std::string dir = writeWorld(5000);
    Resources::root(dir);
    Engine engine;
    Worlds::loadBuildList();
    for (auto _ : state) {
        auto load = Worlds::load("Big");
        if (load->failed()) state.SkipWithError(load->error().c_str());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadWorld5000)->Unit(benchmark::kMillisecond);

// Routines waiting one frame each: the cost of resuming 10,000 of them.
namespace {
struct Ticker : Component {
    int n = 0;
    Routine run() {
        for (;;) {
            co_await Wait::frame();
            ++n;
        }
    }
};
} // namespace

static void BM_ResumeRoutines10k(benchmark::State& state) {
    Engine engine;
    Worlds::createEmpty("Bench");
    for (int i = 0; i < 10000; ++i) {
        auto* t = GameObject::create("R")->addComponent<Ticker>();
        t->startRoutine(t->run());
    }
    for (auto _ : state) engine.frame(0.001f);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ResumeRoutines10k)->Unit(benchmark::kMicrosecond);
