// The characters' animator: float parameters, smoothed setting and the walk cycle.

#include <cmath>

#include "platform/animation/Animator.h"
#include "tests/kits/kits_fixture.h"

namespace Tolvane::Testing {
namespace {

// Exercises the Animator component on its own, first the float values it stores by name and then
// the poses it gives its limbs. The damped form of setFloat takes its time step as an argument, so
// that test steps it by hand without running the engine. The walk cycle does need engine frames:
// it reads the Speed parameter and turns the limb objects away from the rotation they had at rest.
TEST_F(KitsTest, AnimatorParametersAreSetReadAndGuardedAgainstBadValues) {
    GameObject* o = GameObject::create("Character");
    auto* a = o->addComponent<Animator>();
    a->parameters.push_back({"Vertical", 0.25f});
    EXPECT_EQ(a->getFloat("Vertical"), 0.25f) << "declared in the file";
    EXPECT_EQ(a->getFloat("Missing"), 0.0f);
    EXPECT_FALSE(a->hasParameter("Missing"));
    a->setFloat("Horizontal", -0.5f);
    EXPECT_TRUE(a->hasParameter("Horizontal")) << "the first set declares it";
    EXPECT_EQ(a->getFloat("Horizontal"), -0.5f);
    a->setFloat("Horizontal", NAN);
    a->setFloat("Horizontal", INFINITY);
    EXPECT_EQ(a->getFloat("Horizontal"), -0.5f) << "not a number: unchanged";
    a->setFloat("", 1.0f);
    EXPECT_FALSE(a->hasParameter(""));
}

TEST_F(KitsTest, ADampedParameterReachesTheSameValueAtAnyFrameRate) {
    float reached[2];
    const float rates[2] = {30, 120};
    for (int r = 0; r < 2; ++r) {
        GameObject* o = GameObject::create("Character");
        auto* a = o->addComponent<Animator>();
        const int n = static_cast<int>(rates[r] / 2); // half a second
        // Half a second is 15 steps at 30 frames and 60 steps at 120. Exponential damping gives 1
        // - exp(-0.5 / 0.2) = 0.918 for both, while a plain blend by dt / 0.2 would end near 0.935
        // and 0.922 and fail.
        for (int i = 0; i < n; ++i) a->setFloat("Speed", 1.0f, 0.2f, 1.0f / rates[r]);
        reached[r] = a->getFloat("Speed");
    }
    EXPECT_NEAR(reached[0], 1.0f - std::exp(-2.5f), 1e-4f);
    EXPECT_NEAR(reached[1], reached[0], 1e-4f);
}

TEST_F(KitsTest, TheWalkCycleSwingsLimbPairsAgainstEachOtherAsFarAsTheParameterSays) {
    GameObject* body = GameObject::create("Character");
    GameObject* left = GameObject::create("LeftLeg");
    GameObject* right = GameObject::create("RightLeg");
    left->setParent(body, false);
    right->setParent(body, false);
    // A rest pose other than identity shows that the swing is added to the limb's own rotation and
    // does not replace it.
    const Quaternion rest = Quaternion::euler(0, 10, 0);
    left->localRotation(rest);
    right->localRotation(rest);
    // The body stays inactive until the limbs and swing settings are filled in, so the animator
    // first becomes active with them in place.
    body->setActive(false);
    auto* a = body->addComponent<Animator>();
    a->limbs = {left, right};
    a->swingDegrees = 30;
    a->cyclesPerUnit = 1;
    body->setActive(true);

    frames(10);
    EXPECT_LT(Quaternion::angle(left->localRotation(), rest), 1e-3f) << "standing: the limbs rest";

    a->setFloat("Speed", 0.5f);
    float widest = 0;
    for (int i = 0; i < 240; ++i) { // two seconds: one full cycle at half speed
        frames(1);
        const float l = Quaternion::angle(left->localRotation(), rest);
        const float r = Quaternion::angle(right->localRotation(), rest);
        EXPECT_NEAR(l, r, 1e-2f) << "a pair swings by the same angle";
        widest = std::max(widest, l);
        // Opposite directions: the two forward axes lean apart in height.
        const float ly = (left->localRotation() * Vector3::forward()).y;
        const float ry = (right->localRotation() * Vector3::forward()).y;
        // Near the middle of the swing both heights are close to zero and the sign of their
        // product means little, so it is tested only beyond one degree.
        if (l > 1) {
            EXPECT_LT(ly * ry, 0.0f);
        }
    }
    EXPECT_NEAR(widest, 15.0f, 0.5f) << "half the swing at a parameter of 0.5";
}

} // namespace
} // namespace Tolvane::Testing
