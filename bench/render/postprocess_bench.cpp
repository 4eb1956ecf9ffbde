// CPU cost of the post-processing pass per frame (the GPU's share cannot be timed
// reliably here):
//  - Prepare: the renderer's frame for a garage-sized scene (a camera, 60 objects) with
//    and without a post-processing camera, on the null device: the cost of finding the
//    camera's layer and volume and passing the settings on.
//  - Submit: the OpenGL device's submit of that frame on SDL's offscreen driver, with
//    and without the pass; the GPU is waited for outside the timed part, so the figure
//    is the driver calls the pass issues (five full-screen passes and the target
//    checks). Skipped without a GL context.

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/app/Application.h"
#include "platform/engine/Core.h"
#include "platform/frontend/SdlFrontEnd.h"
#include "platform/render/GlDevice.h"
#include "platform/render/Renderer.h"

namespace {

using namespace Tolvane::Platform;

struct GarageScene {
    std::unique_ptr<Engine> engine;

    explicit GarageScene(bool post) {
        QualitySettings::setQualityLevel(3);
        engine = std::make_unique<Engine>();
        Worlds::createEmpty("Bench");
        auto* cam = GameObject::create("Main Camera");
        cam->tag("MainCamera");
        cam->position({5, 2.2f, -8});
        cam->eulerAngles({10, -30, 0});
        cam->addComponent<Camera>();
        if (post) {
            cam->addComponent<PostProcessLayer>();
            cam->addComponent<PostProcessVolume>();
        }
        auto* sun = GameObject::create("Sun");
        sun->eulerAngles({50, -30, 0});
        sun->addComponent<Light>();
        for (int i = 0; i < 60; ++i) {
            auto* o = GameObject::create("Piece");
            o->position({static_cast<float>(i % 10) - 5, 0.5f, static_cast<float>(i / 10) * 2});
            auto* r = o->addComponent<MeshRenderer>();
            r->mesh = i % 3 ? "Box" : "Cylinder";
            r->color = {0.6f, 0.6f, 0.62f, 1};
        }
        engine->frame(1.0f / 60.0f);
    }
};

void prepare(benchmark::State& state, bool post) {
    GarageScene scene(post);
    Renderer renderer;
    NullDevice device;
    renderer.render(device, 1280, 720);
    for (auto _ : state) {
        renderer.render(device, 1280, 720);
        benchmark::DoNotOptimize(device.lastFrame().postPasses);
    }
    state.counters["post_passes"] = static_cast<double>(device.lastFrame().postPasses);
}

void BM_PrepareGarageFrame_Plain(benchmark::State& state) { prepare(state, false); }
void BM_PrepareGarageFrame_PostProcessed(benchmark::State& state) { prepare(state, true); }

void submit(benchmark::State& state, bool post) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ::setenv("TOLVANE_AUDIO", "0", 1);
    ::setenv("TOLVANE_VSYNC", "0", 1);
    ::setenv("TOLVANE_WINDOW", "1280x720", 1);
    SdlFrontEnd front;
    std::string message;
    if (!front.open(RunOptions{}, message)) {
        state.SkipWithError(("no GL context: " + message).c_str());
        return;
    }
    {
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        GlDevice device(!(version && std::strstr(version, "OpenGL ES")));
        std::string error;
        if (!device.init(error)) {
            state.SkipWithError(error.c_str());
        } else {
            GarageScene scene(post);
            Renderer renderer;
            FrameData frame;
            renderer.build(1280, 720, frame);
            device.submit(frame); // targets made, meshes uploaded
            glFinish();
            for (auto _ : state) {
                device.submit(frame);
                state.PauseTiming();
                glFinish();
                state.ResumeTiming();
            }
            state.counters["post_passes_per_frame"] =
                static_cast<double>(device.stats().postPasses) / static_cast<double>(device.stats().frames);
        }
    }
    front.close();
}

void BM_SubmitGarageFrame_Plain(benchmark::State& state) { submit(state, false); }
void BM_SubmitGarageFrame_PostProcessed(benchmark::State& state) { submit(state, true); }

} // namespace

BENCHMARK(BM_PrepareGarageFrame_Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrepareGarageFrame_PostProcessed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SubmitGarageFrame_Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SubmitGarageFrame_PostProcessed)->Unit(benchmark::kMicrosecond);
