// The per-car stored values: the key scheme, ownership, wheels, heights, camber,
// sliders, the assist ranges and the colour stores; and car data files with mistakes.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "core/GameData.h"
#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "platform/store/StoredSettings.h"
#include "profile/CarData.h"
#include "support/test_support.h"

namespace Tolvane::Testing {
namespace {

using namespace Tolvane::Platform;
using Enums::Colors;
using Enums::Sliders;

// Loads a car's data by the enum member's name, so X5 comes from "CarsData/X5". A car without an
// asset is reported by that name.
CarData& car(Enums::Cars c) {
    CarData* d = Resources::load<CarData>("CarsData/" + std::string(Enums::enumName(c)));
    EXPECT_NE(d, nullptr) << Enums::enumName(c);
    return *d;
}

// Every key one car's operations write.
std::set<std::string> writeEverything(CarData& d) {
    // Starts from an empty store, so the returned set holds this car's keys alone.
    StoredSettings::deleteAll();
    d.isBought(true);
    d.selectedCarDiskPath("Wheels/Prefabs/Disk_9");
    d.selectedCarTyrePath("Wheels/Prefabs/Tyre_2");
    d.diskIndex(9);
    d.tyreIndex(2);
    // These four setters store a physical value and also the matching slider position. The
    // position keys are the same ones the slider loop below writes, so only the four physical keys
    // add to the total.
    d.setFrontBodyHeight(0.3f);
    d.setBackBodyHeight(0.6f);
    d.setWheelThickness(0.4f, true);
    d.setWheelChambers(0.7f);
    // Goes through all 17 slider numbers on purpose. Those a car does not keep are dropped by the
    // setter, which is why the expected total counts just 11.
    for (int s = 0; s <= 16; ++s) d.setCarSettingsSliderValue(0.25f, static_cast<Sliders>(s));
    // Seven keys a part: four colour channels, two picker coordinates and one slider position, 28
    // in all.
    for (Colors part : {Colors::Body, Colors::Glass, Colors::Caliper, Colors::Disk}) {
        d.setCarSpecificColor(part, Color{0.1f, 0.2f, 0.3f, 0.4f});
        d.setColorPickerPointerPosition(part, Vector2{0.3f, 0.7f});
        d.setColorPickerSliderPointerPosition(part, 0.9f);
    }
    auto keys = StoredSettings::keys();
    return {keys.begin(), keys.end()};
}

// Key schemes built from a name prefix can run into each other when one name begins another, as X5
// does X5M. The test gathers the 48 keys of each of the seven cars in one map and fails when a key
// turns up twice.
TEST(CarDataKeys, TheKeysOfTwoCarsNeverCollide) {
    std::map<std::string, std::string> owner; // key -> car
    for (int i = 0; i <= 6; ++i) {
        auto c = static_cast<Enums::Cars>(i);
        std::string member(Enums::enumName(c));
        auto keys = writeEverything(car(c));
        // 5 paths and indices, 4 heights/widths/cambers, 11 sliders, 4 parts x (4 + 2 + 1).
        EXPECT_EQ(keys.size(), 5u + 4u + 11u + 28u) << member;
        for (const auto& k : keys) {
            // A prefix check alone is not enough, since a key of X5M also starts with "X5". The
            // map below settles whose key it is.
            EXPECT_EQ(k.rfind(member, 0), 0u) << k << " does not start with " << member;
            // emplace leaves an existing entry untouched, so on a clash the iterator points at the
            // car that claimed the key first and the message can name both.
            auto [it, fresh] = owner.emplace(k, member);
            EXPECT_TRUE(fresh) << k << " is a key of " << it->second << " and of " << member;
        }
    }
    StoredSettings::deleteAll();
    // And a write of one car is not seen by another.
    car(Enums::Cars::X5).tyreIndex(4);
    // Written second, so a shared key would turn the 4 of X5 into 1.
    car(Enums::Cars::X5M).tyreIndex(1);
    EXPECT_EQ(StoredSettings::getInt("X5_tyre_index", -1), 4);
    EXPECT_EQ(StoredSettings::getInt("X5M_tyre_index", -1), 1);
}

// Pins the spelling of the stored names. They are the link to values already saved on a device, so
// renaming one would make its old value unreachable.
TEST(CarDataKeys, TheKeysAreExactlyTheSchemesOnes) {
    CarData& d = car(Enums::Cars::BMW3);
    d.setFrontBodyHeight(0.5f);
    d.setWheelChambers(0.5f);
    d.setCarSettingsSliderValue(0.8f, Sliders::BrakeAssist);
    d.setCarSpecificColor(Colors::Body, Color{0.5f, 0.25f, 1.0f, 1.0f});
    d.setColorPickerPointerPosition(Colors::Glass, Vector2{0.1f, 0.9f});
    d.setColorPickerSliderPointerPosition(Colors::Disk, 0.3f);
    // Twelve names from six calls: two for the height, two for the camber, one for the assist,
    // four channels, two coordinates and one picker slider. The irregular underscores and the
    // spelling "breakeAssist" are part of the keys and must stay.
    const char* expected[] = {"BMW3front_height",     "BMW3_bodyFrontHeightvalue", "BMW3wheel_cambers",
                              "BMW3_wheelCambervalue", "BMW3_breakeAssist",         "BMW3_bodyColor_R",
                              "BMW3_bodyColor_G",     "BMW3_bodyColor_B",          "BMW3_bodyColor_A",
                              "BMW3glassColorpicker_X_", "BMW3glassColorpicker_Y_", "BMW3diskColorslider"};
    for (const char* k : expected) EXPECT_TRUE(StoredSettings::hasKey(k)) << k;
    // hasKey finds a missing name, the count finds an extra one. This relies on the store being
    // empty when the test begins.
    EXPECT_EQ(StoredSettings::keys().size(), std::size(expected));
    EXPECT_FLOAT_EQ(StoredSettings::getFloat("BMW3_bodyColor_G", -1), 0.25f);
    EXPECT_EQ(d.carPath(), "Vehicles/BMW3");
    EXPECT_EQ(d.carIconPath(), "Vehicles/Icons/BMW3");
}

// A small car definition of our own, so the expectations do not hang on the game's values.
class CarDataTest : public ::testing::Test {
protected:
    // Writes the colour holders and the car into a temporary directory, points Resources at it and
    // loads the car. All files must exist before the load, because the car refers to its holders
    // by name and a name that cannot be found makes the load fail.
    void SetUp() override {
        // The one holder with defaults of its own; the colour test expects exactly these numbers
        // back.
        std::ofstream(dir.file("Body.json")) << R"({"type": "ColorPickerHolder", "carName": "X5", "colorType": "Body",
            "defaultColor": [0.2, 0.4, 0.6, 1], "defaultColorPointerPosition": [0.25, 0.75], "defaultSliderValue": 0.8})";
        for (const char* part : {"Glass", "Caliper", "Disk"})
            std::ofstream(dir.file(std::string(part) + ".json"))
                << R"({"type": "ColorPickerHolder", "carName": "X5", "colorType": ")" << part << "\"}";
        // The two wheel arrays have one entry per tyre index, 0 to 5. The ranges are pairs of
        // lowest and highest value, and differ from each other so that a mixed-up field shows in
        // the results.
        std::ofstream(dir.file("X5.json")) << R"({"type": "CarData", "car": "X5", "carName": "Test X5", "price": 100,
            "isBoughtByDefault": false, "engineBalance": 0.35,
            "tcDefaultMinMax": [0.2, 0.6], "brakeAssistMinMax": [0.05, 0.5], "antiRollMinMax": [0, 1], "steeringAssistMinMax": [0.5, 1],
            "wheelSizeInPercents": [100, 110, 120, 130, 140, 150], "wheelColliderSize": [0.36, 0.4, 0.3, 0.36, 0.36, 0.36],
            "wheelSizeMinMax": [1, 2], "bodyHeightMinMax": [0.1, 0.5], "defaultDiskIndex": 3, "defaultTyreIndex": 2,
            "defaultSizeSliderValue": 1.25, "bodyColorHolder": "Body", "glassColorHolder": "Glass",
            "caliperColorHolder": "Caliper", "diskColorHolder": "Disk"})";
        Resources::root(dir.path());
        data = Resources::load<CarData>("X5");
        ASSERT_NE(data, nullptr);
    }
    // The test framework builds a new fixture for each test, so files added by one test are not
    // there for the next.
    TempDir dir;
    // Comes from Resources and is not deleted here.
    CarData* data = nullptr;
};

