// The free-driving script of a car shown in the garage: the extra collider goes in
// the garage whatever game type the player comes back from, and the script itself
// stays only for free driving.

#include <gtest/gtest.h>

#include "core/WorldManager.h"
#include "tests/vehicles/vehicles_fixture.h"

namespace Tolvane::Testing {
namespace {

class VehicleScriptInGarage : public VehiclesTest {
protected:
    void SetUp() override {
        VehiclesTest::SetUp();
        auto load = WorldManager::instance().loadMainWorld(Enums::MainWorlds::Garage);
        ASSERT_NE(load, nullptr);
        for (int i = 0; i < 60 && !load->isDone(); ++i) steps(1);
        ASSERT_TRUE(load->isDone()) << load->error();
        ASSERT_EQ(WorldManager::instance().currentMainWorld(), Enums::MainWorlds::Garage);
    }
};

TEST_F(VehicleScriptInGarage, TheExtraColliderGoesForEveryGameTypeAndTheScriptOnlyStaysForFreeDriving) {
    struct Case {
        Enums::GameType type;
        bool scriptStays;
    } cases[] = {
        {Enums::GameType::Local, true},   {Enums::GameType::Online, false}, {Enums::GameType::Traffic, false},
        {Enums::GameType::Pursuit, false}, {Enums::GameType::Arena, false},
    };
    float x = 0;
    for (const Case& c : cases) {
        GameManager::instance().gameType = c.type;
        GameObject* car = spawnCar("Vehicles/BMW3", {x, 0.5f, 0});
        ASSERT_NE(car, nullptr);
        x += 10;
        auto* script = car->getComponent<VehicleScript>();
        ASSERT_NE(script, nullptr);
        Ref<BoxCollider> extra = script->additionalCollider;
        ASSERT_TRUE(extra) << "the template names its extra collider";
        steps(2);
        EXPECT_FALSE(extra) << enumName(c.type) << ": the extra collider is destroyed in the garage";
        EXPECT_EQ(car->getComponent<VehicleScript>() != nullptr, c.scriptStays) << enumName(c.type);
    }
}

} // namespace
} // namespace Tolvane::Testing
