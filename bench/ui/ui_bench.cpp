// Hit-testing a touch against a screen of 500 widgets, and touch registry lookups.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "input/InputManager.h"
#include "platform/engine/Core.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"

using namespace Tolvane::Platform;

namespace {

// A menu-like screen: 20 panels of 24 buttons (each with a label), 500 widgets in all.
struct Screen {
    // Set only when no engine existed beforehand; otherwise it stays null and whichever screen
    // made the engine keeps owning it.
    std::unique_ptr<Engine> engine;
    // Touch positions in screen pixels, drawn before timing starts so that random number
    // generation is not measured.
    std::vector<Vector2> points;

    Screen() {
        Input::screenSize(1920, 1080);
        if (!Engine::exists()) engine = std::make_unique<Engine>(); // one engine for all the screens here
        Worlds::createEmpty("Bench");
        GameObject* canvas = GameObject::create("Canvas");
        canvas->addComponent<RectTransform>();
        canvas->addComponent<Canvas>();
        auto* scaler = canvas->addComponent<CanvasScaler>();
        scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = {1280, 720};
        int widgets = 0;
        // Every widget goes through this helper, which keeps the count that the top-up loop below
        // relies on; the canvas itself is not counted.
        auto widget = [&](GameObject* parent, const std::string& name, Vector2 at, Vector2 size) {
            GameObject* o = GameObject::create(name);
            o->setParent(parent, false);
            auto* r = o->addComponent<RectTransform>();
            r->sizeDelta(size);
            r->anchoredPosition(at);
            o->addComponent<Image>();
            ++widgets;
            return o;
        };
        for (int p = 0; p < 20; ++p) {
            // Panels fill a grid of 5 columns and 4 rows: p = 7 is column 2, row 1, at (0, -80).
            // Steps of 280 by 160 leave gaps of 20 and 10 between panels of 260 by 150.
            GameObject* panel = widget(canvas, "Panel" + std::to_string(p), {-560.0f + (p % 5) * 280.0f, -240.0f + (p / 5) * 160.0f},
                                       {260, 150});
            for (int b = 0; b < 12; ++b) {
                // Buttons sit 4 to a row in 3 rows: b = 5 is column 1, row 1, at (-34, 0) in its
                // panel. With its 12 buttons and 12 labels a panel makes 25 widgets, so 20 panels
                // reach 500 and the top-up loop adds none.
                GameObject* button = widget(panel, "Button" + std::to_string(b), {-100.0f + (b % 4) * 66.0f, -45.0f + (b / 4) * 45.0f},
                                            {60, 40});
                button->addComponent<Button>();
                GameObject* label = widget(button, "Label", {0, 0}, {50, 20});
                // Labels of even-numbered buttons are raycast targets and the others are not, so
                // the number of targets is lower than the number of widgets.
                label->getComponent<Image>()->raycastTarget = (b % 2) == 0;
            }
        }
        while (widgets < 500) widget(canvas, "Extra", {0, 0}, {10, 10});
        // The fixed seed repeats the same touches on every run of a build, which keeps results
        // comparable.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> x(0, 1920), y(0, 1080);
        for (int i = 0; i < 1024; ++i) points.push_back({x(rng), y(rng)});
        EventSystem::current().targetCount();
    }
};

// Built on the first call and then shared, since the library may call a benchmark function several
// times while it settles the iteration count.
Screen& screen() {
    static Screen s;
    return s;
}

// A touch in a frame whose layout is known: what every touch after the first costs.
void BM_HitTest500Widgets(benchmark::State& state) {
    Screen& s = screen();
    EventSystem& es = EventSystem::current();
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index over the 1024 points: touch 1024 uses point 0 again. It works
        // only while the number of points is a power of two.
        benchmark::DoNotOptimize(es.hitTest(s.points[i++ & 1023]));
    }
    state.counters["targets"] = static_cast<double>(es.targetCount());
}
BENCHMARK(BM_HitTest500Widgets);

// The first touch of a frame: the screen is laid out again, then hit-tested.
void BM_LayoutAndHitTest500Widgets(benchmark::State& state) {
    Screen& s = screen();
    EventSystem& es = EventSystem::current();
    std::size_t i = 0;
    for (auto _ : state) {
        // Kept inside the timed loop, so each iteration pays for the invalidation as well as the
        // hit test.
        es.invalidate();
        benchmark::DoNotOptimize(es.hitTest(s.points[i++ & 1023]));
    }
}
BENCHMARK(BM_LayoutAndHitTest500Widgets);

// The registry with the names of a menu screen.
void fillRegistry() {
    // The registry is static and outlives each benchmark, so it is emptied first; otherwise names
    // or changes left by an earlier run would carry over.
    InputManager::touches.clear();
    for (const char* n : {"Customize_Button", "Online_Button", "Traffic_Button", "Start_Button", "Police_Pursuit", "BackTraffic",
                          "BackScene", "LowQuality", "MediumQuality", "HighQuality", "LR", "Gyroscope", "Wheel"})
        InputManager::registerTouch(std::string(n));
}

void BM_InputManagerGetTouchBoolHit(benchmark::State& state) {
    fillRegistry();
    for (auto _ : state) benchmark::DoNotOptimize(InputManager::getTouchBool("Police_Pursuit"));
}
BENCHMARK(BM_InputManagerGetTouchBoolHit);

void BM_InputManagerGetSingleTouchBoolMiss(benchmark::State& state) {
    fillRegistry();
    // Must follow fillRegistry(), which registers this very name; the loop then asks for a name
    // that is no longer registered.
    InputManager::unRegisterTouch("Start_Button");
    for (auto _ : state) benchmark::DoNotOptimize(InputManager::getSingleTouchBool("Start_Button"));
}
BENCHMARK(BM_InputManagerGetSingleTouchBoolMiss);

void BM_InputManagerGetTouchData(benchmark::State& state) {
    fillRegistry();
    for (auto _ : state) benchmark::DoNotOptimize(InputManager::getTouchData("HighQuality"));
}
BENCHMARK(BM_InputManagerGetTouchData);

} // namespace
