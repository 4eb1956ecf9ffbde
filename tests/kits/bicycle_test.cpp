// The bicycle kit rides on the physics world from its control hub: pedalling,
// steering with lean, braking, reversing, the restarts, the wheel visuals and the
// rider's camera.

#include <cmath>

#include "platform/bicycle/Bicycle.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "tests/kits/kits_fixture.h"

namespace Tolvane::Testing {
namespace {

// Builds a bicycle in code on flat ground and rides it by writing to the hub's fields. The tests
// set inputs on the hub, advance the engine and read the outcome from the controller, the rigid
// body and the wheels. SetUp lays the ground before it builds the bicycle and then lets the
// suspension settle, because tests take their starting position and wheel compression from a
// bicycle at rest. The bicycle starts out facing +Z, and positive values of steering, lean and
// heading change mean to the right.
class BicycleKit : public KitsTest {
protected:
    void SetUp() override {
        KitsTest::SetUp();
        flatGround(2000);
        bike = buildBicycle({0, 0.1f, 0});
        hub = bike->getComponent<controlHub>();
        ride = bike->getComponent<BicycleController>();
        steps(50); // settle on the suspension
    }

    // Puts together the body, hub, controller, wheels and fork while the object is inactive, so
    // that the controller becomes active only once its references are set. Activating it earlier
    // would start it without wheels.
    GameObject* buildBicycle(Vector3 at) {
        GameObject* b = GameObject::create("Bicycle");
        b->setActive(false);
        b->position(at);
        auto* rb = b->addComponent<Rigidbody>();
        rb->mass = 90;
        rb->centerOfMass = {0, 0.6f, 0};
        GameObject* frame = GameObject::create("Frame");
        frame->setParent(b, false);
        frame->localPosition({0, 0.9f, 0});
        frame->addComponent<BoxCollider>()->size = {0.3f, 0.5f, 1.1f};
        b->addComponent<controlHub>();
        auto* c = b->addComponent<BicycleController>();
        // The wheel collider and its visible model are separate children of the bicycle, and both
        // are written into the controller fields passed by reference. The model gets no position
        // here, since the controller moves it to the collider's pose during the ride.
        auto mount = [&](const char* name, float z, Ref<WheelCollider>& wheel, Ref<GameObject>& model) {
            GameObject* m = GameObject::create(name);
            m->setParent(b, false);
            m->localPosition({0, 0.5f, z});
            auto* w = m->addComponent<WheelCollider>();
            w->radius = 0.35f;
            w->mass = 3;
            w->suspensionDistance = 0.12f;
            w->spring = 12000;
            w->damper = 1200;
            wheel = w;
            GameObject* visual = GameObject::create(std::string(name) + "Model");
            visual->setParent(b, false);
            model = visual;
        };
        mount("FrontMount", 0.55f, c->frontWheel, c->frontWheelModel);
        mount("RearMount", -0.55f, c->rearWheel, c->rearWheelModel);
        GameObject* fork = GameObject::create("Fork");
        fork->setParent(b, false);
        fork->localPosition({0, 0.9f, 0.5f});
        c->fork = fork;
        b->setActive(true);
        return b;
    }

    void steps(int n) { engine->runFrames(n, 0.02f); }
    // Rounds to whole steps of 0.02 s, so a quotient just under a whole number does not lose a
    // step: 1.5 s gives 75.
    void seconds(float s) { steps(static_cast<int>(std::lround(s / 0.02f))); }
    // Degrees from the forward vector: 0 along +Z and 90 along +X. The value jumps between 180 and
    // -180, so two headings have to be compared through Mathf::deltaAngle once a turn can cross
    // that point.
    float heading() const {
        const Vector3 f = bike->forward();
        return std::atan2(f.x, f.z) * kRad2Deg;
    }
    // Rides for `s` seconds and returns the largest lean seen.
    float rideFor(float s) {
        float worst = 0;
        for (int i = 0; i < static_cast<int>(std::lround(s / 0.02f)); ++i) {
            steps(1);
            // Sampled after each single step and without its sign, so a short wobble to either
            // side counts even if the bicycle is upright again at the end.
            worst = std::max(worst, std::abs(ride->lean()));
        }
        return worst;
    }

