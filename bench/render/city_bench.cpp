// CPU cost of preparing and submitting one frame of the free-driving city with the
// player's car under the follow camera and 20 other cars, at medium quality, to the
// null device. Target: at most 2 ms a frame. The cars are the game's templates; one
// that has no renderer yet gets a stand-in body, glass and wheels, so the frame
// always holds 21 drawn cars.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "core/GameManager.h"
#include "platform/app/Application.h"
#include "platform/engine/Core.h"
#include "platform/render/RenderComponents.h"
#include "platform/render/Renderer.h"
#include "platform/vehicle/CarCamera.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleKit.h"

namespace {

using namespace Tolvane;
using namespace Tolvane::Platform;

std::string assetsDir() {
    return std::string(TOLVANE_DEFAULT_ASSETS);
}

void standInLook(GameObject* car, Color paint) {
    if (!car->getComponentsInChildren<MeshRenderer>().empty()) return;
    auto add = [&](const char* mesh, Vector3 pos, Vector3 scale, Color c) {
        GameObject* o = GameObject::create(mesh);
        o->setParent(car, false);
        o->localPosition(pos);
        o->localScale(scale);
        auto* r = o->addComponent<MeshRenderer>();
        r->mesh = mesh;
        r->color = c;
    };
    add("CarBody", {0, 0.2f, 0}, {1.8f, 1.4f, 4.4f}, paint);
    add("CarGlass", {0, 0.2f, 0}, {1.8f, 1.4f, 4.4f}, {0.1f, 0.15f, 0.2f, 0.45f});
    for (int w = 0; w < 4; ++w)
        add("Wheel", {(w & 1) ? 0.8f : -0.8f, 0.35f, (w & 2) ? 1.3f : -1.3f}, {0.25f, 0.68f, 0.68f}, Color::white());
}

struct City {
    std::unique_ptr<Engine> engine;
    int cars = 0;

    City() {
        QualitySettings::setQualityLevel(2);
        engine = std::make_unique<Engine>();
        Resources::root(assetsDir());
        Worlds::loadBuildList();
        GameManager::instance().gameType = Enums::GameType::Local;
        Worlds::load("UrgburgCity");
        engine->runFrames(2, 0.02f);
        if (World* w = Worlds::byName("UrgburgCity")) Worlds::setActive(w);
        GameObject* start = Worlds::findWithTag("StartPosition");
        const char* names[] = {"BMW3", "BMW850", "BMWTURBO", "BMWM3E46", "I8", "X5M", "X5"};
        // The follow camera, then the player's car at the start.
        GameObject* cam = GameObject::create("Follow camera");
        cam->tag("MainCamera");
        cam->addComponent<Camera>()->farClipPlane = 1500;
        cam->addComponent<CarCamera>();
        Vector3 at = start ? start->position() : Vector3{0, 0.5f, 20};
        if (VehicleKit::spawn(Resources::load<Template>("Vehicles/BMW3"), at, Quaternion::identity(), true)) {
            standInLook(&VehicleKit::activePlayerVehicle()->gameObject(), {0.8f, 0.1f, 0.1f});
            ++cars;
        }
        // Twenty others on the street ahead and the cross streets, in both directions.
        for (int i = 0; i < 20; ++i) {
            const Template* t = Resources::load<Template>(std::string("Vehicles/") + names[i % 7]);
            Vector3 p = i < 10 ? Vector3{(i % 2 ? 3.0f : -3.0f), 0.5f, 30.0f + i * 12.0f}
                               : Vector3{-100.0f + (i - 10) * 20.0f, 0.5f, 60.0f + (i % 2 ? 3.0f : -3.0f)};
            GameObject* g = t ? t->instantiate(p, Quaternion::euler(0, i < 10 ? 0.0f : 90.0f, 0)) : nullptr;
            if (!g) continue;
            standInLook(g, {0.2f + 0.04f * i, 0.3f, 0.7f - 0.03f * i});
            ++cars;
        }
        engine->runFrames(20, 0.02f); // the cars settle and the camera finds its place
    }
};

void BM_CityFrameWithTwentyOneCars_Medium(benchmark::State& state) {
    City city;
    Renderer renderer;
    NullDevice device;
    renderer.render(device, 1280, 720); // meshes resolved and "uploaded" once
    for (auto _ : state) {
        renderer.render(device, 1280, 720);
        benchmark::DoNotOptimize(device.lastFrame().drawCalls);
    }
    state.counters["cars"] = city.cars;
    state.counters["renderers"] = static_cast<double>(MeshRenderer::all().size());
    state.counters["visible"] = renderer.stats().visible;
    state.counters["draw_calls"] = static_cast<double>(device.lastFrame().drawCalls);
}
BENCHMARK(BM_CityFrameWithTwentyOneCars_Medium)->Unit(benchmark::kMicrosecond);

} // namespace
