// Every car template stands on its wheels on flat ground, where the looks expect the
// ground, and each of the seven models pulls from 0 to 100 km/h in a road car's time.
#include <gtest/gtest.h>

#include <cmath>

#include "content/models/CarModels.h"
#include "content_fixture.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleWheelCollider.h"

namespace Tolvane::Testing {
namespace {

TEST_F(ContentTest, EveryCarComesToRestOnItsWheels) {
    for (const Content::CarDesign& d : Content::carDesigns()) {
        SCOPED_TRACE(d.name);
        engine.reset();
        engine = std::make_unique<Engine>();
        Worlds::createEmpty("RestWorld");
        flatGround();
        // Dropped from a little above the height it should stand at.
        GameObject* car = spawn("Vehicles/" + d.name, {0, -d.physics.groundY() + 0.3f, 0});
        ASSERT_NE(car, nullptr);
        steps(200);
        auto* cc = car->getComponent<CarController>();
        ASSERT_EQ(cc->wheelCount(), 4);
        for (auto& w : cc->allWheelColliders()) EXPECT_TRUE(w->wheelCollider()->isGrounded()) << w->gameObject().name();
        EXPECT_LT(car->getComponent<Rigidbody>()->velocity().magnitude(), 0.05f);
        // The ground lies where the model was drawn for: under the tyres, not the body.
        EXPECT_NEAR(car->position().y + d.physics.groundY(), 0.0f, 0.04f) << "ground in the car's axes";
        const float bodyBottom = car->findChild("Body")->position().y - 0.5f * d.physics.bodySize.y;
        EXPECT_GT(bodyBottom, 0.03f) << "the body clears the ground";
        // The visible wheels touch the ground.
        const std::string model = d.traffic ? "Pivot_Front_Left" : "WheelModel_Front_Left";
        EXPECT_NEAR(car->findChild(model)->position().y, d.physics.wheelRadius, 0.04f);
    }
}

class ZeroToHundredTest : public ContentTest, public ::testing::WithParamInterface<const char*> {};

// Full throttle from standstill on flat ground, headless; time to 100 km/h and the
// speed after 40 s (which stays under the car's top speed).
TEST_P(ZeroToHundredTest, TakesFiveToNineSeconds) {
    const std::string member = GetParam();
    flatGround();
    const Content::CarDesign* d = Content::findCarDesign(member);
    ASSERT_NE(d, nullptr);
    GameObject* car = spawn("Vehicles/" + member, {0, -d->physics.groundY() + 0.05f, 0});
    ASSERT_NE(car, nullptr);
    auto* cc = car->getComponent<CarController>();
    steps(75);
    float t100 = -1, t = 0;
    while (t < 40) {
        cc->gasInput = 1;
        steps(1);
        t += 0.02f;
        if (t100 < 0 && cc->speed >= 100) t100 = t;
    }
    ASSERT_GT(t100, 0) << member << " never reached 100 km/h (" << cc->speed << " after 40 s)";
    EXPECT_GE(t100, 5.0f) << member;
    EXPECT_LE(t100, 9.0f) << member;
    EXPECT_LE(cc->speed, cc->maxspeed + 3) << member;
    EXPECT_GE(cc->speed, cc->maxspeed * 0.75f) << member << " falls far short of its top speed";
    RecordProperty("zeroToHundred", std::to_string(t100));
    std::printf("%s: 0-100 km/h in %.2f s, %.0f km/h after 40 s\n", member.c_str(), t100, cc->speed);
}

INSTANTIATE_TEST_SUITE_P(SevenModels, ZeroToHundredTest,
                         ::testing::Values("BMW3", "BMW850", "BMWTURBO", "BMWM3E46", "I8", "X5M", "X5"));

} // namespace
} // namespace Tolvane::Testing
