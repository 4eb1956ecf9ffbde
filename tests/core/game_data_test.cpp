// The game data asset: the world list, the car data cache, buying the current car,
// and the data-asset singleton base.
#include "spine_fixture.h"

#include <filesystem>
#include <fstream>

#include "core/GameData.h"
#include "core/GameSettings.h"
#include "shared/SingletonDataAsset.h"
#include "core/PursuitLevelData.h"
#include "platform/ui/Sprite.h"
#include "profile/PlayerModel.h"

namespace Tolvane::Testing {
namespace {

using Enums::Cars;

// Stands in for the vehicle script of the car models where the build has none yet:
// only its "bottom" marker matters here.
class BottomOnlyVehicleScript : public Component {
public:
    Ref<GameObject> bottom;
    // The field name is the key under which the X5 model below stores the path of its marker, so a
    // different name here would leave the reference unset.
    void visitFields(FieldVisitor& v) override { v.field("bottom", bottom); }
};

class GameDataTest : public SpineTest {};

TEST_F(GameDataTest, TheFourFreeDrivingWorldsHaveNamesAndPictures) {
    const auto& worlds = GameData::instance().gameWorlds;
    ASSERT_EQ(worlds.size(), 4u);
    // The order is part of the check: entry i of the asset must be world i of this list.
    const Enums::GameWorlds order[] = {Enums::GameWorlds::UrgburgCity, Enums::GameWorlds::TheLightHighland,
                                       Enums::GameWorlds::DosserdWest, Enums::GameWorlds::RuzozUvar};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(worlds[i].world, order[i]);
        EXPECT_FALSE(worlds[i].showName.empty());
        // Asserted rather than expected, since the next line goes through the sprite.
        ASSERT_TRUE(worlds[i].sprite) << worlds[i].showName;
        EXPECT_GT(worlds[i].sprite->width(), 0);
    }
    // The instance is the asset loaded from the resource "GameData", not the defaults
    // kept for a missing one.
    EXPECT_EQ(&GameData::instance(), Resources::load<GameData>("GameData"));
}

TEST_F(GameDataTest, CarDataIsCachedForTheSameCarAndReplacedForAnother) {
    GameData& data = GameData::instance();
    // Only holds while no car data has been asked for, so it stands before the first lookup.
    EXPECT_FALSE(data.cachedCarData);
    CarData* x5 = data.getCarData(Cars::X5);
    ASSERT_NE(x5, nullptr);
    EXPECT_EQ(x5->car, Cars::X5);
    // The returned pointer is the cached object itself. The same address on the second call shows
    // that the car was not loaded again.
    EXPECT_EQ(data.cachedCarData.get(), x5);
    EXPECT_EQ(data.getCarData(Cars::X5), x5);
    CarData* bmw3 = data.getCarData(Cars::BMW3);
    ASSERT_NE(bmw3, nullptr);
    EXPECT_EQ(bmw3->car, Cars::BMW3);
    EXPECT_EQ(data.cachedCarData.get(), bmw3);
    // The cache follows the selected car.
    PlayerModel::instance().selectedCar(Cars::I8);
    // The lookup goes through the profile's selected car, so it replaces the BMW3 in the cache
    // with the I8.
    EXPECT_EQ(data.getCurrentCarData()->car, Cars::I8);
    // Not a car: none, with a line, and the cache stays.
    LogCapture log;
    EXPECT_EQ(data.getCarData(static_cast<Cars>(42)), nullptr);
    EXPECT_TRUE(log.contains("is not a car"));
    EXPECT_EQ(data.cachedCarData->car, Cars::I8);
}

TEST_F(GameDataTest, EveryCarHasItsDataAndTheDefaultCarIsOwned) {
    // The bound 6 is the value of X5. A car with a higher value would not be covered until the
    // bound is raised.
    for (int i = 0; i <= 6; ++i) {
        auto car = static_cast<Cars>(i);
        CarData* d = GameData::instance().getCarData(car);
        ASSERT_NE(d, nullptr) << Enums::enumName(car);
        EXPECT_EQ(d->car, car);
        EXPECT_FALSE(d->carName.empty());
        // One collider size for each tyre; a shorter or longer list fails.
        EXPECT_EQ(d->wheelColliderSize.size(), CarData::kTyreCount);
        for (auto part : {Enums::Colors::Body, Enums::Colors::Glass, Enums::Colors::Caliper, Enums::Colors::Disk})
            EXPECT_NE(d->getColorHolder(part), nullptr) << Enums::enumName(car);
    }
    EXPECT_TRUE(GameData::instance().getCarData(Cars::X5)->isBought());
}

TEST_F(GameDataTest, BuyingTheCurrentCarSpendsItsPriceOnlyWhenTheMoneySuffices) {
    PlayerModel& profile = PlayerModel::instance();
    // Buying takes no car argument and works on the selected one, so the selection comes first.
    profile.selectedCar(Cars::I8);
    CarData* i8 = GameData::instance().getCurrentCarData();
    ASSERT_NE(i8, nullptr);
    ASSERT_GT(i8->price, profile.money()) << "the test needs a car dearer than the starting money";
    // A refused purchase must leave both sides untouched: the money stays at 75000 and the car
    // stays unowned.
    EXPECT_FALSE(GameData::instance().tryBuyCurrentCar());
    EXPECT_EQ(profile.money(), 75000);
    EXPECT_FALSE(i8->isBought());

    profile.selectedCar(Cars::BMW3);
    CarData* bmw3 = GameData::instance().getCurrentCarData();
    // Guards the premise of this half: if the BMW3 cost more than the profile holds, the purchase
    // below would rightly be refused and the failure would mislead.
    ASSERT_LE(bmw3->price, profile.money());
    EXPECT_TRUE(GameData::instance().tryBuyCurrentCar());
    EXPECT_EQ(profile.money(), 75000 - bmw3->price);
    EXPECT_TRUE(bmw3->isBought());
    // Ownership is stored under the car's name followed by "_bought_", with 1 for bought. Changing
    // the key would lose the cars that players already own.
    EXPECT_EQ(StoredSettings::getInt("BMW3_bought_", 0), 1);
}

TEST_F(GameDataTest, PursuitDataNamesAWorldForEachDifficulty) {
    PursuitLevelData* pursuit = GameData::instance().pursuitDataHolder();
    ASSERT_NE(pursuit, nullptr);
    EXPECT_EQ(pursuit->getSceneName(0), Enums::GameWorlds::TheLightHighland);
    EXPECT_EQ(pursuit->getSceneName(2), Enums::GameWorlds::RuzozUvar);
    for (int i = 0; i <= 6; ++i) {
        // The index operator gives a pointer, checked for null before its lists are read.
        const PursuitLevel* level = (*pursuit)[static_cast<Cars>(i)];
        ASSERT_NE(level, nullptr);
        EXPECT_GE(level->levelTimes.size(), 7u);
        EXPECT_GE(level->moneyBonuses.size(), 6u);
    }
    LogCapture log;
    // Difficulty 3 has no world of its own. The call logs that and falls back to DosserdWest
    // instead of failing.
    EXPECT_EQ(pursuit->getSceneName(3), Enums::GameWorlds::DosserdWest);
    EXPECT_TRUE(log.contains("no world for difficulty 3"));
}

TEST_F(GameDataTest, GameSettingsKeepTheirTwoStoredValues) {
    GameSettings& s = GameSettings::instance();
    EXPECT_TRUE(s.volumeState());
    EXPECT_EQ(s.volume(), 100);
    s.volumeState(false);
    s.volume(35);
    // The fallback of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(StoredSettings::getInt("volume_state", -1), 0);
    EXPECT_EQ(StoredSettings::getInt("volume", -1), 35);
    EXPECT_FALSE(s.volumeState());
    StoredSettings::setInt("volume_state", 7); // any non-zero value is true
    EXPECT_TRUE(s.volumeState());
}

TEST_F(GameDataTest, ACarModelStandsWithItsBottomMarkerOnTheStartPosition) {
    // Registered only when the name is still free, so a real vehicle script is used where there is
    // one. The model file below asks for the component by this name.
    if (!TypeRegistry::hasComponent("VehicleScript"))
        TypeRegistry::registerComponent<BottomOnlyVehicleScript>("VehicleScript");
    std::filesystem::create_directories(dir.file("Vehicles"));
    // Inactive, so that only the placement is tested, not the car's scripts.
    std::ofstream(dir.file("Vehicles/X5.json")) << R"({"objects": [{"name": "X5", "active": false, "position": [3, 0, 0],
        "components": [{"type": "VehicleScript", "bottom": "X5/Body/Bottom"}],
        "children": [{"name": "Body", "position": [0, 0.25, 0], "children": [{"name": "Bottom", "position": [0, -0.75, 1]}]}]}]})";
    std::ofstream(dir.file("Vehicles/BMW3.json")) << R"({"objects": [{"name": "BMW3", "active": false, "position": [1, 1, 1]}]})";
    // From here on models are looked up in the temporary folder, which holds X5 and BMW3 but no
    // I8. The last check relies on that gap.
    Resources::root(dir.path());
    Worlds::createEmpty("Road");

    GameObject* start = GameObject::create("StartPosition");
    start->position({10, 2, 5});
    // The car is moved so that its marker, not its origin, lands on the start. The marker lies at
    // y 0.25 - 0.75 = -0.5 and z 1 from the origin, so for a start at (10, 2, 5) the origin goes
    // to (10, 2.5, 4). The 3 in the file's own position drops out.
    GameObject* car = GameData::instance().getCarModel(Cars::X5, *start);
    ASSERT_NE(car, nullptr);
    EXPECT_FALSE(car->activeSelf()) << "activation is the caller's business";
    Vector3 marker = car->findChild("Body/Bottom")->position();
    EXPECT_NEAR(marker.x, 10, 1e-4);
    EXPECT_NEAR(marker.y, 2, 1e-4);
    EXPECT_NEAR(marker.z, 5, 1e-4);

    // Turned like the start; its position is set before the turn.
    Quaternion turn = Quaternion::euler({0, 90, 0});
    // The origin is again (10, 2.5, 4), worked out from the unturned marker. The turn then swings
    // the car about its origin, so the marker itself is no longer on the start, and the checks
    // look at the origin.
    GameObject* turned = GameData::instance().getCarModel(Cars::X5, {10, 2, 5}, turn);
    EXPECT_NEAR(turned->position().x, 10, 1e-4);
    EXPECT_NEAR(turned->position().y, 2.5f, 1e-4);
    EXPECT_NEAR(turned->position().z, 4, 1e-4);
    // A quaternion and its negative describe the same rotation, so the sign of the dot product is
    // dropped. A value of 1 means equal rotations.
    EXPECT_NEAR(std::abs(Quaternion::dot(turned->rotation(), turn)), 1.0f, 1e-4);

    LogCapture log;
    GameObject* plain = GameData::instance().getCarModel(Cars::BMW3, *start); // no marker: its origin
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(log.contains("Vehicles/BMW3 has no bottom marker"));
    // The model's own x of 1 is replaced by the start's 10.
    EXPECT_NEAR(plain->position().x, 10, 1e-4);
    EXPECT_EQ(GameData::instance().getCarModel(Cars::I8, *start), nullptr);
    EXPECT_TRUE(log.contains("Resource not found: \"Vehicles/I8\""));
}

