// The touch layout the player chose drives the car with its own pedals: another
// live pedal on screen (a second layout left on, a pedal of another page) is not read.

#include <gtest/gtest.h>

#include "input/MobileController.h"
#include "tests/vehicle/vehicle_fixture.h"

namespace Tolvane::Testing {
namespace {

// Builds touch layouts and single pedals by hand, so a test can have several live pedals in one
// scene and choose which controller is told to take over. The reading always goes through
// VehicleKit, never through the pedals themselves.
class LayoutPedals : public VehicleTest {
protected:
    DrivingButton* pedal(GameObject* parent, const std::string& name, DrivingButtonType type) {
        GameObject* o = GameObject::create(name);
        // With a null parent the pedal stays at the root of the scene, outside every layout; the
        // stray pedals are made this way.
        if (parent) o->setParent(parent, false);
        auto* b = o->addComponent<DrivingButton>();
        b->buttonType = type;
        return b;
    }
    // Hands the two buttons back through the reference parameters, while the controller itself
    // gets only the holder objects. A test can then press a button that the controller has to find
    // for itself below its holder.
    MobileController* layout(Enums::ControlType type, DrivingButton*& gas, DrivingButton*& brake) {
        GameObject* o = GameObject::create(std::string(enumName(type)));
        auto* m = o->addComponent<MobileController>();
        m->controlType = type;
        // The pedal components sit on children of the objects the layout names.
        GameObject* gasHolder = GameObject::create("GasHolder");
        gasHolder->setParent(o, false);
        gas = pedal(gasHolder, "Gas", DrivingButtonType::Gas);
        GameObject* brakeHolder = GameObject::create("BrakeHolder");
        brakeHolder->setParent(o, false);
        brake = pedal(brakeHolder, "Brake", DrivingButtonType::Brake);
        m->gas = gasHolder;
        m->brake = brakeHolder;
        return m;
    }
    void TearDown() override {
        // The kit's pedal slots are set through static calls and are not part of the fixture. They
        // are emptied while the engine still exists, so the next test does not begin with pedals
        // from this one.
        VehicleKit::setMobileGasButton(nullptr);
        VehicleKit::setMobileBrakeButton(nullptr);
        VehicleTest::TearDown();
    }
};

TEST_F(LayoutPedals, OnlyTheChosenLayoutsPedalsReachTheCar) {
    const Enums::ControlType types[3] = {Enums::ControlType::LR, Enums::ControlType::Gyroscope,
                                         Enums::ControlType::Wheel};
    MobileController* layouts[3];
    DrivingButton* gas[3];
    DrivingButton* brake[3];
    // The same index is used in all three arrays, so gas[i] and brake[i] belong to the layout of
    // types[i].
    for (int i = 0; i < 3; ++i) layouts[i] = layout(types[i], gas[i], brake[i]);
    // A pedal of some other screen that stays on whatever layout is chosen.
    DrivingButton* stray = pedal(nullptr, "OtherGas", DrivingButtonType::Gas);
    DrivingButton* strayBrake = pedal(nullptr, "OtherBrake", DrivingButtonType::Brake);

    for (int chosen = 0; chosen < 3; ++chosen) {
        // Every controller hears the choice, not just the chosen one, because the two others have
        // to give way as well.
        for (auto* l : layouts) l->setControl(types[chosen]);
        SCOPED_TRACE(std::string(enumName(types[chosen])));

        // The strays are pressed first, with nothing else held, and stay pressed through both
        // pedal checks. A zero for the pedal not under test therefore also shows that its stray
        // twin does not leak in.
        stray->pressing = true;
        strayBrake->pressing = true;
        // 30 frames of 0.02 s are 0.6 s, time enough for an input to build up if the stray were
        // read.
        steps(30);
        PlayerInputs in = VehicleKit::readPlayerInputs();
        EXPECT_EQ(in.gas, 0.0f) << "a pedal outside the chosen layout is not read";
        EXPECT_EQ(in.brake, 0.0f);

        gas[chosen]->pressing = true;
        steps(30);
        in = VehicleKit::readPlayerInputs();
        EXPECT_FLOAT_EQ(in.gas, 1.0f) << "the chosen layout's gas drives";
        EXPECT_EQ(in.brake, 0.0f);
        gas[chosen]->pressing = false;

        brake[chosen]->pressing = true;
        // The gas was let go just before, and these 0.6 s have to bring it back to exactly 0 as
        // well as take the brake to 1.
        steps(30);
        in = VehicleKit::readPlayerInputs();
        EXPECT_EQ(in.gas, 0.0f);
        EXPECT_FLOAT_EQ(in.brake, 1.0f) << "the chosen layout's brake brakes";
        brake[chosen]->pressing = false;
        stray->pressing = strayBrake->pressing = false;
        // Lets the released pedals come to rest before the next layout is chosen, or its first
        // zero checks could see what is left of this one.
        steps(30);
    }
}

TEST_F(LayoutPedals, TheChosenPedalsDriveARealCarAndTheLockStillHoldsThem) {
    flatGround();
    GameObject* car = buildCar("Player", {0, 0.6f, 0});
    VehicleKit::setActivePlayerVehicle(&controller(car));
    DrivingButton *gas, *brake;
    MobileController* lr = layout(Enums::ControlType::LR, gas, brake);
    lr->setControl(Enums::ControlType::LR);
    // Half a second for the car to settle on its wheels before the start position is noted.
    steps(25);
    const float z0 = car->position().z;
    gas->pressing = true;
    seconds(3);
    EXPECT_GT(car->position().z - z0, 5.0f) << "the layout's gas pedal moves the car";
    EXPECT_GT(controller(car).gasInput, 0.9f);

    // The gas pedal is still held here, so a reading of 0 can come only from the lock. The base
    // TearDown opens the lock again.
    VehicleKit::setControlsLocked(true);
    steps(2);
    EXPECT_EQ(VehicleKit::readPlayerInputs().gas, 0.0f) << "locked controls report nothing";
}

} // namespace
} // namespace Tolvane::Testing
