// The car model's behaviour: standing, accelerating through the gears, top speed,
// braking with and without ABS, drive layouts and the driving aids.

#include "vehicle_fixture.h"

namespace Tolvane::Testing {
namespace {

// Puts the car into motion at `kmh` along its heading, wheels rolling.
void launchAt(GameObject* car, float kmh) {
    auto& rb = *car->getComponent<Rigidbody>();
    // km/h to m/s: 100 becomes 27.8. The direction is where the car points now, and its turning
    // rate is left as it is.
    rb.velocity(car->forward() * (kmh / 3.6f));
    // v / r is the speed of a wheel that rolls without slip. With the wheels left as they were,
    // the tyres would start by skidding and brake the car.
    for (auto& w : car->getComponent<CarController>()->allWheelColliders())
        w->wheelCollider()->angularVelocity(kmh / 3.6f / w->wheelCollider()->radius);
}

TEST_F(VehicleTest, ParkedCarRestsOnItsSprings) {
    flatGround();
    GameObject* car = buildCar("Car", {0, 0.3f, 0});
    // Time for the drop onto the springs to die out.
    seconds(3);
    const float expected = 1400 * 9.81f / 4 / 35000; // m g / (4 k): about 0.098 m
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(wheel(car, i).isGrounded()) << i;
        EXPECT_NEAR(wheel(car, i).compression(), expected, 0.01f) << i;
    }
    EXPECT_LT(body(car).velocity().magnitude(), 0.01f);
    const Vector3 p = car->position();
    seconds(5);
    EXPECT_LT(Vector3::distance(car->position(), p), 0.01f) << "an idling car in first gear does not creep";
    EXPECT_TRUE(controller(car).engineRunning);
    EXPECT_NEAR(controller(car).engineRPM, controller(car).minEngineRPM, 100.0f) << "idles at its minimum";
}

TEST_F(VehicleTest, FullThrottleClimbsThroughTheGearsInOrder) {
    flatGround();
    GameObject* car = buildCar("Car", {0, 0.3f, 0});
    auto& cc = controller(car);
    seconds(1);
    cc.gasInput = 1;
    // Starts with the gear it stands in, so each later entry is one shift.
    std::vector<int> gears{cc.gear};
    int shiftSteps = 0;
    float t100 = -1, elapsed = 0;
    // The condition runs once per step of 0.02 s, so it also serves as the recorder; 40 s is the
    // limit.
    driveUntil(40, [&] {
        elapsed += 0.02f;
        if (cc.gear != gears.back()) gears.push_back(cc.gear);
        if (cc.changingGear) ++shiftSteps;
        if (t100 < 0 && cc.speed >= 100) t100 = elapsed;
        return cc.speed >= 170;
    });
    // Still -1 if 100 km/h was never reached, which must fail here and not pass as under 12 s.
    ASSERT_GT(t100, 0);
    EXPECT_LT(t100, 12.0f) << "0-100 km/h";
    EXPECT_GT(t100, 3.0f) << "no faster than the tyres allow";
    EXPECT_GE(cc.speed, 170.0f);
    // Up-shifts only, one gear at a time.
    ASSERT_GE(gears.size(), 4u);
    for (std::size_t i = 1; i < gears.size(); ++i) EXPECT_EQ(gears[i], gears[i - 1] + 1);
    // Each shift holds the drive for the shifting delay (0.25 s = 12.5 steps).
    EXPECT_NEAR(static_cast<float>(shiftSteps) / static_cast<float>(gears.size() - 1), 12.5f, 2.5f);
    EXPECT_LT(cc.engineRPM, cc.maxEngineRPM * 1.01f);
}

TEST_F(VehicleTest, FlatOutTheCarReachesItsTopSpeedAndNoMore) {
    struct Case {
        float maxspeed;
        WheelType drive;
    };
    // Each case gets its own ground and car, so neither speed nor settings carry over from the one
    // before.
    for (const Case c : {Case{120, WheelType::RWD}, Case{240, WheelType::RWD}, Case{180, WheelType::AWD}}) {
        flatGround("", 12000); // a minute at 240 km/h is 4 km
        CarSetup setup;
        setup.maxspeed = c.maxspeed;
        setup.drive = c.drive;
        GameObject* car = buildCar("Car", {0, 0.3f, 0}, setup);
        auto& cc = controller(car);
        steps(50);
        cc.gasInput = 1;
        float fastest = 0;
        float reachedAt = -1;
        // A full minute, without stopping at the top speed, to see both an overshoot and whether
        // the speed holds. For 240 km/h the band is 228 to 252.
        for (int i = 0; i < 60 * 50; ++i) {
            steps(1);
            fastest = std::max(fastest, cc.speed);
            if (reachedAt < 0 && cc.speed >= 0.95f * c.maxspeed) reachedAt = i * 0.02f;
        }
        EXPECT_GE(reachedAt, 0) << "never within 5 % of " << c.maxspeed;
        EXPECT_LE(fastest, 1.05f * c.maxspeed) << c.maxspeed;
        EXPECT_GE(cc.speed, 0.95f * c.maxspeed) << "holds it";
        GameObject::destroy(car);
        // The result of flatGround() was not kept, so the ground is looked up by name. Both
        // objects go before the next case builds its own.
        GameObject::destroy(Worlds::find("Ground"));
        steps(1);
    }
}

TEST_F(VehicleTest, ABSStopsShorterFrom100ThanLockedWheels) {
    // One braking run from 100 km/h on new ground. Gives the distance from the pedal going down
    // until the car is at 0.5 km/h, and whether the front left wheel stood still while the car
    // moved.
    auto stop = [&](bool abs, float& distance, bool& lockedWhileMoving) {
        GameObject* g = flatGround();
        GameObject* car = buildCar("Car", {0, 0.3f, 0});
        auto& cc = controller(car);
        cc.ABS = abs;
        seconds(1);
        launchAt(car, 100);
        // Measured from here, as the first second was for settling. The car heads along +Z, so z
        // alone gives the distance.
        const float z0 = car->position().z;
        cc.brakeInput = 1;
        lockedWhileMoving = false;
        int n = 0;
        // Ends after about 1000 steps, 20 s, even if the car does not come to rest.
        do {
            steps(1);
            // Looks above 20 km/h only: near standstill a stopped wheel is no sign of locking.
            if (cc.speed > 20 && wheel(car, 0).angularVelocity() == 0) lockedWhileMoving = true;
        } while (cc.speed > 0.5f && ++n < 1000);
        distance = car->position().z - z0;
        EXPECT_EQ(cc.direction, 1) << "braking at speed never selects reverse";
        GameObject::destroy(car);
        GameObject::destroy(g);
        steps(1);
    };
    float withAbs = 0, without = 0;
    bool lockedAbs = false, lockedPlain = false;
    stop(true, withAbs, lockedAbs);
    stop(false, without, lockedPlain);
    EXPECT_LT(withAbs, without);
    EXPECT_LT(withAbs, 0.95f * without) << "clearly shorter: " << withAbs << " m against " << without << " m";
    EXPECT_TRUE(lockedPlain) << "without ABS the front wheels lock";
    EXPECT_FALSE(lockedAbs) << "with ABS they keep turning";
    // Locked tyres slide at about 0.75 g: v^2 / (2 * 0.75 g) is about 52 m.
    EXPECT_NEAR(without, (100 / 3.6f) * (100 / 3.6f) / (2 * 0.75f * 9.81f), 5.0f);
}

TEST_F(VehicleTest, HandbrakeLocksOnlyTheRearWheels) {
    flatGround();
    GameObject* car = buildCar("Car", {0, 0.3f, 0});
    auto& cc = controller(car);
    seconds(1);
    launchAt(car, 60);
    cc.handbrakeInput = 1;
    // 0.2 s is enough to lock the rear wheels while the car is still fast, so the front ones are
    // seen turning.
    steps(10);
    EXPECT_EQ(wheel(car, 2).angularVelocity(), 0.0f);
    EXPECT_EQ(wheel(car, 3).angularVelocity(), 0.0f);
    EXPECT_GT(wheel(car, 0).angularVelocity(), 10.0f);
    EXPECT_TRUE(cc.brakeLightsOn);
    // Only the rear axle brakes: about half the car's weight at 0.75 g, some 5 s from 60.
    seconds(6);
    EXPECT_LT(cc.speed, 3.0f);
}

TEST_F(VehicleTest, BrakeAtAStandstillReversesAndGasDrivesForwardAgain) {
    flatGround();
    GameObject* car = buildCar("Car", {0, 0.3f, 0});
    auto& cc = controller(car);
    seconds(1);
    // From a standstill the pedal selects reverse and then acts as the gas.
    cc.brakeInput = 1;
    seconds(3);
    EXPECT_EQ(cc.direction, -1);
    EXPECT_TRUE(cc.reverseLightsOn);
    EXPECT_LT(cc.forwardSpeed, -5.0f) << "the brake pedal drives backwards";
    EXPECT_LE(cc.speed, cc.maxReverseSpeed * 1.05f);
    cc.brakeInput = 0;
    cc.gasInput = 1; // first it brakes the backward motion, then drives forwards
    seconds(4);
    EXPECT_EQ(cc.direction, 1);
    EXPECT_GT(cc.forwardSpeed, 5.0f);
}

TEST_F(VehicleTest, DriveLayoutsSendTorqueToTheirWheels) {
    struct Case {
        WheelType type;
        float bias;
        bool front, rear; // which axle gets drive torque
    };
    // For BIASED the number is the rear share in percent: 100 leaves the front with nothing, 30
    // gives the front 70. The other layouts are run with 0.
    const Case cases[] = {{WheelType::RWD, 0, false, true},
                          {WheelType::FWD, 0, true, false},
                          {WheelType::AWD, 0, true, true},
                          {WheelType::BIASED, 100, false, true},
                          {WheelType::BIASED, 30, true, true}};
    for (const Case& c : cases) {
        GameObject* g = flatGround();
        CarSetup setup;
        setup.drive = c.type;
        GameObject* car = buildCar("Car", {0, 0.3f, 0}, setup);
        auto& cc = controller(car);
        cc.biasedWheelTorque = c.bias;
        // Traction control could step in on the torque that is being checked.
        cc.TCS = false;
        steps(50);
        cc.gasInput = 0.6f;
        seconds(3);
        const std::string label = std::string(enumName(c.type)) + " " + std::to_string(c.bias);
        // Compares driven or not driven, whatever the amount; the amount matters in the BIASED
        // check below.
        EXPECT_EQ(wheel(car, 0).motorTorque != 0, c.front) << label;
        EXPECT_EQ(wheel(car, 1).motorTorque != 0, c.front) << label;
        EXPECT_EQ(wheel(car, 2).motorTorque != 0, c.rear) << label;
        EXPECT_EQ(wheel(car, 3).motorTorque != 0, c.rear) << label;
        if (c.type == WheelType::BIASED && c.bias == 30) {
            // Rear to front, 30 / 70 = 0.43.
            EXPECT_NEAR(wheel(car, 2).motorTorque / wheel(car, 0).motorTorque, 30.0f / 70.0f, 0.02f) << label;
        }
        EXPECT_GT(cc.speed, 20.0f) << label << " drives";
        GameObject::destroy(car);
        GameObject::destroy(g);
        steps(1);
    }
}

TEST_F(VehicleTest, AllWheelDriveAndTractionControlWinOnIce) {
    // On ice the tyres, not the engine, limit the launch.
    auto launch = [&](WheelType drive, bool tcs, float& maxSlip) {
        // Each launch is the same but for the layout and traction control. The result is the speed
        // after 3 s of full gas and, through maxSlip, the largest forward slip.
        GameObject* g = flatGround("Ice");
        CarSetup setup;
        setup.drive = drive;
        GameObject* car = buildCar("Car", {0, 0.3f, 0}, setup);
        auto& cc = controller(car);
        cc.TCS = tcs;
        cc.steeringHelper = false;
        steps(50);
        cc.gasInput = 1;
        maxSlip = 0;
        for (int i = 0; i < 150; ++i) {
            steps(1);
            WheelHit h;
            // Wheel 2, at the rear, is driven in both layouts used here. The front wheel is asked
            // only when the rear one has no ground, and with neither on the ground h is not read.
            if (wheel(car, 2).getGroundHit(h) || wheel(car, 0).getGroundHit(h)) maxSlip = std::max(maxSlip, h.forwardSlip);
        }
        // Read before the car goes, as cc refers to a part of it.
        float v = cc.speed;
        GameObject::destroy(car);
        GameObject::destroy(g);
        steps(1);
        return v;
    };
    float slipPlain = 0, slipTcs = 0, slipAwd = 0;
    float rwd = launch(WheelType::RWD, false, slipPlain);
    float rwdTcs = launch(WheelType::RWD, true, slipTcs);
    float awd = launch(WheelType::AWD, false, slipAwd);
    EXPECT_GT(awd, rwd * 1.3f) << "four driven wheels grip better";
    EXPECT_GT(rwdTcs, rwd) << "traction control keeps the tyres near their peak";
    EXPECT_LT(slipTcs, slipPlain);
}

TEST_F(VehicleTest, SteeringTurnsTheCarAndNarrowsAtSpeed) {
    flatGround();
    GameObject* car = buildCar("Car", {0, 0.3f, 0});
    auto& cc = controller(car);
    seconds(1);
    cc.gasInput = 0.5f;
    cc.steerInput = 1;
    seconds(3);
    EXPECT_GT(car->position().x, 1.0f) << "right is +X";
    EXPECT_GT(body(car).angularVelocity().y, 0.1f);
    // The lock shrinks in a straight line with speed: the full steerAngle at rest,
    // highspeedsteerAngle at highspeedsteerAngleAtspeed, and the mean of the two at half that
    // speed. The margin of 2 leaves room for a wheel that is not exactly at the angle for the
    // present speed.
    EXPECT_NEAR(wheel(car, 0).steerAngle, cc.steerAngle * (1 - cc.speed / cc.highspeedsteerAngleAtspeed) +
                                                 cc.highspeedsteerAngle * cc.speed / cc.highspeedsteerAngleAtspeed,
                2.0f);
    EXPECT_EQ(wheel(car, 2).steerAngle, 0.0f) << "the rear wheels do not steer";
    // At and above the limit speed the lock is the high-speed angle.
    cc.steerInput = 0;
    // Back to a set speed above the limit, where the lock no longer depends on how fast the car
    // is.
    launchAt(car, 150);
    cc.gasInput = 1;
    cc.steerInput = 1;
    steps(30);
    EXPECT_GT(cc.speed, cc.highspeedsteerAngleAtspeed);
    EXPECT_NEAR(wheel(car, 0).steerAngle, cc.highspeedsteerAngle, 0.5f);
    cc.steerInput = -1;
    steps(30);
    EXPECT_NEAR(wheel(car, 0).steerAngle, -cc.highspeedsteerAngle, 0.5f);
}

TEST_F(VehicleTest, RevLimiterHoldsTheEngineBelowItsMaximumInNeutral) {
    flatGround();
    GameObject* car = buildCar("Car", {0, 0.3f, 0});
    auto& cc = controller(car);
    // In neutral the wheels do not hold the engine back, so the limiter alone decides how far it
    // revs.
    cc.NGear = true;
    seconds(1);
    cc.gasInput = 1;
    float top = 0;
    bool cut = false;
    for (int i = 0; i < 150; ++i) {
        steps(1);
        top = std::max(top, cc.engineRPM);
        // Remembered over the run, since the limiter need not be cutting at the last step.
        cut = cut || cc.revLimiterCutting;
    }
    EXPECT_TRUE(cut);
    EXPECT_LT(top, cc.maxEngineRPM * 1.03f);
    EXPECT_GT(top, cc.maxEngineRPM * 0.97f);
    EXPECT_LT(cc.speed, 1.0f) << "neutral: no drive";
    // Without the limiter the engine runs on past its maximum.
    cc.useRevLimiter = false;
    seconds(2);
    EXPECT_GT(cc.engineRPM, cc.maxEngineRPM * 1.02f);
    EXPECT_GT(cc.engineHeat, 15.5f) << "revving heats the engine";
    // Throttle off: back to idle.
    cc.gasInput = 0;
    seconds(3);
    EXPECT_NEAR(cc.engineRPM, cc.minEngineRPM, 150.0f);
}

TEST_F(VehicleTest, EngineOffOrEmptyTankGivesNoDrive) {
    flatGround();
    GameObject* car = buildCar("Car", {0, 0.3f, 0});
    auto& cc = controller(car);
    seconds(1);
    cc.killEngine();
    cc.gasInput = 1;
    seconds(2);
    EXPECT_LT(cc.speed, 1.0f);
    EXPECT_LT(cc.engineRPM, 50.0f);
    // gasInput is still 1, so the car pulls away once the engine runs and uses up the little fuel
    // it is given.
    cc.startEngine();
    cc.useFuelConsumption = true;
    cc.fuelTankFill = 0.05f;
    seconds(6);
    EXPECT_FALSE(cc.engineRunning) << "the tank ran dry";
    EXPECT_EQ(cc.fuelInput, 0.0f);
    float speedWhenDry = cc.speed;
    seconds(2);
    EXPECT_LT(cc.speed, speedWhenDry);
    cc.startEngine();
    EXPECT_FALSE(cc.engineRunning) << "no start without fuel";
}

TEST_F(VehicleTest, NosAndTurboAddTorque) {
    // Gives the speed after 3 s of full gas from 100 km/h. Boost is pressed in the plain run as
    // well, so the two switches are the sole difference.
    auto speedAfter = [&](bool nos, bool turbo) {
        GameObject* g = flatGround();
        GameObject* car = buildCar("Car", {0, 0.3f, 0});
        auto& cc = controller(car);
        cc.useNOS = nos;
        cc.useTurbo = turbo;
        // A fixed gear, so that only the engine's torque differs.
        cc.semiAutomaticGear = true;
        // gear counts from 0, so this is fourth. Semi-automatic keeps it there.
        cc.gear = 3;
        launchAt(car, 100);
        cc.gasInput = 1;
        cc.boostInput = 1;
        seconds(3);
        float v = cc.speed;
        if (nos) {
            EXPECT_LT(cc.NoS, 100.0f) << "the bottle empties while boosting";
        }
        if (turbo) {
            EXPECT_GT(cc.turboBoost, 1.0f);
        }
        GameObject::destroy(car);
        GameObject::destroy(g);
        steps(1);
        return v;
    };
    float plain = speedAfter(false, false);
    EXPECT_GT(speedAfter(true, false), plain + 5);
    EXPECT_GT(speedAfter(false, true), plain + 2);
}

TEST_F(VehicleTest, SemiAutomaticGearboxShiftsOnlyWhenAsked) {
    flatGround();
    GameObject* car = buildCar("Car", {0, 0.3f, 0});
    auto& cc = controller(car);
    cc.semiAutomaticGear = true;
    seconds(1);
    cc.gasInput = 1;
    // Long enough to run up against the limiter in first, where an automatic would have shifted.
    seconds(6);
    EXPECT_EQ(cc.gear, 0) << "stays in first at the limiter";
    // The limiter may be between two cuts at this step, so engine speed near the maximum counts
    // too.
    EXPECT_TRUE(cc.revLimiterCutting || cc.engineRPM > cc.maxEngineRPM * 0.95f);
    cc.gearShiftUp();
    EXPECT_TRUE(cc.changingGear);
    EXPECT_EQ(cc.gear, 0) << "the shift takes its delay";
    // 15 steps, just over the 0.25 s a shift takes.
    seconds(0.3f);
    EXPECT_FALSE(cc.changingGear);
    EXPECT_EQ(cc.gear, 1);
    LogCapture log;
    // A gear that does not exist is reported and leaves the present one in.
    cc.gearShiftTo(9);
    EXPECT_TRUE(log.contains("gear 9 is outside"));
    EXPECT_EQ(cc.gear, 1);
}

TEST_F(VehicleTest, AntiRollBarsReduceBodyRoll) {
    // The same right turn for each stiffness; the result is positive when the left front spring is
    // pressed further than the right one.
    auto roll = [&](float antiRoll) {
        GameObject* g = flatGround();
        GameObject* car = buildCar("Car", {0, 0.3f, 0});
        auto& cc = controller(car);
        cc.antiRollFrontHorizontal = cc.antiRollRearHorizontal = antiRoll;
        // These aids act on the turn itself and would blur what the bars do.
        cc.ESP = false;
        cc.steeringHelper = false;
        launchAt(car, 60);
        cc.gasInput = 0.3f;
        cc.steerInput = 0.5f;
        seconds(3);
        // Compression difference between the outer (left) and inner wheels in the turn.
        float r = wheel(car, 0).compression() - wheel(car, 1).compression();
        GameObject::destroy(car);
        GameObject::destroy(g);
        steps(1);
        return r;
    };
    // With no bars at all and with stiff ones; the second must lean at least 30 % less.
    float soft = roll(0), stiff = roll(60000);
    EXPECT_GT(soft, 0.01f) << "turning right loads the left side";
    EXPECT_LT(stiff, soft * 0.7f);
}

TEST_F(VehicleTest, DriftPresetLetsTheTailSlideFurtherThanRacing) {
    auto slide = [&](HandlingPreset p) {
        // Set before the car is built, so the car knows no other preset. It is shared by the whole
        // kit, not kept per car.
        VehicleKit::setHandlingPreset(p);
        GameObject* g = flatGround();
        GameObject* car = buildCar("Car", {0, 0.3f, 0});
        auto& cc = controller(car);
        launchAt(car, 70);
        cc.gasInput = 1;
        cc.steerInput = 1;
        float most = 0;
        for (int i = 0; i < 100; ++i) {
            steps(1);
            most = std::max(most, std::abs(cc.driftAngle));
        }
        GameObject::destroy(car);
        GameObject::destroy(g);
        steps(1);
        return most;
    };
    float racing = slide(HandlingPreset::Racing);
    float drift = slide(HandlingPreset::Drift);
    EXPECT_GT(drift, racing * 1.5f) << "drift " << drift << " racing " << racing;
    EXPECT_EQ(VehicleKit::handlingPreset(), HandlingPreset::Drift);
    EXPECT_TRUE(VehicleKit::handlingSettings().disableTCS);
}

TEST_F(VehicleTest, StabilityControlBrakesAgainstASpin) {
    auto spin = [&](bool esp, bool& acted) {
        // The preset is shared, so the test names the one it needs instead of relying on what is
        // in force.
        VehicleKit::setHandlingPreset(HandlingPreset::Standard);
        GameObject* g = flatGround();
        GameObject* car = buildCar("Car", {0, 0.3f, 0});
        auto& cc = controller(car);
        cc.ESP = esp;
        // The other aids are off in both runs, so the difference comes from ESP.
        cc.steeringHelper = false;
        cc.tractionHelper = false;
        cc.TCS = false;
        launchAt(car, 80);
        // A flick of the wheel with the power on.
        cc.gasInput = 1;
        cc.steerInput = 1;
        acted = false;
        float worst = 0;
        for (int i = 0; i < 120; ++i) {
            // Half a second in, from full right to full left while the car is still turning, which
            // is what swings the tail.
            if (i == 25) cc.steerInput = -1;
            steps(1);
            acted = acted || cc.ESPAct;
            worst = std::max(worst, std::abs(cc.driftAngle));
        }
        GameObject::destroy(car);
        GameObject::destroy(g);
        steps(1);
        return worst;
    };
    bool actedOn = false, actedOff = false;
    float withEsp = spin(true, actedOn);
    float without = spin(false, actedOff);
    EXPECT_TRUE(actedOn);
    // Shows that the switch really keeps ESP out, so the second run is a fair comparison.
    EXPECT_FALSE(actedOff);
    EXPECT_LT(withEsp, without) << "with " << withEsp << " without " << without;
}

} // namespace
} // namespace Tolvane::Testing
