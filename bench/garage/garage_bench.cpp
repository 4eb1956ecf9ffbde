// One frame of the garage: the car on the stand, the walking character (a held
// walking axis), the follow camera and the open home page with its joystick layer.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "garage/Garage.h"
#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "platform/input/Input.h"
#include "ui/MainMenu.h"

namespace {

using namespace Tolvane;
using namespace Tolvane::Platform;

void BM_GarageFrame(benchmark::State& state) {
    Log::consoleLevel(LogLevel::Error);
    auto dir = std::filesystem::temp_directory_path() / ("tolvane-bench-garage-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Application::persistentDataPath(dir.string());
    {
        auto engine = std::make_unique<Engine>();
        Worlds::load("Garage");
        for (int i = 0; i < 30; ++i) engine->frame(1.0f / 60.0f);
        GarageController* garage = GarageController::instance();
        UI::MainMenuManager* menu = UI::MainMenuManager::instance();
        if (!garage || !garage->currentCar() || !menu || !menu->pageEngine->getPage<UI::HomePageScript>()->isVisible()) {
            state.SkipWithError("the garage did not come up with its car and home page");
        } else {
            // Walking on the spot of the circle: a small circle of steps.
            long frame = 0;
            for (auto _ : state) {
                Input::holdAxis("Horizontal", (frame / 60) % 2 ? 0.3f : -0.3f);
                engine->frame(1.0f / 60.0f);
                ++frame;
            }
            Input::clearHeldAxis("Horizontal");
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_GarageFrame)->Unit(benchmark::kMicrosecond);

} // namespace