TEST_F(CarDataTest, OwnershipIsTheStoredOneOrTheDefault) {
    EXPECT_FALSE(data->isBought());
    // A value other than 1 falls through to the default, which is false here.
    StoredSettings::setInt("X5_bought_", 2); // only 1 means bought
    EXPECT_FALSE(data->isBought());
    data->isBought(true);
    EXPECT_EQ(StoredSettings::getInt("X5_bought_", -1), 1);
    EXPECT_TRUE(data->isBought());
    data->isBought(false);
    // The default is still consulted after isBought(false), so a car bought by default cannot be
    // marked as not owned this way.
    data->isBoughtByDefault = true;
    EXPECT_TRUE(data->isBought());
}

TEST_F(CarDataTest, DisksAndTyresDefaultToTheCarsOwn) {
    // The path is built from the default index: 3 gives Disk_3, and tyre 2 gives Tyre_2.
    EXPECT_EQ(data->selectedCarDiskPath(), "Wheels/Prefabs/Disk_3");
    EXPECT_EQ(data->selectedCarTyrePath(), "Wheels/Prefabs/Tyre_2");
    EXPECT_EQ(data->diskIndex(), 3);
    EXPECT_EQ(data->tyreIndex(), 2);
    EXPECT_EQ(data->getAlreadySelectedCarDiskTyreSiblingIndex(Enums::DiskOrTyre::Disk), 3);
    EXPECT_EQ(data->getAlreadySelectedCarDiskTyreSiblingIndex(Enums::DiskOrTyre::Tyre), 2);
    // The sibling index is another way to the same disk and tyre indices, so the plain getters
    // must see these writes.
    data->setAlreadySelectedCarDiskTyreSiblingIndex(5, Enums::DiskOrTyre::Tyre);
    data->setAlreadySelectedCarDiskTyreSiblingIndex(11, Enums::DiskOrTyre::Disk);
    // 4 is neither Disk nor Tyre. The call must leave both values alone, as the 5 and 11 below
    // confirm.
    data->setAlreadySelectedCarDiskTyreSiblingIndex(7, static_cast<Enums::DiskOrTyre>(4)); // nothing
    EXPECT_EQ(data->tyreIndex(), 5);
    EXPECT_EQ(data->diskIndex(), 11);
    EXPECT_EQ(StoredSettings::getInt("X5_tyre_index", -1), 5);
}

