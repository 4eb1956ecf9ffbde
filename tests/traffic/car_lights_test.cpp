// The car's lights object follows its head-light beams, and the highway handling of
// the player's car in traffic mode.

#include "platform/input/Input.h"
#include "platform/vehicle/VehicleKit.h"
#include "vehicle/vehicle_fixture.h"

namespace Tolvane::Testing {
namespace {

TEST_F(VehicleTest, TheLightsObjectIsOnExactlyWhileABeamIsOn) {
    // With an empty field the car must find the object called "Lights"; with a name in the field,
    // the object of that name.
    struct Case {
        const char* field;   // the car's lightsObject
        const char* object;  // the name of the object under the car
    } cases[] = {{"", "Lights"}, {"Beams", "Beams"}};
    for (const Case& c : cases) {
        GameObject* car = buildCar(c.object, {0, 0.6f, 0});
        flatGround();
        GameObject* holder = GameObject::create("Front");
        holder->setParent(car, false);
        GameObject* lights = GameObject::create(c.object);
        lights->setParent(holder, false); // below another object: found all the same
        // Starts switched off, so a later "on" can only come from the car.
        lights->setActive(false);
        CarController& cc = controller(car);
        cc.lightsObject = c.field;
        steps(2);
        EXPECT_FALSE(lights->activeSelf()) << c.object;
        cc.lowBeamHeadLightsOn = true;
        steps(1);
        EXPECT_TRUE(lights->activeSelf()) << c.object;
        // Low beam goes off and high beam on before the same step: the lights must stay on through
        // the change, as either beam is enough.
        cc.lowBeamHeadLightsOn = false;
        cc.highBeamHeadLightsOn = true;
        steps(1);
        EXPECT_TRUE(lights->activeSelf()) << c.object;
        cc.highBeamHeadLightsOn = false;
        steps(1);
        EXPECT_FALSE(lights->activeSelf()) << c.object;
        GameObject::destroy(car);
        steps(1);
    }
}

TEST_F(VehicleTest, TheHighwayHandlingEasesSteeringAtSpeedOnlyInTrafficMode) {
    // Easing needs both the car's own flag and traffic mode; the last two cases each leave one
    // out.
    struct Case {
        bool handling, trafficMode;
        bool eased;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        GameObject* car = buildCar("Player", {0, 0.6f, 0});
        flatGround();
        CarController& cc = controller(car);
        cc.trafficHandling = c.handling;
        VehicleKit::setTrafficMode(c.trafficMode);
        VehicleKit::setActivePlayerVehicle(&cc, true);
        Input::holdAxis("Horizontal", 1);
        // 150 km/h is about 41.7 m/s; dividing by 3.6 turns km/h into the m/s the body takes.
        body(car).velocity({0, 0, 150 / 3.6f});
        steps(1);
        if (c.eased) {
            // The axis is held at 1, so anything below 1 is easing. The lower bound makes sure
            // that the car still steers.
            EXPECT_LT(cc.steerInput, 0.7f);
            EXPECT_GT(cc.steerInput, 0.2f);
        } else {
            EXPECT_FLOAT_EQ(cc.steerInput, 1.0f);
        }
        // The held axis and the traffic mode outlive the car, so they are reset here or they would
        // leak into the next case and later tests.
        Input::clearHeldAxis("Horizontal");
        VehicleKit::setTrafficMode(false);
        GameObject::destroy(car);
        steps(1);
    }
}

} // namespace
} // namespace Tolvane::Testing
