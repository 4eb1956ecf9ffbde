// CPU cost of preparing and submitting one frame of a world with 2,000 objects (cars
// with their wheels, buildings, road pieces, trees, glass) to the render device. The
// null device does the submission's bookkeeping and batching without a GPU, so the
// figure is the renderer's own cost. Target: at most 2 ms a frame.

#include <benchmark/benchmark.h>

#include <memory>

#include "platform/app/Application.h"
#include "platform/engine/Core.h"
#include "platform/render/Renderer.h"

namespace {

using namespace Tolvane::Platform;

struct Scene {
    std::unique_ptr<Engine> engine;
    int objects = 0;

    explicit Scene(int quality) {
        QualitySettings::setQualityLevel(quality);
        engine = std::make_unique<Engine>();
        Worlds::createEmpty("Bench");
        auto* cam = GameObject::create("Main Camera");
        cam->tag("MainCamera");
        cam->position({0, 12, -60});
        cam->eulerAngles({10, 0, 0});
        cam->addComponent<Camera>()->farClipPlane = 1500;
        GameObject::create("Sun")->addComponent<Light>();
        GameObject::create("Sun")->eulerAngles({50, 30, 0});
        auto add = [&](GameObject* parent, const char* mesh, Vector3 pos, Vector3 scale, Color c) {
            auto* o = GameObject::create(mesh);
            if (parent) o->setParent(parent, false);
            o->localPosition(pos);
            o->localScale(scale);
            auto* r = o->addComponent<MeshRenderer>();
            r->mesh = mesh;
            r->color = c;
            ++objects;
            return o;
        };
        // 200 cars of 6 renderers each (body, glass, four wheels) = 1,200 objects.
        for (int i = 0; i < 200; ++i) {
            auto* car = GameObject::create("Car");
            car->position({static_cast<float>((i % 20) * 6 - 60), 0, static_cast<float>((i / 20) * 12)});
            add(car, "CarBody", {0, 0, 0}, {1.8f, 1.4f, 4.4f}, {0.8f, 0.1f, 0.1f});
            add(car, "CarGlass", {0, 0, 0}, {1.8f, 1.4f, 4.4f}, {0.1f, 0.15f, 0.2f, 0.45f});
            for (int w = 0; w < 4; ++w)
                add(car, "Wheel", {(w & 1) ? 0.85f : -0.85f, 0.35f, (w & 2) ? 1.4f : -1.4f}, {0.25f, 0.7f, 0.7f}, Color::white());
        }
        // 400 buildings, 300 trees, 100 road pieces = 800 objects.
        for (int i = 0; i < 400; ++i)
            add(nullptr, "Box", {static_cast<float>((i % 40) * 15 - 300), 6, static_cast<float>((i / 40) * 40 + 150)},
                {10, 12, 10}, {0.7f, 0.7f, 0.65f});
        for (int i = 0; i < 300; ++i)
            add(nullptr, i % 2 ? "Cone" : "Cylinder", {static_cast<float>((i % 30) * 9 - 135), 2, static_cast<float>((i / 30) * 20 - 100)},
                {1.5f, 4, 1.5f}, {0.2f, 0.5f, 0.2f});
        for (int i = 0; i < 100; ++i)
            add(nullptr, "Plane", {0, 0.01f, static_cast<float>(i * 10 - 200)}, {10, 1, 10}, {0.25f, 0.25f, 0.27f});
        engine->frame(1.0f / 60.0f); // awake, enable, start
    }
};

void submitFrame(benchmark::State& state, int quality) {
    Scene scene(quality);
    Renderer renderer;
    NullDevice device;
    renderer.render(device, 1280, 720); // meshes resolved and "uploaded" once
    for (auto _ : state) {
        renderer.render(device, 1280, 720);
        benchmark::DoNotOptimize(device.lastFrame().drawCalls);
    }
    state.counters["objects"] = scene.objects;
    state.counters["visible"] = renderer.stats().visible;
    state.counters["draw_calls"] = static_cast<double>(device.lastFrame().drawCalls);
}

void BM_SubmitFrame2000Objects_Low(benchmark::State& state) { submitFrame(state, 1); }
void BM_SubmitFrame2000Objects_High(benchmark::State& state) { submitFrame(state, 3); }

} // namespace

BENCHMARK(BM_SubmitFrame2000Objects_Low)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SubmitFrame2000Objects_High)->Unit(benchmark::kMicrosecond);
