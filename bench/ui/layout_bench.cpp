// The frame's layout pass over a 500-widget screen: the common case (nothing changed)
// and the worst (every widget changed).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Core.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutScroll.h"

using namespace Tolvane::Platform;

namespace {

// A garage-like screen: a column of 4 pages (a grid of 40 tiles with labels each), a
// row of 10 tabs and a scrolling list of 60 rows with labels: 500 widgets, 7 groups.
struct LayoutScreen {
    std::unique_ptr<Engine> engine;
    std::vector<RectTransform*> widgets;

    LayoutScreen() {
        Input::screenSize(1920, 1080);
        if (!Engine::exists()) engine = std::make_unique<Engine>(); // one engine for all the screens here
        Worlds::createEmpty("LayoutBench");
        GameObject* canvas = GameObject::create("Canvas");
        canvas->addComponent<RectTransform>();
        canvas->addComponent<Canvas>();
        auto widget = [&](GameObject* parent, const std::string& name, Vector2 size) {
            GameObject* o = GameObject::create(name);
            o->setParent(parent, false);
            auto* r = o->addComponent<RectTransform>();
            r->sizeDelta(size);
            o->addComponent<Image>();
            widgets.push_back(r);
            return o;
        };
        GameObject* pages = widget(canvas, "Pages", {1200, 1000});
        auto* column = pages->addComponent<VerticalLayoutGroup>();
        column->spacing(10);
        column->childControlWidth(true);
        column->childForceExpandWidth(true);
        for (int p = 0; p < 4; ++p) {
            GameObject* page = widget(pages, "Page" + std::to_string(p), {1200, 230});
            auto* grid = page->addComponent<GridLayoutGroup>();
            grid->cellSize({100, 50});
            grid->spacing({5, 5});
            for (int t = 0; t < 40; ++t) {
                GameObject* tile = widget(page, "Tile" + std::to_string(t), {10, 10});
                widget(tile, "Label", {80, 20});
            }
        }
        GameObject* tabs = widget(canvas, "Tabs", {1200, 80});
        auto* row = tabs->addComponent<HorizontalLayoutGroup>();
        row->childControlWidth(true);
        row->childControlHeight(true);
        row->childForceExpandWidth(true);
        row->childForceExpandHeight(true);
        for (int t = 0; t < 10; ++t) widget(tabs, "Tab" + std::to_string(t), {10, 10});
        GameObject* list = widget(canvas, "List", {400, 600});
        auto* scroll = list->addComponent<ScrollRect>();
        GameObject* content = widget(list, "Content", {400, 0});
        auto* listColumn = content->addComponent<VerticalLayoutGroup>();
        listColumn->childControlWidth(true);
        listColumn->childForceExpandWidth(true);
        content->addComponent<ContentSizeFitter>()->verticalFit(ContentSizeFitter::FitMode::PreferredSize);
        scroll->content = content->getComponent<RectTransform>();
        while (widgets.size() + 2 <= 500) {
            GameObject* r = widget(content, "Row", {10, 40});
            widget(r, "Label", {200, 30});
        }
        while (widgets.size() < 500) widget(canvas, "Extra", {10, 10});
        // Laid out, not touched: the hit-test benchmarks keep to their own screen.
        canvas->getComponent<Canvas>()->enabled(false);
        Layout::pass();
    }
};

LayoutScreen& layoutScreen() {
    static LayoutScreen s;
    return s;
}

void BM_LayoutPassNothingChanged500Widgets(benchmark::State& state) {
    layoutScreen();
    for (auto _ : state) benchmark::DoNotOptimize(Layout::pass());
}
BENCHMARK(BM_LayoutPassNothingChanged500Widgets);

// Every widget's size changes (between two sizes, so each pass moves everything).
void BM_LayoutPassEverythingChanged500Widgets(benchmark::State& state) {
    LayoutScreen& s = layoutScreen();
    float grow = 1;
    for (auto _ : state) {
        state.PauseTiming();
        grow = grow > 0 ? -1.0f : 1.0f;
        for (RectTransform* r : s.widgets) r->sizeDelta(r->sizeDelta() + Vector2{grow, grow});
        state.ResumeTiming();
        benchmark::DoNotOptimize(Layout::pass());
    }
}
BENCHMARK(BM_LayoutPassEverythingChanged500Widgets);

} // namespace