TEST_F(CarDataTest, TheTyreIndexIsCachedAfterItsFirstRead) {
    // -1 marks a copy not yet filled; it cannot be mistaken for a real index because those start
    // at 0.
    EXPECT_EQ(data->cachedTyreIndex, -1);
    StoredSettings::setInt("X5_tyre_index", 4);
    EXPECT_EQ(data->tyreIndex(), 4);
    StoredSettings::setInt("X5_tyre_index", 1); // not seen: the copy is used
    EXPECT_EQ(data->tyreIndex(), 4);
    // The setter updates the copy and the store together. Only a write that goes round it, like
    // the one above, is missed.
    data->tyreIndex(0);
    EXPECT_EQ(data->tyreIndex(), 0);
    EXPECT_EQ(StoredSettings::getInt("X5_tyre_index", -1), 0);
}

// Each setter takes a slider position from 0 to 1, stores both the position and the physical value
// derived from it, and returns the latter. The test checks all three.
TEST_F(CarDataTest, SliderPositionsMapToTheirPhysicalValues) {
    struct Case {
        const char* label;
        std::function<float(float)> set;
        float s, value;
        const char* physicalKey;
        Sliders slider;
    };
    // Heights run over the asset's [0.1, 0.5], so 0.5 gives 0.1 + 0.5 * 0.4 = 0.3. Camber runs
    // from -10 to 10 with 0 in the middle. Width is 1 plus the position, so 0.4 gives 1.4.
    const Case cases[] = {
        {"front height", [&](float s) { return data->setFrontBodyHeight(s); }, 0.5f, 0.3f, "X5front_height", Sliders::FrontHeight},
        {"back height", [&](float s) { return data->setBackBodyHeight(s); }, 1.0f, 0.5f, "X5back_height", Sliders::BackHeight},
        {"camber at 0", [&](float s) { return data->setWheelChambers(s); }, 0.0f, -10.0f, "X5wheel_cambers", Sliders::Camber},
        {"camber at 0.5", [&](float s) { return data->setWheelChambers(s); }, 0.5f, 0.0f, "X5wheel_cambers", Sliders::Camber},
        {"camber at 1", [&](float s) { return data->setWheelChambers(s); }, 1.0f, 10.0f, "X5wheel_cambers", Sliders::Camber},
        {"wheel width", [&](float s) { return data->setWheelThickness(s, true); }, 0.4f, 1.4f, "X5wheel_thickness",
         Sliders::WheelThickness},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.set(c.s), c.value) << c.label;
        // The fallback of -99 lies outside every range used here, so a missing key cannot pass for
        // a stored value.
        EXPECT_FLOAT_EQ(StoredSettings::getFloat(c.physicalKey, -99), c.value) << c.label;
        EXPECT_FLOAT_EQ(data->getCarSettingsSliderValue(c.slider), c.s) << c.label;
    }
    // The getters show the last write to each value, so the camber is the 10 of the final camber
    // case.
    EXPECT_FLOAT_EQ(data->frontBodyHeight(), 0.3f);
    EXPECT_FLOAT_EQ(data->backBodyHeight(), 0.5f);
    EXPECT_FLOAT_EQ(data->wheelCambers(), 10.0f);
    EXPECT_FLOAT_EQ(data->wheelThickness(), 1.4f);
}

