// The spawn-car scenario command, run headless on the game's own worlds: the car
// stands at the world's start position, the follow camera takes it and it drives.

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <vector>

#include "support/test_support.h"
#include "worlds/worlds_fixture.h"

namespace Tolvane::Testing {

namespace {

RunResult play(const TempDir& dir, const std::string& world, const std::string& script) {
    std::ofstream(dir.file("run.txt")) << script;
    return runGame("--headless --assets " + gameAssetsDir() + " --data-dir " + dir.path() + "/data --world " + world +
                   " --script " + dir.file("run.txt") + " --frames 3000");
}

// The vectors a run printed for a value, in order.
std::vector<Vector3> printed(const RunResult& r, const std::string& name) {
    std::vector<Vector3> out;
    const std::string key = "[scenario] " + name + " = (";
    for (std::size_t at = r.output.find(key); at != std::string::npos; at = r.output.find(key, at + 1)) {
        Vector3 v;
        if (std::sscanf(r.output.c_str() + at + key.size() - 1, "(%f, %f, %f)", &v.x, &v.y, &v.z) == 3) out.push_back(v);
    }
    return out;
}

} // namespace

TEST(SpawnCarTest, TheCitysFirstJumpLiftsTheCarAndItLandsOnTheStreet) {
    // Full throttle down the street from the start: the ramp ahead throws the car
    // into the air, and it comes down on its wheels. Sampled every quarter second, so
    // a car that accelerates faster or slower still shows its flight.
    std::string script = "wait-frames 2\nspawn-car BMW3\nwait 1\nprint car.position\naxis Vertical 1\nwait 2\n";
    for (int i = 0; i < 36; ++i) script += "wait 0.25\nprint car.position\n";
    TempDir dir;
    RunResult r = play(dir, "UrgburgCity", script);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::vector<Vector3> at = printed(r, "car.position");
    ASSERT_EQ(at.size(), 37u) << r.output;
    const Vector3 rest = at.front(), end = at.back();
    float highest = rest.y;
    for (const Vector3& p : at) highest = std::max(highest, p.y);
    EXPECT_GT(highest, rest.y + 1.5f) << "in the air past the ramp";
    EXPECT_GT(end.z, 130.0f) << "over the ramp, which stands at z = 120";
    EXPECT_NEAR(end.y, rest.y, 0.1f) << "back on its wheels on the street";
    EXPECT_NEAR(end.x, 0, 1.5f) << "still on the street it took off from";
}

TEST(SpawnCarTest, ThePlayersCarDrivesOffFromTheStartOfEveryFreeDrivingWorld) {
    for (const char* world : {"UrgburgCity", "TheLightHighland", "DosserdWest", "RuzozUvar"}) {
        SCOPED_TRACE(world);
        TempDir dir;
        RunResult r = play(dir, world, R"(wait-frames 2
spawn-car BMW3
wait 1
print car.position
print position:StartPosition
print "position:Follow camera"
axis Vertical 1
wait 4
expect car.speed > 25
print car.position
)");
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("spawn-car: BMW3 at StartPosition in " + std::string(world)), std::string::npos) << r.output;
        // Where it started, where the camera was and where it got to.
        auto value = [&](const std::string& name, std::size_t from = 0) -> std::pair<Vector3, std::size_t> {
            std::size_t at = r.output.find("[scenario] " + name + " = (", from);
            if (at == std::string::npos) return {{}, std::string::npos};
            Vector3 v;
            std::sscanf(r.output.c_str() + r.output.find('(', at), "(%f, %f, %f)", &v.x, &v.y, &v.z);
            return {v, at + 1};
        };
        auto [car, next] = value("car.position");
        auto [start, s2] = value("position:StartPosition");
        auto [camera, s3] = value("position:Follow camera");
        auto [driven, s4] = value("car.position", next);
        ASSERT_NE(s4, std::string::npos) << r.output;
        (void)s2;
        (void)s3;
        EXPECT_LT((Vector3{car.x, 0, car.z} - Vector3{start.x, 0, start.z}).magnitude(), 0.5f) << "spawned at the start";
        EXPECT_LT((camera - car).magnitude(), 10.0f) << "the follow camera is with the car";
        EXPECT_GT(camera.y, car.y + 1.0f) << "above and behind it";
        EXPECT_GT((driven - car).magnitude(), 10.0f) << "it drove off";
    }
}

TEST(SpawnCarTest, MistakesEndTheRunWithTheirReason) {
    struct Case {
        const char* world;
        const char* script;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"UrgburgCity", "spawn-car\n", 2, "usage: spawn-car CAR [SPOT]"},
        {"UrgburgCity", "wait-frames 1\nspawn-car NoSuchCar\n", 1, "no car template \"Vehicles/NoSuchCar\""},
        {"UrgburgCity", "wait-frames 1\nspawn-car BMW3 Nowhere\n", 1, "the active world has no object \"Nowhere\""},
        {"ChooseCharacter", "wait-frames 1\nspawn-car BMW3\n", 1, "no object tagged StartPosition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TempDir dir;
        RunResult r = play(dir, c.world, c.script);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

} // namespace Tolvane::Testing
