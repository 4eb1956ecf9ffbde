// The body and wheel customizers: a car created the way the session and the garage
// create it is dressed from the stored values of its car (also after the game was
// closed and started again), from another player's published values, and by the
// garage's operations; bad stored values read as their defaults.

#include <cmath>
#include <functional>

#include "customization/customization_fixture.h"
#include "customization/VehicleCustomizerData.h"
#include "platform/base/Log.h"

namespace Tolvane::Testing {
namespace {

using Enums::Cars;
using Enums::Colors;
using Enums::Sliders;

// The corrupt-store cases below spell their keys with the prefix "BMW850_", so another car here
// needs other keys there.
constexpr Cars kCar = Cars::BMW850;

// Everything the garage can store for one car, and what the car must then show.
struct Stored {
    // The four colours all differ, so a colour that lands on the wrong part fails the check. The
    // glass alpha of 0.3 is also what makes the glass count as transparent.
    Color body{0.2f, 0.4f, 0.6f, 1};
    Color glass{0.1f, 0.5f, 0.2f, 0.3f};
    Color caliper{0.9f, 0.8f, 0.1f, 1};
    Color disk{0.3f, 0.1f, 0.7f, 1};
};

// Goes through the setters of the car data, as opposed to the raw store keys. expectDressed
// repeats the numbers used here by hand (disk 7, tyre 3, size 1.5, width 1.8, heights 0.15 and
// 0.3), so the two must change together.
void storeEverything(CarData& d, const Stored& s) {
    // Path and index are separate values: the path names the model to mount, while the index picks
    // the tyre's entry in tables such as wheelColliderSize. They must name the same tyre for the
    // checks to hold.
    d.selectedCarTyrePath("Wheels/Prefabs/Tyre_3");
    d.tyreIndex(3);
    d.selectedCarDiskPath("Wheels/Prefabs/Disk_7");
    d.diskIndex(7);
    d.setCarSettingsSliderValue(1.5f, Sliders::WheelSize);
    d.setWheelThickness(0.8f, true); // width factor 1.8
    d.setWheelChambers(0.25f);       // -5 degrees over -10..10
    d.setFrontBodyHeight(0.5f);      // 0.15 over 0..0.3
    d.setBackBodyHeight(1.0f);       // 0.3
    d.setCarSettingsSliderValue(0.5f, Sliders::Suspension);
    d.setCarSettingsSliderValue(1.0f, Sliders::TC);
    d.setCarSettingsSliderValue(0.0f, Sliders::BrakeAssist);
    d.setCarSettingsSliderValue(0.5f, Sliders::AntiRoll);
    d.setCarSettingsSliderValue(0.25f, Sliders::SteeringAssist);
    d.setCarSpecificColor(Colors::Body, s.body);
    d.setCarSpecificColor(Colors::Glass, s.glass);
    d.setCarSpecificColor(Colors::Caliper, s.caliper);
    d.setCarSpecificColor(Colors::Disk, s.disk);
}

class DressedCarTest : public CustomizationTest {
protected:
    // Compares every part of the car with what storeEverything wrote. The fatal assertions leave
    // only this helper, so a caller carries on after one fails.
    void expectDressed(GameObject* car, const Stored& s) {
        ASSERT_NE(car, nullptr);
        CarData& d = data(kCar);
        auto* controller = car->getComponent<CarController>();
        auto* wheels = car->getComponent<VehicleWheelsCustomizer>();
        ASSERT_NE(controller, nullptr);
        ASSERT_NE(wheels, nullptr);
        // The tyre's table radius belongs to the largest wheel size, so it is scaled by stored
        // size over maximum size. A stored size equal to the maximum would give the table value
        // itself.
        const float radius = d.wheelColliderSize[3] * 1.5f / d.wheelSizeMinMax[1];
        for (int w = 0; w < 4; ++w) {
            SCOPED_TRACE(kWheelNames[w]);
            WheelCollider* wc = collider(car, w);
            ASSERT_NE(wc, nullptr);
            EXPECT_FLOAT_EQ(wc->radius, radius);
            // Follows the order of kWheelNames: 0 and 2 are the front wheels, 0 and 1 the left
            // ones.
            const bool front = w == 0 || w == 2;
            // The height is added to the model's 0.2, giving 0.35 at the front and 0.5 at the
            // back.
            EXPECT_NEAR(wc->suspensionDistance, 0.2f + (front ? 0.15f : 0.3f), 1e-5f) << "the model's travel + the height";
            // The suspension slider at 0.5 gives these two values; a car with nothing stored keeps
            // a spring of 39500, so they show that the slider was applied.
            EXPECT_FLOAT_EQ(wc->spring, 55000);
            EXPECT_FLOAT_EQ(wc->damper, 5500);
            EXPECT_FLOAT_EQ(kitWheel(car, w)->camber, -5);
            // The mounted disk and tyre: the catalogue's models at the width's offset.
            GameObject* r = rim(car, w);
            ASSERT_NE(r, nullptr);
            // The disk is child 0 and the tyre child 1. The other tests in this file index the
            // rim's children the same way.
            ASSERT_EQ(r->childCount(), 2u) << "the replaced models are gone";
            EXPECT_EQ(r->child(0)->name(), "Disk_7");
            EXPECT_EQ(r->child(1)->name(), "Tyre_3");
            // The offset is the width factor over 18, so 1.8 gives 0.1. It is positive on the left
            // wheels and negative on the right, which moves the parts to opposite sides.
            const float x = (w < 2 ? 1.0f : -1.0f) * 1.8f / 18.0f;
            for (int part = 0; part < 2; ++part) {
                EXPECT_NEAR(r->child(part)->localPosition().x, x, 1e-5f);
                EXPECT_FLOAT_EQ(r->child(part)->localScale().x, 1.8f);
            }
            EXPECT_EQ(r->child(0)->getComponent<MeshRenderer>()->color, s.disk);
            // Two scales work together: the rim carries the tyre's own percentage, its parent the
            // stored wheel size of 1.5.
            EXPECT_FLOAT_EQ(r->localScale().x, d.wheelSizeInPercents[3] / 100.0f);
            EXPECT_FLOAT_EQ(r->parent()->localScale().x, 1.5f);
            // The brakes grow with the wheel: 0.75 * 1.5 = 1.125.
            EXPECT_FLOAT_EQ(wheels->wheelBrakes[static_cast<std::size_t>(w)]->localScale().x, 0.75f * 1.5f);
            EXPECT_EQ(wheels->wheelCaliper[static_cast<std::size_t>(w)]->color, s.caliper);
        }
        EXPECT_EQ(rendererAt(car, "Model/BodyPaint")->color, s.body);
        EXPECT_EQ(rendererAt(car, "Model/Glass")->color, s.glass);
        EXPECT_TRUE(rendererAt(car, "Model/Glass")->transparent());
        // The first smoke colour follows the disk colour.
        EXPECT_EQ(controller->smokeColor(0), s.disk);
        // Sliders run from the minimum to the maximum of their range: 1 gives the upper end, 0 the
        // lower end and 0.5 the middle. The steering value of 0.25 is used as it is.
        EXPECT_FLOAT_EQ(controller->TCSStrength, d.tcDefaultMinMax[1]);
        EXPECT_FLOAT_EQ(controller->ABSThreshold, d.brakeAssistMinMax[0]);
        EXPECT_FLOAT_EQ(controller->ESPStrength, (d.antiRollMinMax[0] + d.antiRollMinMax[1]) * 0.5f);
        EXPECT_FLOAT_EQ(controller->steerHelperLinearVelStrength, 0.25f);
    }
};

TEST_F(DressedCarTest, StoredValuesDressTheCreatedCarAlsoAfterARestart) {
    const Stored s;
    storeEverything(data(kCar), s);
    expectDressed(createCar(kCar), s);
    // The restart destroys the engine, clears the resource cache and reopens the store, so the
    // second car has to be dressed from what was written to disk.
    restart();
    expectDressed(createCar(kCar), s);
}

TEST_F(CustomizationTest, ACarWithNothingStoredKeepsItsDesignAndStoresNothing) {
    GameObject* car = createCar(kCar);
    ASSERT_NE(car, nullptr);
    // Checked before anything else touches the car data, so a key found here would come from
    // creating the car.
    EXPECT_TRUE(StoredSettings::keys().empty()) << "dressing a car writes no stored value";
    CarData& d = data(kCar);
    auto* controller = car->getComponent<CarController>();
    for (int w = 0; w < 4; ++w) {
        SCOPED_TRACE(kWheelNames[w]);
        WheelCollider* wc = collider(car, w);
        // No size factor here: without a stored size the wheel has the radius of the default
        // tyre's table entry.
        EXPECT_FLOAT_EQ(wc->radius, d.wheelColliderSize[static_cast<std::size_t>(d.defaultTyreIndex)]) << "the full-size wheel";
        EXPECT_FLOAT_EQ(wc->suspensionDistance, 0.2f);
        EXPECT_FLOAT_EQ(wc->spring, 39500) << "the model's own spring";
        EXPECT_EQ(rim(car, w)->child(0)->name(), "Disk_" + std::to_string(d.defaultDiskIndex));
        EXPECT_EQ(rim(car, w)->child(1)->name(), "Tyre_" + std::to_string(d.defaultTyreIndex));
        EXPECT_FLOAT_EQ(kitWheel(car, w)->camber, 0.5f);
    }
    EXPECT_FLOAT_EQ(controller->TCSStrength, 1.0f) << "the model's own aid";
    EXPECT_EQ(rendererAt(car, "Model/BodyPaint")->color, d.getCarSpecificColor(Colors::Body));
}

// A corrupt store: each bad value reads as its default, with one log line, and the
// car is still dressed.
TEST_F(CustomizationTest, BadStoredValuesReadAsTheirDefaultsWithOneLogLine) {
    // One corrupt value: store writes it before the car is created, logFragment is the text its
    // log line must contain, and check looks at the finished car.
    struct Case {
        const char* what;
        std::function<void(CarData&)> store;
        const char* logFragment;
        std::function<void(GameObject*, CarData&)> check;
    };
    const std::vector<Case> cases = {
        {"a colour channel above 1", [](CarData&) { StoredSettings::setFloat("BMW850_bodyColor_G", 7.0f); },
         "bodyColor has a channel outside 0..1",
         [](GameObject* car, CarData& d) {
             auto* h = d.getColorHolder(Colors::Body);
             EXPECT_FLOAT_EQ(rendererAt(car, "Model/BodyPaint")->color.g, h->defaultColor.g);
         }},
        {"a negative glass alpha", [](CarData&) { StoredSettings::setFloat("BMW850_glassColor_A", -0.5f); },
         "glassColor has a channel outside 0..1",
         [](GameObject* car, CarData& d) {
             EXPECT_FLOAT_EQ(rendererAt(car, "Model/Glass")->color.a, d.getColorHolder(Colors::Glass)->defaultColor.a);
         }},
        {"a tyre index past the catalogue", [](CarData&) { StoredSettings::setInt("BMW850_tyre_index", 99); },
         "stored tyre index 99 is outside the catalogue",
         [](GameObject* car, CarData& d) {
             EXPECT_FLOAT_EQ(collider(car, 0)->radius, d.wheelColliderSize[static_cast<std::size_t>(d.defaultTyreIndex)]);
         }},
        {"a disk index below 0", [](CarData&) { StoredSettings::setInt("BMW850_disk_index", -3); },
         "stored disk index -3 is outside the catalogue",
         [](GameObject*, CarData& d) { EXPECT_EQ(d.diskIndex(), d.defaultDiskIndex); }},
        {"a disk model past the catalogue", [](CarData& d) { d.selectedCarDiskPath("Wheels/Prefabs/Disk_99"); },
         "no wheel model at \"Wheels/Prefabs/Disk_99\"",
         [](GameObject* car, CarData& d) {
             for (int w = 0; w < 4; ++w) EXPECT_EQ(rim(car, w)->child(0)->name(), "Disk_" + std::to_string(d.defaultDiskIndex));
         }},
        {"a tyre model that is not one", [](CarData& d) { d.selectedCarTyrePath("Sounds/horn"); },
         "no wheel model at \"Sounds/horn\"",
         [](GameObject* car, CarData& d) {
             for (int w = 0; w < 4; ++w) EXPECT_EQ(rim(car, w)->child(1)->name(), "Tyre_" + std::to_string(d.defaultTyreIndex));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The order matters. The restart drops the previous case's car and engine but opens the
        // same store, so the store is emptied after it, and only then is the bad value written.
        restart();
        StoredSettings::deleteAll();
        c.store(data(kCar));
        // Starts after the value is stored, so the count covers the car's set-up and the reads
        // made by the check.
        LogCapture log;
        GameObject* car = createCar(kCar);
        ASSERT_NE(car, nullptr);
        CarData& d = data(kCar);
        // Runs before the log is counted, so a check that reads the bad value itself, as the disk
        // index case does, adds to the count limited below.
        c.check(car, d);
        EXPECT_GE(log.count(c.logFragment), 1u) << "the bad value is named in the log";
        // Each read of the bad value is logged; the set-up reads it once or twice, never for ever.
        EXPECT_LE(log.count(c.logFragment), 4u);
    }
}

TEST_F(CustomizationTest, AnotherPlayersPublishedValuesWinOverTheLocalStore) {
    // The local body colour and disk differ from the published ones, so a local value that wins
    // shows up in the checks.
    data(kCar).setCarSpecificColor(Colors::Body, Color{1, 0, 0, 1});
    data(kCar).selectedCarDiskPath("Wheels/Prefabs/Disk_1");
    // Created by hand because createCar would run frames, and the local set-up could finish before
    // the published values arrive.
    GameObject* car = GameData::instance().getCarModel(kCar, Vector3{0, 0, 0}, Quaternion::identity());
    ASSERT_NE(car, nullptr);
    car->setActive(true);
    // The published values arrive before the delayed local set-up has run.
    const Color published{0.1f, 0.9f, 0.4f, 1};
    // The first colour goes to the body, the second to the glass and the third to the disks, as
    // the checks below show.
    car->getComponent<VehicleCustomizer>()->setupVehicleForOnline(published, Color{0, 0, 0, 0.8f}, Color{1, 1, 0, 1},
                                                                  Color{0, 0, 1, 1});
    // After the disk path come the tyre index, the tyre path, the wheel size and the width factor.
    // The size and width are final values, not slider positions.
    car->getComponent<VehicleWheelsCustomizer>()->setupVehicleWheelsForRemote("Wheels/Prefabs/Disk_5", 4,
                                                                              "Wheels/Prefabs/Tyre_4", 1.2f, 1.4f);
    // Gives the delayed local set-up time to run, which is when it could overwrite the remote
    // values.
    frames(6);
    EXPECT_EQ(rendererAt(car, "Model/BodyPaint")->color, published);
    EXPECT_FLOAT_EQ(rendererAt(car, "Model/Glass")->color.a, 0.8f);
    CarData& d = data(kCar);
    for (int w = 0; w < 4; ++w) {
        SCOPED_TRACE(kWheelNames[w]);
        EXPECT_EQ(rim(car, w)->child(0)->name(), "Disk_5") << "the local second step leaves the remote disks";
        EXPECT_EQ(rim(car, w)->child(1)->name(), "Tyre_4");
        // The published width alone counts: 1.4 / 18 is about 0.078, to the left or right by side.
        EXPECT_NEAR(rim(car, w)->child(0)->localPosition().x, (w < 2 ? 1.4f : -1.4f) / 18.0f, 1e-5f);
        // Uses the published tyre index 4 and size 1.2, with the limits from the local car data.
        EXPECT_FLOAT_EQ(collider(car, w)->radius, d.wheelColliderSize[4] * 1.2f / d.wheelSizeMinMax[1]);
        EXPECT_EQ(rim(car, w)->child(0)->getComponent<MeshRenderer>()->color, (Color{1, 1, 0, 1}));
    }
    EXPECT_EQ(data(kCar).selectedCarDiskPath(), "Wheels/Prefabs/Disk_1") << "nothing of the remote car is stored";
}

// The operations the garage pages call on the shown car: each stores and shows at once.
TEST_F(CustomizationTest, GarageOperationsStoreAndShowAtOnce) {
    GameObject* car = createCar(kCar);
    ASSERT_NE(car, nullptr);
    auto& holder = VehicleCustomizerData::instance();
    // Plain pointers taken from the holder's references; they are good only while this car exists,
    // which is the whole test.
    VehicleWheelsCustomizer* wheels = holder.currentVehicleWheelsCustomizer.get();
    VehicleCustomizer* body = holder.currentVehicleCustomizer.get();
    ASSERT_EQ(wheels, car->getComponent<VehicleWheelsCustomizer>()) << "the shown car registers itself";
    ASSERT_EQ(body, car->getComponent<VehicleCustomizer>());
    CarData& d = data(kCar);

    // The operation takes the slider position. The position 0.8 is stored, and reading the
    // thickness back gives the width factor 1 + 0.8 = 1.8.
    wheels->wheelThickness(0.8f);
    EXPECT_FLOAT_EQ(d.wheelThickness(), 1.8f);
    EXPECT_FLOAT_EQ(d.getCarSettingsSliderValue(Sliders::WheelThickness), 0.8f);
    for (int w = 0; w < 4; ++w)
        for (int part = 0; part < 2; ++part) {
            EXPECT_NEAR(rim(car, w)->child(part)->localPosition().x, w < 2 ? 0.1f : -0.1f, 1e-5f);
            EXPECT_FLOAT_EQ(rim(car, w)->child(part)->localScale().x, 1.8f);
        }

    // Position 0 is the lower end of the -10..10 degree range, not an upright wheel; upright would
    // be 0.5.
    wheels->wheelCambers(0.0f);
    EXPECT_FLOAT_EQ(d.wheelCambers(), -10);
    for (int w = 0; w < 4; ++w) EXPECT_FLOAT_EQ(kitWheel(car, w)->camber, -10);

    // No frame runs between this call and the checks, so the new spring and damper must reach the
    // colliders within the call.
    body->setSuspension(0.5f);
    EXPECT_FLOAT_EQ(d.getCarSettingsSliderValue(Sliders::Suspension), 0.5f);
    for (int w = 0; w < 4; ++w) {
        EXPECT_FLOAT_EQ(collider(car, w)->spring, 55000);
        EXPECT_FLOAT_EQ(collider(car, w)->damper, 5500);
    }

    // The colour is set before the disks are changed, so the newly mounted models have to take it
    // from the stored values.
    body->setColorByType(Colors::Disk, Color{0.5f, 0.5f, 0, 1});
    wheels->setDisks("Wheels/Prefabs/Disk_9", true);
    // Changing models is checked after one frame, unlike the thickness, camber and suspension
    // above, which are read straight after the call.
    frames(1);
    EXPECT_EQ(d.selectedCarDiskPath(), "Wheels/Prefabs/Disk_9");
    for (int w = 0; w < 4; ++w) {
        EXPECT_EQ(rim(car, w)->child(0)->name(), "Disk_9");
        EXPECT_EQ(rim(car, w)->child(0)->getComponent<MeshRenderer>()->color, (Color{0.5f, 0.5f, 0, 1})) << "new disks keep the colour";
        EXPECT_NEAR(rim(car, w)->child(0)->localPosition().x, w < 2 ? 0.1f : -0.1f, 1e-5f) << "and the stored width";
    }

    // The size is put in the store as well as shown, because the tyre change that follows must
    // keep it when it works out the radius again.
    d.setCarSettingsSliderValue(1.5f, Sliders::WheelSize);
    wheels->setWheelsSize(1.5f, -1);
    // The last value is the tyre index. It ends up as the stored index and selects the table entry
    // 3 used for the radius below, so it must fit the prefab path.
    Wheel tyre{"Merrow", "Wheels/Sprites/Tyre3", "Wheels/Prefabs/Tyre_3", 3};
    wheels->setTyres(tyre, true);
    frames(1);
    EXPECT_EQ(d.tyreIndex(), 3);
    EXPECT_EQ(d.selectedCarTyrePath(), "Wheels/Prefabs/Tyre_3");
    for (int w = 0; w < 4; ++w) {
        EXPECT_EQ(rim(car, w)->child(1)->name(), "Tyre_3");
        EXPECT_FLOAT_EQ(collider(car, w)->radius, d.wheelColliderSize[3] * 1.5f / d.wheelSizeMinMax[1]) << "the size is kept";
    }

    // The alpha is part of the colour and must reach the glass too; the body paint is compared as
    // well, since both parts are coloured through the same call.
    body->setColorByType(Colors::Glass, Color{0.2f, 0.2f, 0.2f, 0.3f});
    EXPECT_FLOAT_EQ(rendererAt(car, "Model/Glass")->color.a, 0.3f);
    EXPECT_NE(rendererAt(car, "Model/BodyPaint")->color, (Color{0.2f, 0.2f, 0.2f, 0.3f})) << "the glass only";
}

} // namespace
} // namespace Tolvane::Testing
