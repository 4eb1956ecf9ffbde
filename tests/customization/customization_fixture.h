#pragma once
// A fresh engine over the game's assets with a store on disk (so a test can close the
// game and start it again), and helpers that look at a dressed car.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shared/Enums.h"
#include "core/GameData.h"
#include "customization/VehicleCustomizer.h"
#include "customization/VehicleWheelsCustomizer.h"
#include "platform/app/Application.h"
#include "platform/engine/Core.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/RenderComponents.h"
#include "platform/store/StoredSettings.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleWheelCollider.h"
#include "profile/CarData.h"
#include "support/test_support.h"

namespace Tolvane::Testing {

using namespace Tolvane::Platform;

inline const char* const kWheelNames[4] = {"Front_Left", "Back_Left", "Front_Right", "Back_Right"};

class CustomizationTest : public ::testing::Test {
protected:
    void SetUp() override { startGame(); }
    void TearDown() override { stopGame(); }

    void startGame() {
        Application::persistentDataPath(dir.path());
        ASSERT_TRUE(StoredSettings::open(dir.file("settings.db")));
        engine = std::make_unique<Engine>();
        Worlds::createEmpty("Garage");
        Worlds::loadBuildList();
    }
    void stopGame() {
        engine.reset();
        Resources::clearCache();
        StoredSettings::close();
    }
    // Closes the game and starts it again over the same store.
    void restart() {
        stopGame();
        startGame();
    }

    CarData& data(Enums::Cars car) {
        CarData* d = GameData::instance().getCarData(car);
        EXPECT_NE(d, nullptr);
        return *d;
    }
    // The car as the session and the garage create it, after its set-up has run.
    GameObject* createCar(Enums::Cars car, int settleFrames = 5) {
        GameObject* model = GameData::instance().getCarModel(car, Vector3{0, 0, 0}, Quaternion::identity());
        EXPECT_NE(model, nullptr);
        if (model) model->setActive(true);
        frames(settleFrames);
        return model;
    }
    void frames(int n) { engine->runFrames(n, 1.0f / 60.0f); }

    static WheelCollider* collider(GameObject* car, int wheel) {
        GameObject* w = car->findChild(std::string("Wheel_") + kWheelNames[wheel]);
        return w ? w->getComponent<WheelCollider>() : nullptr;
    }
    static VehicleWheelCollider* kitWheel(GameObject* car, int wheel) {
        GameObject* w = car->findChild(std::string("Wheel_") + kWheelNames[wheel]);
        return w ? w->getComponent<VehicleWheelCollider>() : nullptr;
    }
    static GameObject* rim(GameObject* car, int wheel) {
        const std::string s = kWheelNames[wheel];
        return car->findChild("WheelModel_" + s + "/Rim_" + s);
    }
    static MeshRenderer* rendererAt(GameObject* car, const char* path) {
        GameObject* o = car->findChild(path);
        return o ? o->getComponent<MeshRenderer>() : nullptr;
    }

    TempDir dir;
    std::unique_ptr<Engine> engine;
};

} // namespace Tolvane::Testing
