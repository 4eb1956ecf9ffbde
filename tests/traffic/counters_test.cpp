// The player handler's counters on scripted passes, and the end of a run.

#include <cmath>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "traffic_fixture.h"

namespace Tolvane::Testing {
namespace {

// Lane 0 is the player's (x 2.1, with the player), lane 1 the outer one (x 6.3),
// lane 2 the first opposite lane (x -2.1).
TEST_F(TrafficTest, ANearMissNeedsACloseFastPass) {
    struct Case {
        const char* what;
        // Written as the outer lane's x less the sideways gap to the car there: 3 m and 2 m count
        // as close, 4 m does not.
        float playerX;
        float speed;
        int expected;
    } cases[] = {
        {"close and fast, from the next lane", 6.3f - 3.0f, 120, 1},
        {"far across the road", 6.3f - 4.0f, 120, 0},
        {"close but slow", 6.3f - 3.0f, 50, 0},
        {"close, just at the speed needed", 6.3f - 2.0f, 61, 1},
    };
    for (const Case& c : cases) {
        fresh();
        car(1, 30);
        TrafficPlayer* p = player({c.playerX, 0, 0});
        // Distance divided by metres per step gives the number of steps. At 120 km/h a step of
        // 0.02 s is about 0.67 m, so 67 steps cover some 44.7 m; the cast drops the rest.
        drive(p, 0, step(c.speed), static_cast<int>(45 / step(c.speed))); // 45 m: past the car at 30 m
        EXPECT_EQ(p->nearMiss, c.expected) << c.what;
        // Makes sure that the car was really passed, as a count of 0 would also come from a player
        // that stopped short.
        EXPECT_GT(p->gameObject().position().z, 35) << c.what;
    }
}

TEST_F(TrafficTest, ANearMissCountsOncePerCarAndOncePerPassedCar) {
    car(1, 20);
    car(1, 60);
    TrafficPlayer* p = player({3.3f, 0, 0});
    drive(p, 0, step(120), 40); // past the first (about 27 m)
    EXPECT_EQ(p->nearMiss, 1);
    // 40 steps back undo the 40 forward, to about 0 m, and the next 40 pass the same car again.
    // The last 60 add 40 m, which ends near 67 m, beyond the second car at 60 m.
    drive(p, 0, -step(120), 40); // back behind it, and past it again
    drive(p, 0, step(120), 40);
    EXPECT_EQ(p->nearMiss, 1) << "a car is a near miss once";
    drive(p, 0, step(120), 60); // past the second
    EXPECT_EQ(p->nearMiss, 2);
    // Strictly more than the two bonuses, so the driving itself must score too.
    EXPECT_GT(p->score, 2 * manager->nearMissScore);
}

TEST_F(TrafficTest, OppositeDirectionTimeGrowsOnlyInTheOppositeLane) {
    struct Case {
        float x;
        // Seconds expected after one second of driving. The pairs at 0.4 and -0.4 put the border
        // at the middle of the road, x 0.
        float expected;
    } cases[] = {{2.1f, 0}, {6.3f, 0}, {0.4f, 0}, {-2.1f, 1.0f}, {-6.3f, 1.0f}, {-0.4f, 1.0f}};
    for (const Case& c : cases) {
        fresh();
        TrafficPlayer* p = player({c.x, 0, 0});
        drive(p, 0, step(90), 50); // one second
        // 50 steps of 0.02 s make the second; the tolerance of 0.03 allows for one step more or
        // less.
        EXPECT_NEAR(p->opposite, c.expected, 0.03f) << "at x " << c.x;
        EXPECT_EQ(p->inOppositeLane, c.expected > 0) << "at x " << c.x;
    }
}

TEST_F(TrafficTest, HighSpeedTimeGrowsOnlyAboveTheThreshold) {
    struct Case {
        float speed;
        // 99 and 102 km/h enclose the threshold closely, without testing the exact value.
        float expected;
    } cases[] = {{60, 0}, {99, 0}, {102, 1.0f}, {180, 1.0f}};
    for (const Case& c : cases) {
        fresh();
        TrafficPlayer* p = player({2.1f, 0, 0});
        drive(p, 0, step(c.speed), 50);
        EXPECT_NEAR(p->highSpeed, c.expected, 0.03f) << c.speed << " km/h";
        EXPECT_NEAR(p->speedKmh, c.speed, 0.5f);
        // At 180 km/h that is 50 m, or 0.05 km.
        EXPECT_NEAR(p->distance, c.speed / 3.6f / 1000.0f, 0.001f) << "km in one second";
    }
}

TEST_F(TrafficTest, TheRunEndsOnceWithTheHandlerAndStopsCounting) {
    std::vector<TrafficPlayer*> died;
    auto sub = TrafficPlayer::playerDied().add([&](TrafficPlayer* p) { died.push_back(p); });
    TrafficPlayer* p = player({2.1f, 0, 0});
    drive(p, 0, step(120), 50);
    p->die();
    // The second call must do nothing: the event is expected once.
    p->die();
    ASSERT_EQ(died.size(), 1u);
    EXPECT_EQ(died[0], p);
    // Copied before driving on, to show that a finished run no longer counts although the player
    // still moves.
    const float distance = p->distance, highSpeed = p->highSpeed;
    drive(p, 0, step(120), 50);
    EXPECT_EQ(p->distance, distance);
    EXPECT_EQ(p->highSpeed, highSpeed);
    // The best score is stored as a whole number, rounded down. The default of -1 would reveal
    // that nothing was saved.
    EXPECT_EQ(StoredSettings::getInt(TrafficManager::kBestScoreKey, -1), static_cast<int>(std::floor(p->score)));
}

TEST_F(TrafficTest, TheBestScoreIsKeptAndAStoredTextReadsAsNone) {
    struct Case {
        const char* what;
        bool storeText;
        int storedBest;
        // -1 stands for the score of the run itself, which is known only after the drive.
        int expected;
    } cases[] = {{"a higher best stays", false, 100000, 100000},
                 {"a lower best is replaced", false, 3, -1},
                 {"a text in its place counts as 0", true, 0, -1}};
    for (const Case& c : cases) {
        fresh();
        // An int read of a key that holds a string gives the default, so the text must not block
        // the new best.
        if (c.storeText) StoredSettings::setString(TrafficManager::kBestScoreKey, "lots");
        else StoredSettings::setInt(TrafficManager::kBestScoreKey, c.storedBest);
        TrafficPlayer* p = player({2.1f, 0, 0});
        drive(p, 0, step(100), 50);
        p->die();
        const int score = static_cast<int>(std::floor(p->score));
        // Guards the second case: a score of 3 or less would not have to replace the stored 3.
        ASSERT_GT(score, 3);
        EXPECT_EQ(StoredSettings::getInt(TrafficManager::kBestScoreKey, -1), c.expected < 0 ? score : c.expected) << c.what;
    }
}

TEST_F(TrafficTest, DrivingIntoATrafficCarEndsTheRunAndTouchingItGentlyDoesNot) {
    struct Case {
        float speed; // m/s into the car
        bool dead;
    } cases[] = {{20, true}, {2, false}};
    for (const Case& c : cases) {
        fresh();
        car(0, 8);
        GameObject* g = GameObject::create("Player");
        g->position({2.1f, 0, 0});
        auto* rb = g->addComponent<Rigidbody>();
        // Without gravity the body keeps its height and meets the car at the speed given.
        rb->useGravity = false;
        g->addComponent<BoxCollider>()->size = {1.8f, 1.4f, 4.3f};
        auto* p = g->addComponent<TrafficPlayer>();
        engine->runFrames(1, 0.02f);
        rb->velocity({0, 0, c.speed});
        // Up to 150 frames of 0.02 s, so 3 s. A fatal hit ends the loop early, while the gentle
        // case has to survive them all.
        for (int i = 0; i < 150 && !p->dead; ++i) engine->runFrames(1, 0.02f);
        EXPECT_EQ(p->dead, c.dead) << c.speed << " m/s";
    }
}

} // namespace
} // namespace Tolvane::Testing