    GameObject* bike = nullptr;
    controlHub* hub = nullptr;
    BicycleController* ride = nullptr;
};

TEST_F(BicycleKit, StandingStillItStaysUprightOnBothWheels) {
    EXPECT_LT(rideFor(3), 1.0f);
    EXPECT_TRUE(ride->frontWheel->isGrounded());
    EXPECT_TRUE(ride->rearWheel->isGrounded());
    EXPECT_LT(bike->getComponent<Rigidbody>()->velocity().magnitude(), 0.05f);
    EXPECT_GT(ride->frontWheel->compression(), 0.0f) << "the suspension carries it";
    // A shove sideways: it catches itself.
    bike->getComponent<Rigidbody>()->angularVelocity({0, 0, 1.5f});
    seconds(2);
    EXPECT_LT(std::abs(ride->lean()), 1.0f);
    EXPECT_TRUE(ride->frontWheel->isGrounded() && ride->rearWheel->isGrounded());
}

TEST_F(BicycleKit, PedallingRidesForwardUprightUpToTheTopSpeed) {
    hub->Vertical = 1;
    float worstLean = rideFor(6);
    EXPECT_LT(worstLean, 2.0f) << "upright all the way";
    bike->getComponent<Rigidbody>()->angularVelocity({0, 0, -1.0f}); // a bump tips it
    // Time to recover: the lean of these two seconds is not checked, and only the four seconds
    // after them must stay under 2 degrees.
    rideFor(2);
    worstLean = rideFor(4);
    EXPECT_LT(worstLean, 2.0f) << "and back upright after a bump";
    EXPECT_GT(bike->position().z, 40.0f);
    EXPECT_NEAR(bike->position().x, 0.0f, 3.0f) << "straight on";
    EXPECT_GT(ride->speed(), 0.9f * ride->maxSpeed);
    EXPECT_LT(ride->speed(), 1.05f * ride->maxSpeed);
    EXPECT_NEAR(heading(), 0.0f, 8.0f);

    // Vertical acts as a share of the effort and not as an on/off switch, so the speed has to drop
    // from the top speed to a lower steady one within these eight seconds.
    hub->Vertical = 0.3f;
    rideFor(8);
    EXPECT_LT(ride->speed(), 0.9f * ride->maxSpeed) << "easy pedalling settles slower";
    EXPECT_GT(ride->speed(), 3.0f);
}

TEST_F(BicycleKit, SteeringTurnsTheBicycleAndItLeansIntoTheTurn) {
    struct Case {
        float steer;
        float sign; // of the heading change and of the lean
    } cases[] = {{0.6f, 1}, {-0.6f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steer);
        // Brings both cases back to the same starting place, and the clear that follows drops the
        // steering and pedalling left over from the case before.
        ride->fullRestart();
        hub->clear();
        hub->Vertical = 1;
        rideFor(5);
        ASSERT_GT(ride->speed(), 15.0f);
        const float before = heading();
        hub->Horizontal = c.steer;
        float leanSeen = 0;
        for (int i = 0; i < 100; ++i) {
            steps(1);
            // Keeps the largest lean together with its sign. rideFor returns only the size, which
            // could not tell leaning into the turn from leaning out of it.
            if (std::abs(ride->lean()) > std::abs(leanSeen)) leanSeen = ride->lean();
        }
        // Takes the short way round: from a heading of 170 to one of -150 is a turn of 40 degrees,
        // where plain subtraction would give -320.
        const float turned = Mathf::deltaAngle(before, heading());
        EXPECT_GT(turned * c.sign, 40.0f) << "two seconds of steering turn it well round";
        EXPECT_GT(leanSeen * c.sign, 8.0f) << "leans into the turn";
        EXPECT_LT(std::abs(leanSeen), ride->maxLean + 5) << "but does not fall";
        EXPECT_GT(ride->steerAngle() * c.sign, 0.0f);
        EXPECT_LT(std::abs(ride->steerAngle()), ride->maxSteerAngle) << "less lock at speed";
        hub->Horizontal = 0;
        const float leanAfter = rideFor(2);
        EXPECT_LT(std::abs(ride->lean()), 2.0f) << "straightened up";
        (void)leanAfter;
        EXPECT_TRUE(ride->grounded());
    }
}

TEST_F(BicycleKit, TheBrakesStopItAndReverseRidesBackwardsSlowly) {
    struct Case {
        const char* what;
        float vertical;
        bool rearBrake;
        float stopsWithin; // seconds
    } cases[] = {
        {"rear brake only", 0, true, 4.0f},
        {"pedalling back brakes both wheels", -1, false, 2.5f},
    };
    // Filled in the order of the cases, the single brake at 0 and both brakes at 1. The comparison
    // after the loop depends on that order.
    float stopDistance[2];
    for (int i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        ride->fullRestart();
        hub->clear();
        hub->Vertical = 1;
        rideFor(6);
        ASSERT_GT(ride->speed(), 20.0f);
        const float z0 = bike->position().z;
        hub->Vertical = c.vertical;
        hub->rearBrakeOn = c.rearBrake;
        float worst = rideFor(c.stopsWithin);
        EXPECT_LT(std::abs(ride->speed()), 0.5f) << "stopped";
        EXPECT_LT(worst, 3.0f) << "upright while braking";
        stopDistance[i] = bike->position().z - z0;
        // The brake input is still held during this extra second, so a brake that turned into
        // reverse drive after the stop would show here. The stopping distance has already been
        // taken and is not affected.
        rideFor(1);
        EXPECT_GT(ride->speed(), -0.5f) << "braking never rides backwards";
    }
    EXPECT_LT(stopDistance[1], stopDistance[0]) << "two brakes stop sooner than one";

    hub->clear();
    // The same Vertical of -1 that braked in the loop drives backwards once reverse is set. The
    // bicycle begins this part standing where the last case stopped it.
    hub->reverse = true;
    hub->Vertical = -1;
    const float z0 = bike->position().z;
    rideFor(5);
    EXPECT_LT(bike->position().z, z0 - 3.0f) << "backwards";
    EXPECT_LT(ride->speed(), -3.0f);
    EXPECT_GT(ride->speed(), -1.1f * ride->reverseSpeed);
}

TEST_F(BicycleKit, RestartPutsItBackOnItsWheelsWhereItStandsAndFullRestartWhereItStarted) {
    const Vector3 start = bike->position();
    hub->Vertical = 1;
    rideFor(4);
    hub->Vertical = 0;
    const Vector3 there = bike->position();
    ASSERT_GT(there.z, 10.0f);
    // Knocked over and spinning.
    auto* rb = bike->getComponent<Rigidbody>();
    // A yaw of 40 and a roll of 80 degrees. The restart has to remove the roll and the spin but
    // keep the yaw, which is why the heading expected below is 40 and not 0.
    rb->rotation(Quaternion::euler(0, 40, 80));
    rb->angularVelocity({3, 1, 0});
    hub->restartBike = true;
    steps(1);
    EXPECT_NEAR(ride->lean(), 0.0f, 0.5f);
    EXPECT_NEAR(heading(), 40.0f, 0.5f) << "keeps its heading";
    // The restart sets the bicycle down raised by restartLift, so its distance from the earlier
    // position is about that height and not zero.
    EXPECT_NEAR((bike->position() - there).magnitude(), ride->restartLift, 0.6f) << "where it stood";
    EXPECT_LT(rb->velocity().magnitude(), 0.5f);
    // Holding the flag restarts once: it rides off again.
    hub->Vertical = 1;
    // restartBike is still true throughout this ride, so the controller has to act on the flag
    // being raised. Acting on its value in each step would pin the bicycle to the spot.
    rideFor(2);
    EXPECT_GT(ride->speed(), 5.0f) << "a held flag does not keep it in place";
    hub->restartBike = false;

    hub->fullRestartBike = true;
    // One step is enough, and it keeps the check close to the moment of the restart, because
    // Vertical is still 1 and would soon carry the bicycle away from the start.
    steps(1);
    EXPECT_NEAR(bike->position().x, start.x, 0.3f);
    EXPECT_NEAR(bike->position().z, start.z, 0.3f);
    EXPECT_NEAR(heading(), 0.0f, 0.5f);
    hub->clear();
    EXPECT_LT(rideFor(2), 2.0f);
    EXPECT_TRUE(ride->grounded());
}

TEST_F(BicycleKit, WheelModelsSpinAndRideTheSuspensionTheForkSteersAndTheRiderLooksAhead) {
    GameObject* eye = GameObject::create("RiderCamera");
    auto* cam = eye->addComponent<BicycleCamera>();
    cam->bicycle = ride;
    hub->Vertical = 1;
    rideFor(3);
    Vector3 p;
    Quaternion r;
    // The collider's pose is the reference that the visible model must match in both place and
    // rotation. With the ground at height 0, a wheel resting on it has its centre one radius up,
    // at 0.35.
    ride->rearWheel->getWorldPose(p, r);
    EXPECT_LT((ride->rearWheelModel->position() - p).magnitude(), 1e-4f);
    EXPECT_LT(Quaternion::angle(ride->rearWheelModel->rotation(), r), 0.01f);
    EXPECT_NEAR(p.y, ride->rearWheel->radius, 0.03f) << "the wheel sits on the ground";
    // The local rotation leaves out the movement of the bicycle itself, so the change over the
    // next 0.06 s belongs to the wheel.
    const Quaternion spin0 = ride->frontWheelModel->localRotation();
    steps(3);
    EXPECT_GT(Quaternion::angle(ride->frontWheelModel->localRotation(), spin0), 5.0f) << "it spins";

    hub->Horizontal = 1;
    steps(5);
    // The fork's yaw is recovered from its turned forward axis, so it can be compared in degrees
    // with the controller's steering angle.
    const Vector3 forkForward = ride->fork->localRotation() * Vector3::forward();
    EXPECT_NEAR(std::atan2(forkForward.x, forkForward.z) * kRad2Deg, ride->steerAngle(), 0.01f);
    EXPECT_GT(ride->steerAngle(), 1.0f);
    hub->Horizontal = 0;
    steps(30);

    EXPECT_LT((eye->position() - bike->transformPoint(cam->eyeOffset)).magnitude(), 1e-3f);
    EXPECT_GT(Vector3::dot(eye->forward(), bike->forward()), 0.95f) << "looking where it rides";
}

TEST_F(BicycleKit, TheRidersMassShiftsLeanAndPitchTheBicycle) {
    struct Case {
        const char* what;
        float sideways, forwards;
        float leanSign;      // 0: no lean expected
        float frontLoadSign; // of the front compression change, 0: none expected
    } cases[] = {
        {"leaning right", 1, 0, 1, 0},
        {"leaning left", -1, 0, -1, 0},
        {"leaning back unloads the front", 0, -1, 0, -1},
        {"leaning forwards loads it", 0, 1, 0, 1},
    };
    // Taken once from the settled bicycle. Each case ends by clearing the hub and waiting until
    // the bicycle is upright, so this value still serves as the rest state for the next one.
    const float restFront = ride->frontWheel->compression();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hub->clear();
        hub->HorizontalMassShift = c.sideways;
        hub->VerticalMassShift = c.forwards;
        seconds(1.5f);
        if (c.leanSign != 0) {
            EXPECT_GT(ride->lean() * c.leanSign, 4.0f);
        } else {
            EXPECT_LT(std::abs(ride->lean()), 1.0f);
        }
        const float change = ride->frontWheel->compression() - restFront;
        if (c.frontLoadSign != 0) {
            EXPECT_GT(change * c.frontLoadSign, 0.005f);
        }
        // Leaning back may lift the front wheel off the ground, so contact is required of it only
        // in the other cases. The rear wheel has to stay down in each of them.
        EXPECT_TRUE(ride->frontWheel->isGrounded() || c.forwards < 0);
        EXPECT_TRUE(ride->rearWheel->isGrounded());
        hub->clear();
        seconds(1.5f);
        EXPECT_LT(std::abs(ride->lean()), 1.0f) << "upright again";
    }
}

TEST_F(BicycleKit, ABicycleWithoutWheelsOrHubLogsAndDoesNotRide) {
    GameObject* broken = GameObject::create("Broken");
    // Ten metres to the side, clear of the fixture's bicycle. The box is 0.5 high, so its
    // underside falls 1.75 m in about 0.6 s and has the rest of the second to come to rest.
    broken->position({10, 2, 0});
    broken->addComponent<Rigidbody>()->mass = 50;
    broken->addComponent<BoxCollider>()->size = {0.3f, 0.5f, 1.1f};
    auto* c = broken->addComponent<BicycleController>();
    seconds(1);
    EXPECT_EQ(c->input(), nullptr);
    EXPECT_NEAR(c->speed(), 0.0f, 0.05f) << "fell and lies still, nothing driven";
    hub->Vertical = 1;
    seconds(2);
    EXPECT_GT(ride->speed(), 5.0f) << "the other bicycle is not disturbed";
}

TEST_F(BicycleKit, AFingerOnTheScreensStickRidesItAndLiftingItStopsThePedalling) {
    auto* stick = joystick<HubStick>(makeCanvas(), "BicycleStick", {300, -100});
    stick->outsideControls = hub;
    frames(1);
    finger(1, at(300, -100), TouchPhase::Began);
    // The finger moves 100 up from the stick's centre, which is full deflection.
    finger(1, at(300, 0), TouchPhase::Moved); // full forward
    // Repeating the touch in place keeps the finger down while the game runs on and the bicycle
    // gathers speed.
    for (int i = 0; i < 150; ++i) finger(1, at(300, 0), TouchPhase::Stationary);
    EXPECT_FLOAT_EQ(hub->Vertical, 1.0f);
    EXPECT_GT(ride->speed(), 8.0f) << "pedalled off by the stick";
    finger(1, at(300, 0), TouchPhase::Ended);
    EXPECT_EQ(hub->Vertical, 0.0f);
    // Reads the same value through the controller, which shows that it takes its input from the
    // hub the stick writes to.
    EXPECT_EQ(ride->input()->Vertical, 0.0f);
    const float v = ride->speed();
    steps(50);
    EXPECT_LT(ride->speed(), v) << "no more drive: it rolls out";
    EXPECT_LT(std::abs(ride->lean()), 2.0f);
}

} // namespace
} // namespace Tolvane::Testing