TEST_F(GameDataTest, AMissingOrBrokenSingletonAssetIsReportedAndReadsAsDefaults) {
    // The closing brace is left out on purpose, so the whole file fails to parse. The GameData
    // file is the other case: valid JSON with a world name that is no member.
    std::ofstream(dir.file("GameSettings.json")) << "{\"type\": \"GameSettings\"";
    std::ofstream(dir.file("GameData.json")) << R"({"type": "GameData", "gameWorlds": [{"world": "Moon"}]})";
    Resources::root(dir.path());
    LogCapture log;
    GameSettings& settings = GameSettings::instance();
    EXPECT_TRUE(log.contains("invalid JSON"));
    EXPECT_TRUE(log.contains("Data asset \"GameSettings\" could not be loaded"));
    // Even after the failed load the caller gets a usable object, with the default volume.
    EXPECT_EQ(settings.volume(), 100);
    GameData& data = GameData::instance();
    EXPECT_TRUE(log.contains("field 'gameWorlds[0].world': no member named \"Moon\""));
    // The entry with the unknown world is not kept half filled: the list stays empty.
    EXPECT_TRUE(data.gameWorlds.empty());
    EXPECT_EQ(data.getCarData(Cars::X5), nullptr); // no car data in this folder: none, no crash
    // Once the file is right, the next use loads it.
    std::ofstream(dir.file("GameSettings.json")) << R"({"type": "GameSettings"})";
    // A failed load must not be remembered as the instance. Because the pointer is still empty,
    // the next call tries the file again and finds the corrected one.
    EXPECT_TRUE(GameSettings::privateInstance.get() == nullptr);
    GameSettings::instance();
    EXPECT_TRUE(GameSettings::privateInstance);
}

} // namespace
} // namespace Tolvane::Testing
