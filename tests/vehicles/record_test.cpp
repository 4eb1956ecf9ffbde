// The vehicle state record: its length per shape, its pinned bytes, how bad or
// implausible records are skipped and how it survives a lossy channel.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "platform/base/Log.h"
#include "vehicles/VehicleStateRecord.h"

namespace Tolvane {
namespace {

using Platform::LogCapture;
using Platform::Net::NetStream;
using Platform::Net::Value;

// The lengths follow one sum: 53 fixed values, one camber per wheel, one health in the arena and
// 13 AI values for an arena robot. Four wheels give 57, and an arena robot 53 + 4 + 1 + 13 = 71.
// Sender and receiver must agree on wheels and shape, since the length is what a record is checked
// against first.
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

// A record with a few recognisable values for a car with the given number of wheels, which must be
// at least one because the last camber is set apart. That odd last camber shows whether the list
// is read through to its end and in order.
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
    // The two extremes: the shortest shape for four wheels, and the longest, with health and AI
    // values.
    for (VehicleRecordShape shape : {VehicleRecordShape{false, false}, VehicleRecordShape{true, true}}) {
        VehicleRecord out = sample(4);
        NetStream w = NetStream::writer();
        writeVehicleRecord(w, out, shape);
        ASSERT_EQ(w.count(), vehicleRecordLength(4, shape));
        // The value at the front tells the shapes apart: the health of 42 in the arena, otherwise
        // the gas input of 0.75.
        EXPECT_EQ(w.values().front(), shape.arena ? Value(42.0f) : Value(0.75f)) << "health leads only in the arena";
        NetStream r = NetStream::reader(w.values());
        VehicleRecord in, scratch;
        // The receiver gives its record one camber slot per wheel of its own car before reading;
        // every read in these tests is prepared this way.
        in.controller.cambers.assign(4, 0.0f);
        ASSERT_TRUE(readVehicleRecord(r, in, scratch, shape, 1001));
        EXPECT_EQ(in.controller.gear, 3);
        EXPECT_EQ(in.controller.indicatorsOn, 2);
        EXPECT_FLOAT_EQ(in.controller.cambers[3], 2.5f);
        EXPECT_FLOAT_EQ(in.controller.maxspeed, 233.0f);
        EXPECT_TRUE(in.controller.useTurbo);
        EXPECT_EQ(in.position, (Platform::Vector3{1, 2, 3}));
        EXPECT_EQ(in.velocity, (Platform::Vector3{4, 5, 6}));
        // Outside the arena no health is sent, so the record keeps the 100 it was created with
        // instead of the sender's 42.
        EXPECT_EQ(in.health, shape.arena ? 42.0f : 100.0f);
        EXPECT_EQ(in.ai.targetTag, shape.bot ? "Player" : "");
    }
}

TEST(VehicleRecord, ShortLongOrMistypedRecordIsLoggedAndSkipped) {
    VehicleRecord out = sample(4);
    // One good record of 57 values is the base of the short, long and mistyped lists, so each of
    // them is wrong in a single way.
    NetStream w = NetStream::writer();
    writeVehicleRecord(w, out, {});
    struct Case { const char* name; Platform::Net::ValueList values; const char* log; };
    auto shortList = w.values();
    shortList.pop_back();
    auto longList = w.values();
    longList.emplace_back(1.0f);
    // This list keeps the right length and so gets past the count; only the check of the value
    // types can refuse it.
    auto mistyped = w.values();
    mistyped[8] = Value("three"); // the gear
    const Case cases[] = {{"short", shortList, "56 values, expected 57 (short)"},
                          {"long", longList, "58 values, expected 57 (long)"},
                          {"mistyped", mistyped, "a value of the wrong type"},
                          {"empty", {}, "0 values, expected 57 (short)"}};
    for (const auto& c : cases) {
        // A fresh capture for each case, so a message from an earlier case cannot satisfy this
        // one.
        LogCapture log;
        VehicleRecord in, scratch;
        // The cambers of 7 and the gear of 5 do not occur in those places in the sent record,
        // which has -1.5 and 3. If reading stopped halfway and left something behind, one of them
        // would have changed.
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

namespace Tolvane {
namespace {

// Every field set by name to a value no other field of its type has, so that two
// values trading places changes the bytes.
VehicleRecord everyFieldDistinct() {
    // The pinned bytes below are made from exactly these values, so changing one here means new
    // bytes there. Each number has at most three decimals, so that rounding on the wire gives back
    // the same value.
    VehicleRecord r;
    auto& c = r.controller;
    r.health = 61.5f;
    c.gasInput = 0.101f; c.brakeInput = 0.102f; c.steerInput = -0.103f; c.handbrakeInput = 0.104f;
    c.boostInput = 0.105f; c.clutchInput = 0.106f; c.idleInput = 0.107f;
    c.gear = 3; c.direction = -1; c.changingGear = true; c.semiAutomaticGear = false;
    c.fuelInput = 0.95f;
    c.engineRunning = true; c.lowBeamHeadLightsOn = false; c.highBeamHeadLightsOn = true;
    c.indicatorsOn = 2;
    // Four cambers, which makes this the record of a four-wheeled car; readers of it need four
    // slots.
    c.cambers = {-1.5f, -1.25f, -0.75f, -0.5f};
    c.applyEngineTorqueToExtraRearWheelColliders = false; c._wheelTypeChoise = 1; c.biasedWheelTorque = 0.3f;
    c.canGoReverseNow = true;
    c.engineTorque = 420; c.brakeTorque = 2600; c.minEngineRPM = 900; c.maxEngineRPM = 7200; c.engineInertia = 0.25f;
    c.useRevLimiter = true; c.useExhaustFlame = false; c.useClutchMarginAtFirstGear = true;
    c.highspeedsteerAngle = 14; c.highspeedsteerAngleAtspeed = 120;
    c.antiRollFrontHorizontal = 1200; c.antiRollRearHorizontal = 900.5f; c.antiRollVertical = 300;
    c.maxspeed = 255;
    c.engineHeat = 92.5f; c.engineHeatMultiplier = 1.1f;
    c.totalGears = 6;
    c.gearShiftingDelay = 0.31f; c.gearShiftingThreshold = 0.85f; c.clutchInertia = 0.6f;
    c.NGear = false;
    c.launched = 0.7f;
    c.ABS = true; c.TCS = false; c.ESP = true; c.steeringHelper = true; c.tractionHelper = false;
    c.applyCounterSteering = false; c.useNOS = true; c.useTurbo = false;
    r.position = {312.5f, 1.25f, -88.25f};
    r.rotation = {0, 0.6f, 0, 0.8f};
    r.velocity = {22, -0.1f, 14.5f};
    auto& a = r.ai;
    a.currentWaypoint = 7; a.detectorRadius = 12.5f; a.ignoreWaypointNow = true; a.lap = 2; a.limitSpeed = false;
    a.maximumSpeed = 140; a.nextWaypointPassRadius = 40; a.sideRayLength = 3; a.smoothedSteer = true;
    a.targetTag = "Player"; a.tightRayLength = 6; a.totalWaypointPassed = 17; a.wideRayLength = 20;
    return r;
}

// Two lowercase digits per byte, the high half first: 45 is 2 * 16 + 13 and becomes "2d".
std::string hex(const std::vector<std::uint8_t>& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::uint8_t x : b) {
        s += digits[x >> 4];
        s += digits[x & 15];
    }
    return s;
}

// Each call uses a new encoder, and the first record an encoder writes is a keyframe, complete in
// itself. That makes the bytes depend only on the record and its shape, not on anything sent
// earlier.
std::vector<std::uint8_t> firstRecord(VehicleRecord r, VehicleRecordShape shape) {
    NetStream w = NetStream::writer();
    writeVehicleRecord(w, r, shape);
    Platform::Net::StreamEncoder encoder;
    std::vector<std::uint8_t> bytes;
    encoder.encode(w, bytes);
    return bytes;
}

// The bytes of a keyframe of the record, fixed: a change of the record's order, of a
// value's type or rounding, or of the stream's encoding shows here first. (Changing any
// of them on purpose breaks every game already out there: mind what it means.)
TEST(VehicleRecord, KeyframeBytesArePinned) {
    // Two shapes are pinned, the plain one and the one that carries everything, so health and the
    // AI values are covered along with the common part.
    struct Case { const char* name; VehicleRecordShape shape; const char* bytes; };
    const Case cases[] = {
        {"online car", {false, false},
         "0139bbbbbb3b23b11232bbbb312bbbbb2b21bbbbbbbbb3bbb112221112dc0c940398039a03a003a403a803ac030601d8"
         "1d04ee2e8627b617ce0f02b00980c56680e2fa0480dddb0180e8dd0de807c0b50380a61d80fca402d0ecdb01809f49e0"
         "a03ed0ca16b0220cd809c81ae012f015c8d007f403e29302ffc5fedfe04426a82d"},
        {"arena robot", {true, true},
         "0147bbbbbbbb33122b21b3bb1bb3b2bbbb12b2bbbbbb3bbb1b2b211221c1cdb332b133623303f0810f940398039a03a0"
         "03a403a803ac030601d81d04ee2e8627b617ce0f02b00980c56680e2fa0480dddb0180e8dd0de807c0b50380a61d80fc"
         "a402d0ecdb01809f49e0a03ed0ca16b0220cd809c81ae012f015c8d007f403e29302ffc5fedfe04426a82d0ed0860304"
         "809722500606506c617965720c2228"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes = firstRecord(everyFieldDistinct(), c.shape);
        // Checked on the bytes as the encoder made them, before the first one is overwritten for
        // the comparison.
        ASSERT_TRUE(Platform::Net::isKeyframe(bytes)) << c.name;
        bytes[0] = 1; // the keyframe's number: each encoder starts from another one
        EXPECT_EQ(hex(bytes), c.bytes) << c.name;
    }
}

// The reverse of hex: "2d" becomes 45. It takes the digits in pairs, so an odd one at the end is
// dropped, and std::stoi throws if a pair does not start with a hex digit.
std::vector<std::uint8_t> unhex(const std::string& h) {
    std::vector<std::uint8_t> b;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) b.push_back(static_cast<std::uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return b;
}

// The other direction: those bytes put every value into the field of its name.
TEST(VehicleRecord, PinnedBytesReadIntoTheNamedFields) {
    // The same text as the arena robot's case above. A deliberate change of the format has to
    // replace both, and this test then shows whether the new bytes still land in the right fields.
    const std::vector<std::uint8_t> bytes = unhex(
         "0147bbbbbbbb33122b21b3bb1bb3b2bbbb12b2bbbbbb3bbb1b2b211221c1cdb332b133623303f0810f940398039a03a0"
         "03a403a803ac030601d81d04ee2e8627b617ce0f02b00980c56680e2fa0480dddb0180e8dd0de807c0b50380a61d80fc"
         "a402d0ecdb01809f49e0a03ed0ca16b0220cd809c81ae012f015c8d007f403e29302ffc5fedfe04426a82d0ed0860304"
         "809722500606506c617965720c2228");
    Platform::Net::StreamDecoder decoder;
    Platform::Net::ValueList values;
    ASSERT_TRUE(decoder.decode(1, bytes, values)) << decoder.error();
    NetStream r = NetStream::reader(values);
    VehicleRecord in, scratch;
    in.controller.cambers.assign(4, 0.0f);
    // The shape is not taken from the bytes, so the reader has to name the one the record was
    // written with.
    const VehicleRecordShape robot{true, true};
    ASSERT_TRUE(readVehicleRecord(r, in, scratch, robot, 2));
    const VehicleRecord want = everyFieldDistinct();
    // Rounded to 0.001 on the wire: the record's values have at most three decimals.
    auto same = [](const auto& a, const auto& b) { return a == b; };
    // The walk compares every controller pair but gathers the result in one flag, so a failure
    // does not say which field is wrong. The checks by name below narrow it down, and they do not
    // depend on the walk visiting the right fields.
    bool allSame = true;
    forEachControllerPair(in.controller, want.controller, [&](const auto& a, const auto& b) {
        if (!same(a, b)) allSame = false;
    });
    EXPECT_TRUE(allSame) << "a controller value landed in another field";
    EXPECT_FLOAT_EQ(in.controller.brakeInput, 0.102f);
    EXPECT_FLOAT_EQ(in.controller.steerInput, -0.103f);
    EXPECT_EQ(in.controller.gear, 3);
    EXPECT_EQ(in.controller.direction, -1);
    EXPECT_TRUE(in.controller.useNOS);
    EXPECT_FALSE(in.controller.useTurbo);
    EXPECT_EQ(in.controller.cambers, want.controller.cambers);
    EXPECT_FLOAT_EQ(in.health, 61.5f);
    EXPECT_EQ(in.position, want.position);
    EXPECT_EQ(in.velocity, want.velocity);
    // The rotation comes back only approximately, so it is compared with a tolerance, where
    // position and velocity must match exactly.
    EXPECT_NEAR(in.rotation.y, 0.6f, 2e-3f);
    EXPECT_NEAR(in.rotation.w, 0.8f, 2e-3f);
    EXPECT_EQ(in.ai.targetTag, "Player");
    EXPECT_EQ(in.ai.totalWaypointPassed, 17);
    EXPECT_EQ(in.ai.wideRayLength, 20);
    EXPECT_FLOAT_EQ(in.ai.detectorRadius, 12.5f);
    EXPECT_TRUE(in.ai.ignoreWaypointNow);
}

} // namespace
} // namespace Tolvane

namespace Tolvane {
namespace {

// Each case spoils one value of an otherwise good record, sends it through the encoder and decoder
// and expects the reader to refuse the whole record with a reason in the log.
TEST(VehicleRecord, ImplausibleCarStatesAreLoggedAndNeverTaken) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The spoilers are plain function pointers, which a lambda can become only if it captures
    // nothing. That is why NaN and infinity are passed in as arguments.
    struct Case { const char* name; void (*spoil)(VehicleRecord&, float, float); const char* log; };
    const Case cases[] = {
        {"a NaN position", [](VehicleRecord& r, float n, float) { r.position.y = n; }, "absurd position"},
        {"an infinite position", [](VehicleRecord& r, float, float i) { r.position.x = -i; }, "absurd position"},
        {"a position far off the map", [](VehicleRecord& r, float, float) { r.position.z = 2.5e5f; }, "absurd position"},
        {"a NaN rotation", [](VehicleRecord& r, float n, float) { r.rotation.w = n; }, "absurd rotation"},
        {"a zero rotation", [](VehicleRecord& r, float, float) { r.rotation = {0, 0, 0, 0}; }, "absurd rotation"},
        {"a rotation of length 3", [](VehicleRecord& r, float, float) { r.rotation = {0, 0, 0, 3}; }, "absurd rotation"},
        {"an infinite velocity", [](VehicleRecord& r, float, float i) { r.velocity.z = i; }, "absurd velocity"},
        {"a velocity of 5 km/s", [](VehicleRecord& r, float, float) { r.velocity.x = 5000; }, "absurd velocity"},
        {"a NaN input", [](VehicleRecord& r, float n, float) { r.controller.steerInput = n; }, "absurd number"},
        {"an infinite health", [](VehicleRecord& r, float, float i) { r.health = i; }, "absurd number"},
    };
    // The arena shape is needed for the last case: without it the health would not be in the
    // record and its infinity would never be sent.
    const VehicleRecordShape arena{true, false};
    for (const auto& c : cases) {
        // Built anew for each case, so one case's damage does not carry over into the next.
        VehicleRecord bad = everyFieldDistinct();
        c.spoil(bad, nan, inf);
        NetStream w = NetStream::writer();
        writeVehicleRecord(w, bad, arena);
        // Through the wire, as a remote car gets it.
        Platform::Net::StreamEncoder encoder;
        std::vector<std::uint8_t> bytes;
        encoder.encode(w, bytes);
        Platform::Net::StreamDecoder decoder;
        Platform::Net::ValueList values;
        // Decoding has to succeed even with NaN or infinity inside. The stream carries such values
        // unchanged in kind, and judging them is left to readVehicleRecord.
        ASSERT_TRUE(decoder.decode(1, bytes, values)) << c.name << ": " << decoder.error();
        LogCapture log;
        VehicleRecord in, scratch;
        in.controller.cambers.assign(4, 0.0f);
        // Values that differ from the sent position and health, so anything copied before the
        // refusal would show.
        in.position = {5, 6, 7};
        in.health = 33;
        NetStream r = NetStream::reader(values);
        EXPECT_FALSE(readVehicleRecord(r, in, scratch, arena, 1002)) << c.name;
        EXPECT_TRUE(log.contains("view 1002 skipped: a non-finite or " + std::string(c.log))) << c.name;
        EXPECT_EQ(in.position, (Platform::Vector3{5, 6, 7})) << c.name << ": nothing of it is taken";
        EXPECT_EQ(in.health, 33.0f) << c.name;
    }
    // The edge of what is plausible still passes.
    VehicleRecord edge = everyFieldDistinct();
    // Both signs of the limit are tried for the position, and the limits themselves still count as
    // plausible; a null result means there is nothing to object to.
    edge.position = {-kMaxRecordCoordinate, 0, kMaxRecordCoordinate};
    edge.velocity = {0, -kMaxRecordSpeed, 0};
    EXPECT_EQ(implausibleVehicleValue(edge, arena), nullptr);
}

// A car driving while datagrams are lost: whatever the remote copy takes is a state
// the owner really had (to the wire's rounding), and it catches up within a second.
TEST(VehicleRecord, ALossyChannelNeverCorruptsTheRemoteCar) {
    // Ten records a second for 120 ticks, so the drive lasts 12 seconds.
    constexpr int kRate = 10, kTicks = 120;
    const VehicleRecordShape robot{true, true};
    // A fixed seed gives the same losses on every run, so a failure can be repeated.
    std::mt19937 rng(3);
    Platform::Net::StreamEncoder encoder(kRate / 2);
    Platform::Net::StreamDecoder decoder;
    // The remote record is kept from tick to tick, as on a real copy, so something wrongly left
    // over from an earlier record would be noticed.
    VehicleRecord owner = everyFieldDistinct(), remote, scratch;
    remote.controller.cambers.assign(4, 0.0f);
    std::vector<VehicleRecord> sent;
    int lastTaken = -1, lastLost = -1;
    for (int tick = 0; tick < kTicks; ++tick) {
        // Time in seconds: tick 25 is 2.5 s into the drive.
        const float t = static_cast<float>(tick) / kRate;
        owner.controller.gasInput = 0.5f + 0.25f * std::sin(t);
        owner.controller.steerInput = 0.1f * std::sin(0.7f * t);
        // The whole-number values change at different rhythms. The gear goes from 2 to 3 at tick
        // 40 and to 4 at tick 80, the lights switch every 15 ticks and the waypoint moves on every
        // 30.
        owner.controller.gear = 2 + tick / 40;
        owner.controller.lowBeamHeadLightsOn = (tick / 15) % 2 == 0;
        // At 25 m/s the car covers 2.5 m in x per tick, so a position even one tick old is far
        // outside the 5 mm allowed below.
        owner.position = {25.0f * t, 1.25f, -88.0f + 3.0f * t};
        owner.rotation = {0, std::sin(0.01f * t), 0, std::cos(0.01f * t)};
        owner.velocity = {25.0f, 0, 3.0f};
        owner.ai.currentWaypoint = tick / 30;
        // Stored before the loss is decided, so there is one entry per tick and the tick number
        // finds the true state even after gaps.
        sent.push_back(owner);
        NetStream w = NetStream::writer();
        writeVehicleRecord(w, owner, robot);
        std::vector<std::uint8_t> bytes;
        // Lost records are encoded too: the sender does not learn of the loss, and its encoder
        // moves on as if they had arrived.
        encoder.encode(w, bytes);
        // A quarter of the datagrams lost, and a burst of 8 (keyframes among them); the
        // last two seconds lose nothing.
        if (tick < kTicks - 2 * kRate && (rng() % 4 == 0 || (tick >= 60 && tick < 68))) {
            lastLost = tick;
            continue;
        }
        Platform::Net::ValueList values;
        // After a loss the decoder may be unable to rebuild a record. That is allowed for a short
        // while and the remote copy simply keeps its last state, but a record it does accept has
        // to be right.
        if (!decoder.decode(1, bytes, values)) {
            // Fewer than 10 ticks may have passed since the last loss: after one at tick 67, a
            // failure at 76 is still accepted, one at 77 is not.
            EXPECT_LT(tick - lastLost, kRate) << "tick " << tick << ": still behind a second after a loss";
            continue;
        }
        NetStream r = NetStream::reader(values);
        ASSERT_TRUE(readVehicleRecord(r, remote, scratch, robot, 2)) << tick;
        lastTaken = tick;
        // The comparison is with this very tick, so a decoder that handed out an older state as
        // the new one would fail as well.
        const VehicleRecord& truth = sent[static_cast<std::size_t>(tick)];
        // Half of the 0.001 step to which these values are rounded, the largest error rounding
        // alone can cause.
        EXPECT_NEAR(remote.controller.gasInput, truth.controller.gasInput, 5e-4f) << tick;
        EXPECT_NEAR(remote.controller.steerInput, truth.controller.steerInput, 5e-4f) << tick;
        EXPECT_EQ(remote.controller.gear, truth.controller.gear) << tick;
        EXPECT_EQ(remote.controller.lowBeamHeadLightsOn, truth.controller.lowBeamHeadLightsOn) << tick;
        EXPECT_NEAR(remote.position.x, truth.position.x, 5e-3f) << tick;
        EXPECT_NEAR(remote.position.z, truth.position.z, 5e-3f) << tick;
        EXPECT_NEAR(remote.rotation.y, truth.rotation.y, 2e-3f) << tick;
        EXPECT_EQ(remote.ai.currentWaypoint, truth.ai.currentWaypoint) << tick;
        EXPECT_EQ(remote.ai.targetTag, "Player") << tick;
    }
    // The last 20 ticks lose nothing, so the final record, tick 119, must have been taken. This
    // also catches a decoder that refuses everything, for which the checks in the loop would
    // hardly run.
    EXPECT_EQ(lastTaken, kTicks - 1) << "the remote car is not whole at the end";
}

} // namespace
} // namespace Tolvane
