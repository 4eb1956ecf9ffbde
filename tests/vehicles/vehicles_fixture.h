#pragma once
// A fresh engine per test with flat ground and the game's own car templates, and
// the pieces a car's network object is made of (a NetworkView and a vehicle script).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/GameManager.h"
#include "platform/engine/Core.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/vehicle/VehicleKit.h"
#include "vehicles/LocalVehicle.h"
#include "vehicles/RemoteVehicle.h"
#include "vehicles/VehicleScript.h"

namespace Tolvane::Testing {

using namespace Tolvane::Platform;

inline std::string assetsDir() {
    return std::filesystem::weakly_canonical(std::filesystem::path(TOLVANE_TEST_DATA) / ".." / ".." / "assets").string();
}

// A local car whose defence the test chooses (the game reads it from the selected car).
class DefenceVehicle : public LocalVehicle {
public:
    float carDefence = 0;

protected:
    float defence() const override { return carDefence; }
};

class VehiclesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<Engine>();
        Worlds::createEmpty("VehiclesWorld");
        Resources::root(assetsDir());
        Worlds::loadBuildList(); // the layer names
        GameManager::instance().gameType = Enums::GameType::Online;
        GameObject* g = GameObject::create("Ground");
        g->position({0, -0.5f, 0});
        g->addComponent<BoxCollider>()->size = {2000, 1, 2000};
    }
    void TearDown() override {
        engine.reset();
        VehicleKit::setControlsLocked(false);
    }

    void steps(int n) { engine->runFrames(n, 0.02f); }

    GameObject* spawnCar(const std::string& path, Vector3 at) {
        const Template* t = Resources::load<Template>(path);
        EXPECT_NE(t, nullptr) << path;
        return t ? t->instantiate(at, Quaternion::identity()) : nullptr;
    }

    // A network object with a view and a vehicle script of type T.
    template <class T>
    T* networkObject(int viewId, Net::MultiplayerClient* client = nullptr) {
        GameObject* o = GameObject::create("ResponsibleCard");
        o->setActive(false);
        auto* view = o->addComponent<NetworkView>();
        view->viewId = viewId;
        view->bindClient(client);
        T* script = o->addComponent<T>();
        o->setActive(true);
        return script;
    }

    std::unique_ptr<Engine> engine;
};

} // namespace Tolvane::Testing
