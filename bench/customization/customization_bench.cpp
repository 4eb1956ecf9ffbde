// Changing one customization value of the shown car: the value is stored (the store
// on disk) and applied to the car at once. And the colour picker's sample of the
// wheel picture with its conversion to the part's colour.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/GameData.h"
#include "customization/VehicleCustomizer.h"
#include "customization/VehicleWheelsCustomizer.h"
#include "garage/ColorPicker.h"
#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "platform/store/StoredSettings.h"
#include "platform/ui/Sprite.h"
#include "profile/CarData.h"
#include "profile/PlayerModel.h"

namespace {

using namespace Tolvane;
using namespace Tolvane::Platform;

struct Garage {
    std::unique_ptr<Engine> engine;
    GameObject* car = nullptr;
    std::filesystem::path dir;
    Garage() {
        Log::consoleLevel(LogLevel::Error);
        dir = std::filesystem::temp_directory_path() / ("tolvane-bench-custom-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        StoredSettings::open((dir / "settings.db").string());
        engine = std::make_unique<Engine>();
        Worlds::createEmpty("Garage");
        Resources::root(std::string(TOLVANE_DEFAULT_ASSETS));
        Worlds::loadBuildList();
        PlayerModel::instance().selectedCar(Enums::Cars::BMW850); // the pages change the selected car
        car = GameData::instance().getCarModel(Enums::Cars::BMW850, Vector3{0, 0, 0}, Quaternion::identity());
        engine->runFrames(5, 1.0f / 60.0f);
    }
    ~Garage() {
        engine.reset();
        StoredSettings::close();
        std::filesystem::remove_all(dir);
    }
    VehicleCustomizer* body() const { return car->getComponent<VehicleCustomizer>(); }
    VehicleWheelsCustomizer* wheels() const { return car->getComponent<VehicleWheelsCustomizer>(); }
};

// Each as its page makes it: 0 suspension, 1 wheel width, 2 camber, 3 front height,
// 4 wheel size, 5 body colour (the picker: colour, pointer and slider stored), 6 disk model
void BM_ChangeOneCustomizationValue(benchmark::State& state) {
    Garage g;
    if (!g.car) {
        state.SkipWithError("no car");
        return;
    }
    VehicleCustomizer* body = g.body();
    VehicleWheelsCustomizer* wheels = g.wheels();
    CarData* data = wheels->carDataHolder();
    float v = 0;
    int disk = 0;
    ar_colorPicker* picker = GameObject::create("BodyPicker")->addComponent<ar_colorPicker>();
    picker->colorParts = Enums::Colors::Body;
    for (auto _ : state) {
        v = v > 0.9f ? 0.1f : v + 0.05f;
        switch (state.range(0)) {
        case 0: body->setSuspension(v); break;
        case 1: wheels->wheelThickness(v); break;
        case 2: wheels->wheelCambers(v); break;
        case 3: body->bodyHeight(true, v); break;
        case 4:
            data->setCarSettingsSliderValue(1 + v, Enums::Sliders::WheelSize);
            wheels->setWheelsSize(1 + v, -1);
            break;
        case 5: picker->OnSetColor(Color{v, 0.3f, 1 - v, 1}); break;
        default:
            disk = (disk + 1) % 44;
            wheels->setDisks("Wheels/Prefabs/Disk_" + std::to_string(disk), true);
            state.PauseTiming();
            g.engine->frame(1.0f / 60.0f); // the replaced disks go at the end of the frame
            state.ResumeTiming();
            break;
        }
    }
    benchmark::DoNotOptimize(v);
}
BENCHMARK(BM_ChangeOneCustomizationValue)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

void BM_ColorPickerSampleAndConvert(benchmark::State& state) {
    Log::consoleLevel(LogLevel::Error);
    Resources::root(std::string(TOLVANE_DEFAULT_ASSETS));
    Sprite* wheel = Resources::load<Sprite>("UI/ColorWheel");
    if (!wheel) {
        state.SkipWithError("no colour wheel picture");
        return;
    }
    const Vector2 centre{640, 360};
    float angle = 0;
    Color out;
    for (auto _ : state) {
        angle += 0.37f;
        const Vector2 finger{centre.x + 400 * std::cos(angle), centre.y + 400 * std::sin(angle)};
        const Vector2 at = ColorWheel::clampToWheel(centre, finger, 160);
        const Color pixel = ColorWheel::sample(wheel->pixels(), (at.x - centre.x + 160) * 0.8f, (at.y - centre.y + 160) * 0.8f);
        out = ColorWheel::finish(state.range(0) ? Enums::Colors::Glass : Enums::Colors::Body, pixel, 0.7f);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ColorPickerSampleAndConvert)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

} // namespace
