// The garage camera's post-processing follows the quality: on the game's real garage
// world, the settings page's High (once confirmed) turns the pass on at once with the
// world's settings, a lower quality turns it off, and the stored quality decides at the
// next start.

#include <gtest/gtest.h>

#include <memory>

#include "core/GameManager.h"
#include "garage/Garage.h"
#include "input/InputManager.h"
#include "platform/app/Application.h"
#include "platform/engine/Core.h"
#include "platform/input/Input.h"
#include "platform/render/Renderer.h"
#include "platform/store/StoredSettings.h"
#include "profile/PlayerModel.h"
#include "support/test_support.h"
#include "ui/MainMenu.h"

namespace Tolvane::Testing {
namespace {

using namespace Tolvane::Platform;

class GaragePostProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application::persistentDataPath(dir.path());
        Input::screenSize(1280, 720);
        engine = std::make_unique<Engine>();
        engine->addSystem(&input);
    }
    void TearDown() override { engine.reset(); }

    void openGarage() {
        Worlds::load("Garage");
        engine->runFrames(3, 1.0f / 60.0f);
        menu = UI::MainMenuManager::instance();
        ASSERT_NE(menu, nullptr);
        menu->pageEngine->change<UI::SettingsPageScript>();
        settings = menu->pageEngine->getPage<UI::SettingsPageScript>();
        ASSERT_NE(settings, nullptr);
    }
    // What the renderer asks of the device for the garage camera now.
    PostProcess pass() {
        NullDevice device;
        renderer.render(device, 1280, 720);
        EXPECT_EQ(renderer.frame().viewCount, 1u);
        EXPECT_EQ(device.lastFrame().postPasses, renderer.frame().views[0].post.enabled ? 1 : 0);
        return renderer.frame().views[0].post;
    }

    TempDir dir;
    InputSystem input;
    std::unique_ptr<Engine> engine;
    Renderer renderer;
    UI::MainMenuManager* menu = nullptr;
    UI::SettingsPageScript* settings = nullptr;
};

TEST_F(GaragePostProcessTest, HighTurnsThePassOnOnceConfirmedAndLowerQualitiesTurnItOff) {
    openGarage();
    CameraController* cam = CameraController::Instance();
    ASSERT_NE(cam->postProcessVolume.get(), nullptr) << "taken from the camera's object";
    ASSERT_NE(cam->postProcessLayer.get(), nullptr);
    EXPECT_FALSE(pass().enabled) << "medium quality on a first start";

    settings->onHighQuality();
    EXPECT_FALSE(pass().enabled) << "nothing before the answer";
    settings->onDeclineHighQuality();
    EXPECT_FALSE(pass().enabled);
    settings->onHighQuality();
    settings->onAcceptHighQuality();
    const PostProcess on = pass();
    EXPECT_TRUE(on.enabled);
    // The settings are the garage world's.
    EXPECT_FLOAT_EQ(on.bloomThreshold, 0.9f);
    EXPECT_FLOAT_EQ(on.bloomIntensity, 0.4f);
    EXPECT_FLOAT_EQ(on.saturation, 1.15f);
    EXPECT_FLOAT_EQ(on.vignette, 0.25f);

    settings->onMediumQuality();
    EXPECT_FALSE(pass().enabled);
    settings->onHighQuality();
    settings->onAcceptHighQuality();
    EXPECT_TRUE(pass().enabled);
    settings->onLowQuality();
    EXPECT_FALSE(pass().enabled);
}

TEST_F(GaragePostProcessTest, TheStoredQualityDecidesAtTheNextStart) {
    const struct {
        int stored;
        bool on;
    } cases[] = {{3, true}, {2, false}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("stored quality " + std::to_string(c.stored));
        StoredSettings::setInt(PlayerModel::kQualityKey, c.stored);
        openGarage();
        EXPECT_EQ(pass().enabled, c.on);
    }
}

TEST_F(GaragePostProcessTest, TheCustomizeButtonTurnsThePassOnOnlyAtHighQuality) {
    openGarage();
    CameraController* cam = CameraController::Instance();
    settings->onHighQuality();
    settings->onAcceptHighQuality();
    // As a lost frame or another page might leave it: switched off behind the menu's back.
    cam->postProcessing(false);
    InputManager::registerTouch("Customize_Button");
    engine->frame(1.0f / 60.0f);
    EXPECT_TRUE(pass().enabled);

    settings->onLowQuality();
    InputManager::registerTouch("Customize_Button");
    engine->frame(1.0f / 60.0f);
    EXPECT_FALSE(pass().enabled);
}

} // namespace
} // namespace Tolvane::Testing
