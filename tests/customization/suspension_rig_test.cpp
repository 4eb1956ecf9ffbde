// The suspension rig: the absorber's spring stretches between its two ends, the ends
// face each other, and a caliper hung on a wheel follows its travel but not its turns.

#include "customization/SuspensionRig.h"
#include "customization/customization_fixture.h"
#include "platform/base/Log.h"

namespace Tolvane::Testing {
namespace {

// All three cases lie on one line, scale = (distance - 0.1) / 0.4953054. So 0.3476527 gives
// 0.2476527 / 0.4953054 = 0.5, and 0.5953054 gives 1.
TEST_F(CustomizationTest, TheSpringSpansTheAbsorbersEndsAndTheEndsFaceEachOther) {
    struct Case {
        float distance;
        float zScale;
    };
    for (const Case& c : {Case{0.5953054f, 1.0f}, Case{0.3476527f, 0.5f}, Case{0.8429581f, 1.5f}}) {
        SCOPED_TRACE(c.distance);
        GameObject* rig = GameObject::create("Suspension");
        GameObject* up = GameObject::create("AbsorberUp");
        GameObject* down = GameObject::create("AbsorberDown");
        GameObject* spring = GameObject::create("Spring");
        up->setParent(rig);
        down->setParent(rig);
        spring->setParent(up);
        up->position({0.5f, 1.0f, 0.2f});
        // The foot straight below and a little inwards, as on the cars.
        const Vector3 dir = Vector3{-0.2f, -1.0f, 0}.normalized();
        down->position(up->position() + dir * c.distance);
        // The ends and the spring are assigned before the first frame runs, so the script's
        // updates find them filled.
        auto* s = rig->addComponent<SuspensionScript>();
        s->AbsorberUp = up;
        s->AbsorberDown = down;
        s->Spring = spring;
        frames(3);
        EXPECT_NEAR(spring->localScale().z, c.zScale, 1e-4f);
        // Both are unit vectors, so a dot product of 1 means the same direction and -1 the
        // opposite one.
        EXPECT_NEAR(Vector3::dot(up->forward(), dir), 1.0f, 1e-4f) << "the top looks at the foot";
        EXPECT_NEAR(Vector3::dot(down->forward(), dir), -1.0f, 1e-4f) << "the foot looks at the top";
        GameObject::destroy(rig);
        // A destroyed object stays in memory until the end of the frame, so one frame clears this
        // rig before the next case builds its own.
        frames(1);
    }
}

TEST_F(CustomizationTest, ACaliperFollowsItsWheelsTravelButNotItsTurns) {
    GameObject* car = createCar(Enums::Cars::BMW3);
    ASSERT_NE(car, nullptr);
    auto* wheels = car->getComponent<VehicleWheelsCustomizer>();
    GameObject* brake = wheels->wheelBrakes[0].get();
    ASSERT_NE(brake, nullptr);
    // The follower puts this pivot between the wheel's collider and the caliper, so the caliper's
    // parent is not the wheel itself.
    GameObject* pivot = brake->parent();
    ASSERT_NE(pivot, nullptr);
    EXPECT_EQ(pivot->name(), "Pivot_Brake_Front_Left");
    EXPECT_EQ(pivot->parent(), car->findChild("Wheel_Front_Left")) << "the pivot hangs on the wheel's collider";
    auto* follower = brake->getComponent<AbsorberPositioning>();
    ASSERT_NE(follower, nullptr);

    // Move the visible wheel up and turn it: the caliper rides along but keeps its turn.
    GameObject* model = kitWheel(car, 0)->wheelModel.get();
    ASSERT_NE(model, nullptr);
    // update() is called by hand here and below, without frames, so that nothing else moves the
    // wheel or the car between the two readings.
    follower->update();
    const Vector3 before = brake->position();
    const Quaternion turn = brake->rotation();
    model->position(model->position() + Vector3{0, 0.05f, 0});
    model->rotation(model->rotation() * Quaternion::euler({70, 25, 0}));
    follower->update();
    EXPECT_NEAR(brake->position().y - before.y, 0.05f, 1e-4f);
    EXPECT_NEAR(brake->position().x, before.x, 1e-4f);
    // A quaternion and its negative describe the same rotation, so the product may be 1 or -1 and
    // only its size counts.
    EXPECT_NEAR(std::abs(Quaternion::dot(brake->rotation(), turn)), 1.0f, 1e-5f) << "neither spin nor steering turns it";
}

TEST_F(CustomizationTest, AFollowerWithoutAWheelSaysSoAndStaysOff) {
    GameObject* caliper = GameObject::create("Caliper_Spare");
    auto* follower = caliper->addComponent<AbsorberPositioning>();
    // The capture starts after the component is added, so the message has to come during the
    // frames below. Two of them run because a message repeated in each frame would then be counted
    // twice.
    LogCapture log;
    frames(2);
    EXPECT_TRUE(log.containsExact("WheelCollider is not selected for this caliper named Caliper_Spare")) << "once, by name";
    EXPECT_EQ(log.count("WheelCollider is not selected"), 1u);
    EXPECT_FALSE(follower->enabled());
    EXPECT_EQ(caliper->parent(), nullptr) << "no pivot was made";
}

} // namespace
} // namespace Tolvane::Testing
