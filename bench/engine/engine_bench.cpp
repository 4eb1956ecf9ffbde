// Frame dispatch and world loading costs of the engine core.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/engine/Core.h"
#include "platform/engine/Loader.h"

using namespace Tolvane::Platform;

namespace {

// The update is a single increment, so the measured frame is nearly all dispatch cost.
struct Counter : Component {
    int n = 0;
    void update() override { ++n; }
};

// The field names are also the JSON keys written by writeWorld and writeCarTemplates; rename them
// in both places or the values no longer reach the component.
struct Mover : Component {
    float speed = 1;
    Vector3 axis;
    void visitFields(FieldVisitor& v) override {
        v.field("speed", speed);
        v.field("axis", axis);
    }
};

// In the templates, target is written as a path from the root object, such as "Car/Body", so
// loading and instantiating these also exercises references between objects.
struct Link : Component {
    Ref<GameObject> target;
    std::string label;
    void visitFields(FieldVisitor& v) override {
        v.field("target", target);
        v.field("label", label);
    }
};

} // namespace

// The registered names are what the generated JSON puts in "type". BenchCounter appears in no
// file; its components are added in code.
TOLVANE_COMPONENT(Counter, "BenchCounter")
TOLVANE_COMPONENT(Mover, "BenchMover")
TOLVANE_COMPONENT(Link, "BenchLink")