TEST_F(CarDataTest, WheelWidthWithoutSavingStoresNothing) {
    // With false the setter only calculates: the caller gets 1.4 for a preview, while neither the
    // width nor its slider position is saved, and the getter still answers 1.
    EXPECT_FLOAT_EQ(data->setWheelThickness(0.4f, false), 1.4f);
    EXPECT_FALSE(StoredSettings::hasKey("X5wheel_thickness"));
    EXPECT_FALSE(StoredSettings::hasKey("X5_wheelThickvalue"));
    EXPECT_FLOAT_EQ(data->wheelThickness(), 1.0f);
}

TEST_F(CarDataTest, UnsetValuesReadTheirDefaults) {
    EXPECT_FLOAT_EQ(data->wheelCambers(), 0.5f);
    // An unset height reads 0, which no slider position from 0 to 1 produces with the range [0.1,
    // 0.5].
    EXPECT_FLOAT_EQ(data->frontBodyHeight(), 0.0f);
    struct Case {
        Sliders slider;
        float value;
    };
    // Wheel size and engine balance take their defaults from the car's own file, 1.25 and 0.35.
    // The other defaults are fixed in the code.
    const Case cases[] = {{Sliders::WheelSize, 1.25f}, {Sliders::FrontHeight, 0},  {Sliders::BackHeight, 0},
                          {Sliders::WheelThickness, 0}, {Sliders::Suspension, 1},  {Sliders::AntiRoll, 0},
                          {Sliders::TC, 0},             {Sliders::BrakeAssist, 0}, {Sliders::SteeringAssist, 0},
                          {Sliders::EngineBalance, 0.35f}, {Sliders::Camber, 0.5f}, {Sliders::Turbo, 0},
                          {Sliders::SuspensionBalance, 0}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(data->getCarSettingsSliderValue(c.slider), c.value) << Enums::enumName(c.slider);
    // Sliders a car does not keep are neither read nor written.
    data->setCarSettingsSliderValue(0.7f, Sliders::Turbo);
    // Covers two rules at once: reading a default does not save it, and the write to Turbo was
    // dropped.
    EXPECT_TRUE(StoredSettings::keys().empty());
    EXPECT_FLOAT_EQ(data->getCarSettingsSliderValue(Sliders::Turbo), 0);
}

TEST_F(CarDataTest, AssistsSpanTheirRanges) {
    data->setCarSettingsSliderValue(0.5f, Sliders::TC);
    data->setCarSettingsSliderValue(1.0f, Sliders::BrakeAssist);
    data->setCarSettingsSliderValue(0.25f, Sliders::AntiRoll);
    data->setCarSettingsSliderValue(0.0f, Sliders::SteeringAssist);
    EXPECT_FLOAT_EQ(data->getTC(), 0.4f);
    EXPECT_FLOAT_EQ(data->getBrakeAssist(), 0.5f);
    EXPECT_FLOAT_EQ(data->getAntiRoll(), 0.25f);
    EXPECT_FLOAT_EQ(data->getSteeringAssist(), 0.5f);
}

TEST_F(CarDataTest, WheelGeometryFollowsTheSizeAndTheTyre) {
    // Returns the size, the collider radius and the mesh scale. The radius is size times the
    // tyre's collider entry, halved: 1.5 * 0.36 / 2 = 0.27. The scale is the percentage entry over
    // 100.
    auto [size, radius, scale] = data->wheelSize(1.5f, 0);
    EXPECT_FLOAT_EQ(size, 1.5f);
    EXPECT_FLOAT_EQ(radius, 0.27f);
    EXPECT_FLOAT_EQ(scale, 1.0f);
    data->tyreIndex(1);
    // A negative index asks for the car's current tyre, set to 1 just above: 2 * 0.4 / 2 = 0.4 and
    // 110 / 100 = 1.1.
    auto [s2, r2, m2] = data->wheelSize(2.0f, -1); // the stored tyre
    EXPECT_FLOAT_EQ(s2, 2.0f);
    EXPECT_FLOAT_EQ(r2, 0.4f);
    EXPECT_FLOAT_EQ(m2, 1.1f);
    EXPECT_TRUE(StoredSettings::keys() == std::vector<std::string>{"X5_tyre_index"}) << "wheelSize stores nothing";
    LogCapture log;
    // An index past the arrays is logged and still yields a usable wheel: 1 * 0.36 / 2 = 0.18.
    auto [s3, r3, m3] = data->wheelSize(1.0f, 17);
    EXPECT_TRUE(log.contains("tyre index 17 is beyond the wheel arrays"));
    EXPECT_FLOAT_EQ(r3, 0.18f);
    (void)s3;
    (void)m3;
}

TEST_F(CarDataTest, ColourStoresDefaultToTheirAssetAndKeepTheirValues) {
    Color c = data->getCarSpecificColor(Colors::Body);
    EXPECT_EQ(c, (Color{0.2f, 0.4f, 0.6f, 1.0f}));
    EXPECT_EQ(data->getColorPickerPointerPosition(Colors::Body), (Vector2{0.25f, 0.75f}));
    EXPECT_FLOAT_EQ(data->getColorPickerSliderPointerPosition(Colors::Body), 0.8f);
    // Caliper and Body have separate stores, so the body must still read its default afterwards.
    data->setCarSpecificColor(Colors::Caliper, Color{1, 0, 0, 1});
    EXPECT_EQ(data->getCarSpecificColor(Colors::Caliper), (Color{1, 0, 0, 1}));
    EXPECT_EQ(data->getCarSpecificColor(Colors::Body), (Color{0.2f, 0.4f, 0.6f, 1.0f}));
    EXPECT_EQ(data->getColorHolder(Colors::Glass)->returnType(), "glassColor");
    // A part without a store gives null, so callers with an unchecked part number must test the
    // result.
    EXPECT_EQ(data->getColorHolder(static_cast<Colors>(8)), nullptr);
    LogCapture log;
    data->setCarSpecificColor(static_cast<Colors>(8), Color{}); // a caller error: logged, nothing stored
    EXPECT_TRUE(log.contains("no colour store for part 8"));
    // The four channels of the caliper colour. Neither the default reads nor the refused write
    // added a key.
    EXPECT_EQ(StoredSettings::keys().size(), 4u);
}

// Separates two kinds of mistake. A value of the wrong type or a reference to a missing resource
// fails the whole asset and gives null, while an absent field or a short array is logged, filled
// in and the car still loads.
TEST_F(CarDataTest, FilesWithMistakesAreReportedByFileAndField) {
    std::ofstream(dir.file("Wrong.json")) << R"({"type": "CarData", "car": "X5", "price": "cheap"})";
    std::ofstream(dir.file("BMW3.json")) << R"({"type": "CarData", "price": 10, "wheelColliderSize": [0.3, 0.3],
        "tcDefaultMinMax": [0.5], "bodyColorHolder": "Body"})";
    // The holder is named but does not exist, which is fatal. Leaving the field out, as BMW3.json
    // does with the disk holder, is only reported.
    std::ofstream(dir.file("Holes.json")) << R"({"type": "CarData", "car": "I8", "glassColorHolder": "Nowhere"})";
    LogCapture log;
    EXPECT_EQ(Resources::load<CarData>("Wrong"), nullptr);
    EXPECT_TRUE(log.contains("Wrong.json: CarData: field 'price'")) << "a wrong type fails the asset";
    EXPECT_EQ(Resources::load<CarData>("Holes"), nullptr);
    EXPECT_TRUE(log.contains("field 'glassColorHolder': resource \"Nowhere\" is missing"));

    CarData* partial = Resources::load<CarData>("BMW3"); // loads, each gap reported and filled
    ASSERT_NE(partial, nullptr);
    EXPECT_TRUE(log.contains("CarsData/BMW3.json: CarData: field 'car' is missing"));
    EXPECT_EQ(partial->car, Enums::Cars::BMW3);
    EXPECT_TRUE(log.contains("field 'wheelColliderSize' needs an entry for each of the 6 tyres, has 2"));
    EXPECT_TRUE(log.contains("field 'tcDefaultMinMax' needs 2 entries"));
    EXPECT_TRUE(log.contains("field 'diskColorHolder' is missing"));
    // Two entries were given. The list is filled up to six so that each tyre index has a value.
    EXPECT_EQ(partial->wheelColliderSize.size(), 6u);
    // 5 is the last tyre index, well beyond the two entries in the file.
    auto [size, radius, scale] = partial->wheelSize(1.0f, 5); // no read past the array
    EXPECT_GT(radius, 0);
    (void)size;
    (void)scale;
    // With nothing stored the TC slider stands at 0, so this is the lower end of the range that
    // replaced the one-entry list; the lone 0.5 from the file is not used.
    EXPECT_FLOAT_EQ(partial->getTC(), 0.05f);
}

} // namespace
} // namespace Tolvane::Testing
