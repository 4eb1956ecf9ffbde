/*
 * Drives rigidbodies and colliders through a stepped simulation and compares the outcome with
 * values worked out by hand. A test builds its scene with the fixture's helpers, sets fields or
 * applies pushes, advances time with steps(n) at 0.02 s a step, then reads back position, velocity
 * or sleep state. Writes to plain fields such as mass, and destruction of objects, need a step
 * before the world reflects them, so the order of writes, steps and checks matters. Gravity and
 * time scale are global settings, not properties of one body.
 */
#include <cmath>

#include "physics_fixture.h"

namespace Tolvane::Testing {
namespace {

TEST_F(PhysicsTest, FreeFallFollowsGravityAndComesToRestOnTheGround) {
    ground();
    GameObject* box = dynamicBox("Box", {0, 10, 0});
    // 25 steps of 0.02 s. The formula below gives a drop of about 1.23, so y is near 8.77, and the
    // speed is 9.81 * 0.5 = 4.9 downwards.
    steps(25); // 0.5 s
    // y = 10 - g t^2 / 2 with t = 0.5 s (explicit integration lands within a few cm)
    EXPECT_NEAR(box->position().y, 10 - 0.5f * 9.81f * 0.25f, 0.05f);
    EXPECT_NEAR(box->getComponent<Rigidbody>()->velocity().y, -9.81f * 0.5f, 0.05f);
    // Falling 9.5 m takes about 1.4 s. These 3 s come on top of the first 0.5 s, which leaves time
    // to settle after the impact.
    steps(150);
    EXPECT_NEAR(box->position().y, 0.5f, 0.02f); // resting on its face
    EXPECT_LT(box->getComponent<Rigidbody>()->velocity().magnitude(), 0.05f);
}

TEST_F(PhysicsTest, ForceModesChangeVelocityAsDocumented) {
    Physics::gravity({0, 0, 0});
    struct Case {
        ForceMode mode;
        float expected; // velocity after one step for a push of 10 on a 2 kg body
    };
    // Only Force and Impulse divide by the mass, and only Force and Acceleration scale with the
    // step. The expected speeds are therefore 0.1, 0.2, 5 and 10.
    const Case cases[] = {
        {ForceMode::Force, 10.0f / 2.0f * 0.02f},
        {ForceMode::Acceleration, 10.0f * 0.02f},
        {ForceMode::Impulse, 10.0f / 2.0f},
        {ForceMode::VelocityChange, 10.0f},
    };
    for (const Case& c : cases) {
        GameObject* box = dynamicBox("Box", {0, 0, 0}, {1, 1, 1}, 2.0f);
        auto* rb = box->getComponent<Rigidbody>();
        rb->addForce({10, 0, 0}, c.mode);
        steps(1);
        EXPECT_NEAR(rb->velocity().x, c.expected, 1e-3f) << "mode " << static_cast<int>(c.mode);
        // The next case puts its box at the same origin. The step after the destroy lets this one
        // leave the world first, or the two would overlap and disturb the measured speed.
        GameObject::destroy(box);
        steps(1);
    }
    Physics::gravity({0, -9.81f, 0});
}

TEST_F(PhysicsTest, ForceAtAnOffsetPointSpinsTheBody) {
    Physics::gravity({0, 0, 0});
    GameObject* box = dynamicBox("Box", {0, 0, 0});
    auto* rb = box->getComponent<Rigidbody>();
    // A push forwards on the right side turns the body to the left (about -Y).
    rb->addForceAtPosition({0, 0, 10}, {0.5f, 0, 0}, ForceMode::Impulse);
    steps(1);
    // Being off centre costs the push none of its linear effect: 10 on a 1 kg box still gives 10
    // m/s. The torque is (0.5, 0, 0) x (0, 0, 10) = (0, -5, 0), hence the negative y spin and no x
    // spin.
    EXPECT_NEAR(rb->velocity().z, 10.0f, 1e-3f);
    EXPECT_LT(rb->angularVelocity().y, -1.0f);
    EXPECT_NEAR(rb->angularVelocity().x, 0.0f, 1e-4f);
}

TEST_F(PhysicsTest, KinematicSwitchFreezesAndReleasesTheBody) {
    GameObject* box = dynamicBox("Box", {0, 5, 0});
    auto* rb = box->getComponent<Rigidbody>();
    // Set before the first step, so gravity has had no chance to give the body any speed.
    rb->isKinematic(true);
    steps(20);
    EXPECT_FLOAT_EQ(box->position().y, 5.0f) << "a kinematic body ignores gravity";
    rb->isKinematic(false);
    // 20 steps are 0.4 s, a drop of about 0.78 from the height at which the body was held.
    steps(20);
    EXPECT_NEAR(box->position().y, 5.0f - 0.5f * 9.81f * 0.4f * 0.4f, 0.05f) << "released, it falls";
    // Switching back while falling stops it where it is.
    rb->isKinematic(true);
    float y = box->position().y;
    steps(10);
    EXPECT_FLOAT_EQ(box->position().y, y);
    // The switch also clears the fall speed; it is not kept for a later release.
    EXPECT_EQ(rb->velocity().magnitude(), 0.0f);
}

TEST_F(PhysicsTest, KinematicBodyMovedWithMovePositionPushesADynamicBody) {
    ground();
    GameObject* pusher = dynamicBox("Pusher", {0, 0.5f, 0}, {1, 1, 1}, 5);
    auto* prb = pusher->getComponent<Rigidbody>();
    prb->isKinematic(true);
    GameObject* box = dynamicBox("Box", {1.6f, 0.5f, 0});
    // Lets the box settle on the ground before the pusher sets off.
    steps(10);
    for (int i = 0; i < 50; ++i) {
        // The move is carried out by the following step, so each call needs its own step and
        // starts from the position just reached. The faces are 0.6 apart, so contact comes after
        // about 15 of the 50 moves.
        prb->movePosition(pusher->position() + Vector3{0.04f, 0, 0}); // 2 m/s
        steps(1);
    }
    EXPECT_NEAR(pusher->position().x, 2.0f, 1e-4f);
    // Touching unit boxes have centres 1 apart; 0.9 allows for slight penetration.
    EXPECT_GT(box->position().x, pusher->position().x + 0.9f) << "the box was pushed ahead";
    EXPECT_NEAR(prb->velocity().x, 2.0f, 0.05f) << "a kinematic body reports the velocity of its motion";
}

TEST_F(PhysicsTest, MovingTheObjectTeleportsTheBodyAndKeepsItsVelocity) {
    Physics::gravity({0, 0, 0});
    GameObject* box = dynamicBox("Box", {0, 0, 0});
    auto* rb = box->getComponent<Rigidbody>();
    rb->velocity({3, 0, 0});
    steps(5);
    // Overwrites the 0.3 m travelled so far. The next step continues from 100 at the old 3 m/s,
    // which adds 0.06.
    box->position({100, 0, 0});
    steps(1);
    EXPECT_NEAR(box->position().x, 100 + 3 * 0.02f, 1e-3f);
    EXPECT_NEAR(rb->velocity().x, 3.0f, 1e-4f);
}

TEST_F(PhysicsTest, FieldChangesApplyAtTheNextStep) {
    Physics::gravity({0, 0, 0});
    GameObject* box = dynamicBox("Box", {0, 0, 0});
    auto* rb = box->getComponent<Rigidbody>();
    rb->mass = 4;
    // The step hands the new mass to the simulation. The impulse is then answered at once, without
    // a further step: 8 / 4 = 2 m/s.
    steps(1);
    rb->addForce({8, 0, 0}, ForceMode::Impulse);
    EXPECT_NEAR(rb->velocity().x, 2.0f, 1e-4f) << "the new mass answers the impulse";
    rb->constraints = FreezePositionX;
    // The constraint takes hold in this step, so the reference x is read only afterwards.
    steps(1);
    float x = box->position().x;
    steps(5);
    EXPECT_FLOAT_EQ(box->position().x, x) << "a frozen axis does not move";
    rb->constraints = 0;
    rb->useGravity = false;
    rb->drag = 2;
    rb->velocity({0, 0, 10});
    steps(50);
    // With drag 2/s the speed decays about as exp(-2 t): after 1 s about 1.35 m/s.
    EXPECT_NEAR(rb->velocity().z, 10 * std::exp(-2.0f), 0.3f);
}

TEST_F(PhysicsTest, ColliderOnAChildObjectBecomesPartOfTheBody) {
    ground();
    GameObject* car = GameObject::create("Car");
    // Inactive while it is put together, so the physics first meets the car with its mass, child
    // offset and box size already set.
    car->setActive(false);
    car->position({0, 3, 0});
    car->addComponent<Rigidbody>()->mass = 10;
    GameObject* body = GameObject::create("Body");
    body->setParent(car, false);
    // Half the box height of 1, which puts the bottom face level with the car's origin. At rest
    // the car is thus at y = 0 and the child at 0.5.
    body->localPosition({0, 0.5f, 0});
    body->addComponent<BoxCollider>()->size = {2, 1, 4};
    car->setActive(true);
    auto* col = body->getComponent<BoxCollider>();
    EXPECT_EQ(col->attachedRigidbody(), car->getComponent<Rigidbody>());
    steps(150);
    // The child's box rests on the ground, so the body's origin sits 0 above it.
    EXPECT_NEAR(car->position().y, 0.0f, 0.02f);
    EXPECT_NEAR(body->position().y, 0.5f, 0.02f);
    // Without the body the collider is static.
    Component::destroy(car->getComponent<Rigidbody>());
    // The collider loses its body in this step but stays in the world.
    steps(1);
    EXPECT_EQ(col->attachedRigidbody(), nullptr);
    EXPECT_TRUE(col->inWorld());
}

TEST_F(PhysicsTest, CenterOfMassMovesWhereTheBodyBalances) {
    Physics::gravity({0, 0, 0});
    GameObject* g = dynamicBox("Box", {0, 0, 0}, {2, 1, 1});
    auto* rb = g->getComponent<Rigidbody>();
    rb->centerOfMass = {0.5f, 0, 0};
    // Needed for the new centre to reach the simulation. Without it the push below would act 0.5 m
    // off centre and spin the box.
    steps(1);
    EXPECT_NEAR(rb->worldCenterOfMass().x, 0.5f, 1e-5f);
    // A push through the centre of mass does not turn the body.
    rb->addForceAtPosition({0, 0, 5}, {0.5f, 0, 0}, ForceMode::Impulse);
    steps(5);
    EXPECT_NEAR(rb->angularVelocity().magnitude(), 0.0f, 1e-4f);
    EXPECT_NEAR(g->position().x, 0.0f, 1e-4f) << "the object's own origin did not move sideways";
}

TEST_F(PhysicsTest, RestingBodiesSleepAndAPushWakesThem) {
    ground();
    GameObject* box = dynamicBox("Box", {0, 0.5f, 0});
    auto* rb = box->getComponent<Rigidbody>();
    steps(200);
    EXPECT_TRUE(rb->isSleeping());
    rb->addForce({0, 0, 5}, ForceMode::VelocityChange);
    // Checked before any step: the push itself wakes the body.
    EXPECT_FALSE(rb->isSleeping());
    steps(10);
    // Without friction 5 m/s for 0.2 s would give 1 m; the low bound leaves room for sliding
    // friction.
    EXPECT_GT(box->position().z, 0.3f);
    // A body that may not sleep stays awake at rest.
    GameObject* other = dynamicBox("Awake", {5, 0.5f, 0});
    other->getComponent<Rigidbody>()->canSleep = false;
    steps(200);
    EXPECT_FALSE(other->getComponent<Rigidbody>()->isSleeping());
}

TEST_F(PhysicsTest, TimeScaleZeroFreezesPhysics) {
    GameObject* box = dynamicBox("Box", {0, 10, 0});
    steps(5);
    const Vector3 p = box->position();
    const long long before = Physics::stepCount();
    Time::timeScale(0);
    steps(30);
    // The fixture still runs its 30 rounds, but at time scale 0 none of them becomes a simulation
    // step.
    EXPECT_EQ(Physics::stepCount(), before);
    EXPECT_EQ(box->position(), p);
    // Back to normal speed: the count resumes from where it stood, with no catching up for the
    // frozen rounds.
    Time::timeScale(1);
    steps(5);
    EXPECT_EQ(Physics::stepCount(), before + 5);
    EXPECT_LT(box->position().y, p.y);
}

TEST_F(PhysicsTest, TheWorldLivesWhileSomethingIsInIt) {
    EXPECT_FALSE(Physics::hasWorld());
    GameObject* a = dynamicBox("A", {0, 0, 0});
    GameObject* b = staticBox("B", {5, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(Physics::hasWorld());
    // The dynamic box counts as a body and as a collider, the static one only as a collider: 1
    // body, 2 colliders.
    EXPECT_EQ(Physics::bodyCount(), 1);
    EXPECT_EQ(Physics::colliderCount(), 2);
    GameObject::destroy(a);
    GameObject::destroy(b);
    // Destroyed objects leave the world in this step, and the world goes with the last of them.
    steps(1);
    EXPECT_FALSE(Physics::hasWorld());
    EXPECT_EQ(Physics::colliderCount(), 0);
}

} // namespace
} // namespace Tolvane::Testing