// Cost of one every-frame callback: a frame of 10,000 components, divided per callback.
static void BM_FrameDispatch10k(benchmark::State& state) {
    Engine engine;
    Worlds::createEmpty("Bench");
    for (int i = 0; i < 10000; ++i) GameObject::create("O")->addComponent<Counter>();
    // Run outside the timed loop, so the one-time start of 10,000 components is not measured.
    engine.frame(0.001f); // starts
    for (auto _ : state) engine.frame(0.001f); // short frames: no physics step
    // Items are callbacks: frames times 10,000. The inverted rate below gives the time of one, so
    // a frame of 50 microseconds shows as 5 ns.
    state.SetItemsProcessed(state.iterations() * 10000);
    // Seconds per callback (printed with an SI prefix: "5n" is 5 ns).
    state.counters["per_callback"] =
        benchmark::Counter(10000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameDispatch10k)->Unit(benchmark::kMicrosecond);

namespace {

// Writes a build list and one world into a temporary folder and returns the folder, which the
// caller must remove. The process id in its name keeps parallel runs apart. The object count is
// rounded down to whole groups of five: 5,000 gives 1,000 groups, and 5,003 would give the same.
std::string writeWorld(int objects) {
    auto dir = std::filesystem::temp_directory_path() / ("tolvane-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Worlds");
    // The temporary stream closes at the end of the statement, so the list is complete on disk at
    // once.
    std::ofstream(dir / "build.json") << R"({"worlds": ["Big"]})";
    std::ofstream out(dir / "Worlds" / "Big.json");
    // The fixed seed gives the same positions in each run, which keeps timings comparable.
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> pos(-500, 500);
    out << "{\"objects\": [";
    // Groups of one parent and four children, each with a component and placement.
    for (int i = 0; i < objects / 5; ++i) {
        // The comma goes before each block but the first, since JSON allows none after the last.
        if (i) out << ",";
        out << "{\"name\": \"Block" << i << "\", \"position\": [" << pos(rng) << ", 0, " << pos(rng)
            << "], \"rotation\": [0, " << (i % 360) << ", 0], \"components\": [{\"type\": \"BenchMover\", \"speed\": 2.5, "
            << "\"axis\": [0, 1, 0]}], \"children\": [";
        for (int c = 0; c < 4; ++c)
            out << (c ? "," : "") << "{\"name\": \"Part" << c << "\", \"position\": [" << c << ", 1, 0]}";
        out << "]}";
    }
    out << "]}";
    // The world file is flushed and closed as the function returns, before the caller loads it.
    return dir.string();
}

} // namespace

// A complete (not spread over frames) load of a world file with 5,000 objects.
static void BM_LoadWorld5000(benchmark::State& state) {
    std::string dir = writeWorld(5000);
    // The root must point at the generated folder before the build list is read, because "Big" is
    // listed only there.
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
// The routine never ends: each resume adds one to n and waits again, so the number of waiting
// routines stays the same through the whole run.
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
    // Each frame resumes each routine once, so an item is one resume.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ResumeRoutines10k)->Unit(benchmark::kMicrosecond);

namespace {

// A car of 60 objects: a body with panels and lights, and four instances of a wheel
// template of nine objects each; and a variant of it that overrides a few values.
std::string writeCarTemplates() {
    // The sum is 1 car root, 15 for the body with its 14 panels, 8 for the lights group with its 7
    // lights, and 4 wheels of 9: 60 objects. Changing a loop bound changes this and the meaning of
    // the benchmark's name.
    auto dir = std::filesystem::temp_directory_path() / ("tolvane-bench-car-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Bench");
    std::ofstream(dir / "build.json") << R"({"worlds": []})";
    {
        // The inner block closes the stream, so the wheel file is complete before the car that
        // names it is written.
        std::ofstream w(dir / "Bench" / "Wheel.json");
        w << R"({"objects": [{"name": "Wheel", "components": [{"type": "BenchMover", "speed": 1, "axis": [1, 0, 0]}], "children": [)";
        for (int i = 0; i < 8; ++i)
            w << (i ? "," : "") << R"({"name": "Bolt)" << i << R"(", "position": [0, )" << i * 0.1
              << R"(, 0], "components": [{"type": "BenchLink", "target": "Wheel", "label": "bolt"}]})";
        w << "]}]}";
    }
    {
        std::ofstream c(dir / "Bench" / "Car.json");
        c << R"({"objects": [{"name": "Car", "components": [{"type": "BenchMover", "speed": 2}, {"type": "BenchLink", "target": "Car/Body"}],
            "children": [{"name": "Body", "components": [{"type": "BenchMover"}], "children": [)";
        for (int i = 0; i < 14; ++i)
            c << (i ? "," : "") << R"({"name": "Panel)" << i << R"(", "scale": [1, 1, 1], "components": [{"type": "BenchMover", "speed": )" << i
              << "}]}";
        c << R"(]}, {"name": "Lights", "children": [)";
        for (int i = 0; i < 7; ++i)
            c << (i ? "," : "") << R"({"name": "Light)" << i << R"(", "components": [{"type": "BenchLink", "target": "Car/Body", "label": "light"}]})";
        c << "]}";
        // Odd wheels go to x = 1 and even ones to -1; the first two have z = 1 and the last two
        // -1. Wheel0 is at (-1, 0, 1) and Wheel3 at (1, 0, -1).
        for (int i = 0; i < 4; ++i)
            c << R"(, {"template": "Bench/Wheel", "name": "Wheel)" << i << R"(", "position": [)" << (i % 2 ? 1 : -1) << ", 0, "
              << (i < 2 ? 1 : -1) << "]}";
        c << "]}]}";
    }
    // Override paths start below the root, so an empty path is the car itself and "Wheel1/Bolt3"
    // reaches into a nested template. The target value does start with the root's name, which here
    // is the variant's own, "Sport".
    std::ofstream(dir / "Bench" / "Sport.json") << R"({"base": "Bench/Car", "name": "Sport", "overrides": [
        {"path": "", "component": "BenchMover", "speed": 3},
        {"path": "Wheel0", "component": "BenchMover", "speed": 4},
        {"path": "Wheel1/Bolt3", "component": "BenchLink", "label": "gold"},
        {"path": "Body/Panel2", "active": false},
        {"path": "Lights/Light6", "component": "BenchLink", "target": "Sport/Wheel3"}]})";
    return dir.string();
}

} // namespace

// Instantiating the 60-object variant of the car (and destroying it again).
static void BM_InstantiateCarVariant60(benchmark::State& state) {
    std::string dir = writeCarTemplates();
    Resources::root(dir);
    Engine engine;
    Worlds::createEmpty("Bench");
    // Loaded once before the timed loop, so reading files and merging the overrides stay out of
    // the result.
    const Template* sport = Resources::load<Template>("Bench/Sport");
    if (!sport) {
        state.SkipWithError("the car templates do not load");
        return;
    }
    for (auto _ : state) {
        GameObject* car = sport->instantiate({0, 0, 0}, Quaternion::identity());
        GameObject::destroy(car);
        // destroy only queues the car; emptying the queue here puts the real removal inside the
        // timing and keeps cars from piling up between iterations.
        engine.processDestroyQueue();
    }
    // Counted from the blueprint, so the report shows when the templates no longer have the size
    // in the benchmark's name.
    state.counters["objects"] = static_cast<double>(objectCount(sport->blueprint()));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_InstantiateCarVariant60)->Unit(benchmark::kMicrosecond);
