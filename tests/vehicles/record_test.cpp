// The vehicle state record: its length per shape and how bad records are skipped.
#include <gtest/gtest.h>

#include "platform/base/Log.h"
#include "vehicles/VehicleStateRecord.h"

namespace Tolvane {
namespace {

using Platform::LogCapture;
using Platform::Net::NetStream;
using Platform::Net::Value;

TEST(VehicleRecord, LengthFollowsGameTypeAndCarKind) {
    struct Case { std::size_t wheels; VehicleRecordShape shape; std::size_t length; };
    const Case cases[] = {
        {4, {false, false}, 57}, // online: no health, no AI state
        {4, {false, true}, 57},  // a robot outside the arena carries no AI state either
        {4, {true, false}, 58},  // arena player: health first
        {4, {true, true}, 71},   // arena robot: health and 13 AI values
        {6, {false, false}, 59}, // one camber per wheel
    };
    for (const auto& c : cases)
        EXPECT_EQ(vehicleRecordLength(c.wheels, c.shape), c.length)
            << c.wheels << " wheels, arena " << c.shape.arena << ", bot " << c.shape.bot;
}

VehicleRecord sample(std::size_t wheels) {
    VehicleRecord r;
    r.health = 42;
    r.controller.gasInput = 0.75f;
    r.controller.gear = 3;
    r.controller.indicatorsOn = 2;
    r.controller.cambers.assign(wheels, -1.5f);
    r.controller.cambers.back() = 2.5f;
    r.controller.maxspeed = 233;
    r.controller.useTurbo = true;
    r.position = {1, 2, 3};
    r.rotation = {0, 0.7071f, 0, 0.7071f};
    r.velocity = {4, 5, 6};
    r.ai.targetTag = "Player";
    r.ai.wideRayLength = 21;
    return r;
}

TEST(VehicleRecord, WrittenRecordReadsBackInOrder) {
    for (VehicleRecordShape shape : {VehicleRecordShape{false, false}, VehicleRecordShape{true, true}}) {
        VehicleRecord out = sample(4);
        NetStream w = NetStream::writer();
        writeVehicleRecord(w, out, shape);
        ASSERT_EQ(w.count(), vehicleRecordLength(4, shape));
        EXPECT_EQ(w.values().front(), shape.arena ? Value(42.0f) : Value(0.75f)) << "health leads only in the arena";
        NetStream r = NetStream::reader(w.values());
        VehicleRecord in, scratch;
        in.controller.cambers.assign(4, 0.0f);
        ASSERT_TRUE(readVehicleRecord(r, in, scratch, shape, 1001));
        EXPECT_EQ(in.controller.gear, 3);
        EXPECT_EQ(in.controller.indicatorsOn, 2);
        EXPECT_FLOAT_EQ(in.controller.cambers[3], 2.5f);
        EXPECT_FLOAT_EQ(in.controller.maxspeed, 233.0f);
        EXPECT_TRUE(in.controller.useTurbo);
        EXPECT_EQ(in.position, (Platform::Vector3{1, 2, 3}));
        EXPECT_EQ(in.velocity, (Platform::Vector3{4, 5, 6}));
        EXPECT_EQ(in.health, shape.arena ? 42.0f : 100.0f);
        EXPECT_EQ(in.ai.targetTag, shape.bot ? "Player" : "");
    }
}

TEST(VehicleRecord, ShortLongOrMistypedRecordIsLoggedAndSkipped) {
    VehicleRecord out = sample(4);
    NetStream w = NetStream::writer();
    writeVehicleRecord(w, out, {});
    struct Case { const char* name; Platform::Net::ValueList values; const char* log; };
    auto shortList = w.values();
    shortList.pop_back();
    auto longList = w.values();
    longList.emplace_back(1.0f);
    auto mistyped = w.values();
    mistyped[8] = Value("three"); // the gear
    const Case cases[] = {{"short", shortList, "56 values, expected 57 (short)"},
                          {"long", longList, "58 values, expected 57 (long)"},
                          {"mistyped", mistyped, "a value of the wrong type"},
                          {"empty", {}, "0 values, expected 57 (short)"}};
    for (const auto& c : cases) {
        LogCapture log;
        VehicleRecord in, scratch;
        in.controller.cambers.assign(4, 7.0f);
        in.controller.gear = 5;
        NetStream r = NetStream::reader(c.values);
        EXPECT_FALSE(readVehicleRecord(r, in, scratch, {}, 1001)) << c.name;
        EXPECT_TRUE(log.contains(c.log)) << c.name;
        EXPECT_TRUE(log.contains("view 1001")) << c.name;
        EXPECT_EQ(in.controller.gear, 5) << c.name << ": nothing of a bad record is taken";
        EXPECT_FLOAT_EQ(in.controller.cambers[0], 7.0f) << c.name;
    }
}

} // namespace
} // namespace Tolvane
