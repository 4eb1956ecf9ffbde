// A view's stream on the wire: keyframes and change records, rounded numbers, and
// what a reader does when datagrams are lost or mangled.

#include "platform/net/NetStream.h"
#include "platform/net/Wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

using namespace Tolvane::Platform;
using namespace Tolvane::Platform::Net;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A small state of the kind a script streams: a counter, rounded numbers and a
// pose, a flag, a name that never changes and an exact float.
void writeState(NetStream& s, int n) {
    s.write(n);
    s.write(0.25f + 0.001f * static_cast<float>(n % 7), Rounding::Compact);
    s.write(n % 3 == 0);
    s.write(Vector3{10.0f + 0.37f * static_cast<float>(n), 1.2f, -4.0f}, Rounding::Compact);
    const float a = 0.05f * static_cast<float>(n);
    s.write(Quaternion{0, std::sin(a / 2), 0, std::cos(a / 2)}, Rounding::Compact);
    s.write(std::string("Vehicles/BMW3"));
    s.write(n % 5 == 0 ? 1.0f / 3.0f : 0.0f);
}

Bytes encodeOnce(StreamEncoder& e, int n) {
    NetStream s = NetStream::writer();
    writeState(s, n);
    Bytes out;
    e.encode(s, out);
    return out;
}

// What the reader must see for state n: the state as a lone keyframe decodes.
ValueList expectedState(int n) {
    StreamEncoder keyOnly(1);
    StreamDecoder d;
    ValueList v;
    EXPECT_TRUE(d.decode(1, encodeOnce(keyOnly, n), v)) << d.error();
    return v;
}

TEST(StreamWire, LostDatagramsNeverMixStatesAndKeyframesMakeTheReaderWhole) {
    constexpr int kInterval = 5, kRecords = 60;
    struct Case {
        const char* name;
        std::set<int> lost;
    };
    std::set<int> random;
    std::mt19937 rng(7);
    for (int i = 0; i < kRecords; ++i)
        if (rng() % 10 < 3) random.insert(i);
    std::set<int> burst;
    for (int i = 12; i < 19; ++i) burst.insert(i);
    const Case cases[] = {
        {"nothing lost", {}},
        {"one change record", {7}},
        {"the first keyframe", {0}},
        {"a keyframe in the middle", {20}},
        {"a burst over two keyframes", burst},
        {"every other datagram", [] {
             std::set<int> s;
             for (int i = 1; i < kRecords; i += 2) s.insert(i);
             return s;
         }()},
        {"three in ten at random", random},
    };
    for (const auto& c : cases) {
        StreamEncoder writer(kInterval);
        StreamDecoder reader;
        int lastLoss = -1;
        for (int n = 0; n < kRecords; ++n) {
            const Bytes record = encodeOnce(writer, n);
            if (c.lost.count(n)) {
                lastLoss = n;
                continue;
            }
            ValueList got;
            if (!reader.decode(1, record, got)) {
                EXPECT_TRUE(got.empty()) << c.name;
                EXPECT_FALSE(isKeyframe(record)) << c.name << ": keyframe " << n << " refused: " << reader.error();
                // Only a record whose keyframe was lost may be refused, and never for longer than
                // the interval after the last loss.
                EXPECT_GE(lastLoss, 0) << c.name << ": record " << n << " refused: " << reader.error();
                EXPECT_LT(n - lastLoss, kInterval) << c.name << ": record " << n << " still refused";
                continue;
            }
            EXPECT_EQ(got, expectedState(n)) << c.name << ": record " << n << " decoded to another state";
        }
    }
}

TEST(StreamWire, RoundingKeepsWhatARemoteCopyNeeds) {
    struct Case {
        const char* name;
        Value in;
        Value out;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"a float to 0.001", Value(0.12345f), Value(0.123f)},
        {"a negative float", Value(-2.0006f), Value(-2.001f)},
        {"three decimals stay exact", Value(7200.125f), Value(7200.125f)},
        {"too large to round", Value(3e9f), Value(3e9f)},
        {"infinity travels as it is", Value(-inf), Value(-inf)},
        {"a position to 1 cm", Value(Vector3{1234.5678f, -0.004f, 0.016f}), Value(Vector3{1234.57f, 0.0f, 0.02f})},
        {"the identity rotation exactly", Value(Quaternion{}), Value(Quaternion{})},
        {"a zero quaternion is no rotation: as it is", Value(Quaternion{0, 0, 0, 0}), Value(Quaternion{0, 0, 0, 0})},
        {"ints and strings exactly", Value(-70000), Value(-70000)},
    };
    for (const auto& c : cases) {
        NetStream s = NetStream::writer();
        if (c.in.is(ValueType::Float)) s.write(c.in.asFloat(), Rounding::Compact);
        else if (c.in.is(ValueType::Vector3)) s.write(c.in.asVector3(), Rounding::Compact);
        else if (c.in.is(ValueType::Quaternion)) s.write(c.in.asQuaternion(), Rounding::Compact);
        else s.write(c.in);
        StreamEncoder e;
        Bytes b;
        e.encode(s, b);
        StreamDecoder d;
        ValueList v;
        ASSERT_TRUE(d.decode(1, b, v)) << c.name << ": " << d.error();
        ASSERT_EQ(v.size(), 1u) << c.name;
        if (c.out.is(ValueType::Vector3)) {
            const Vector3 got = v[0].asVector3(), want = c.out.asVector3();
            EXPECT_NEAR(got.x, want.x, 1e-4f) << c.name;
            EXPECT_NEAR(got.y, want.y, 1e-4f) << c.name;
            EXPECT_NEAR(got.z, want.z, 1e-4f) << c.name;
        } else {
            EXPECT_EQ(v[0], c.out) << c.name << ": got " << v[0].toString();
        }
    }
    // A NaN keeps being a NaN (the reader's checks must see it).
    NetStream s = NetStream::writer();
    s.write(nan, Rounding::Compact);
    StreamEncoder e;
    Bytes b;
    e.encode(s, b);
    StreamDecoder d;
    ValueList v;
    ASSERT_TRUE(d.decode(1, b, v));
    EXPECT_TRUE(std::isnan(v[0].asFloat()));
}

TEST(StreamWire, CompactRotationsStayWithinAFifthOfADegree) {
    std::mt19937 rng(11);
    std::normal_distribution<float> g;
    for (int i = 0; i < 2000; ++i) {
        const Quaternion q = Quaternion{g(rng), g(rng), g(rng), g(rng)}.normalized();
        Bytes b;
        ByteWriter w(b);
        w.compactRotation(q);
        ASSERT_EQ(b.size(), 4u);
        ByteReader r(b);
        const Quaternion back = r.compactRotation();
        ASSERT_TRUE(r.ok());
        const float norm = std::sqrt(Quaternion::dot(back, back));
        EXPECT_NEAR(norm, 1.0f, 1e-5f) << i;
        const double dot = std::min(1.0, std::abs(static_cast<double>(q.x) * back.x + static_cast<double>(q.y) * back.y +
                                                  static_cast<double>(q.z) * back.z + static_cast<double>(q.w) * back.w));
        const double degrees = 2.0 * std::acos(dot) * 180.0 / 3.14159265358979;
        EXPECT_LT(degrees, 0.2) << i << ": " << q.x << " " << q.y << " " << q.z << " " << q.w;
    }
}

TEST(StreamWire, UnchangedValuesCostABitAndChangesOnlyTheirPayload) {
    StreamEncoder e(100);
    NetStream s = NetStream::writer();
    auto fill = [&](float gas, bool lights, Vector3 pos) {
        s.clear();
        for (int i = 0; i < 40; ++i) s.write(1000.0f + static_cast<float>(i), Rounding::Compact);
        s.write(gas, Rounding::Compact);
        s.write(lights);
        s.write(pos, Rounding::Compact);
    };
    Bytes key, same, changed;
    fill(0.5f, false, {1, 2, 3});
    e.encode(s, key);
    fill(0.5f, false, {1, 2, 3.001f}); // below the rounding: no change
    e.encode(s, same);
    EXPECT_EQ(same.size(), 1u + 6u) << "a header and a 43-bit mask";
    fill(0.75f, true, {1, 2, 3});
    e.encode(s, changed);
    // The mask, the gas input's two bytes; the flipped flag costs only its bit.
    EXPECT_EQ(changed.size(), 1u + 6u + 2u);

    StreamDecoder d;
    ValueList v;
    ASSERT_TRUE(d.decode(1, key, v));
    ASSERT_TRUE(d.decode(1, same, v));
    EXPECT_EQ(v[40], Value(0.5f));
    ASSERT_TRUE(d.decode(1, changed, v));
    EXPECT_EQ(v[40], Value(0.75f));
    EXPECT_EQ(v[41], Value(true));
    EXPECT_EQ(v[42], Value(Vector3{1, 2, 3}));
    EXPECT_EQ(v[39], Value(1039.0f));
}

TEST(StreamWire, ANewShapeOfValuesOrANewSenderStartsFromAKeyframe) {
    StreamEncoder e(100);
    NetStream s = NetStream::writer();
    Bytes b;
    s.write(1);
    s.write(2.0f);
    e.encode(s, b);
    EXPECT_TRUE(isKeyframe(b));
    struct Step {
        const char* name;
        ValueList values;
        bool keyframe;
    };
    const Step steps[] = {
        {"same types", {Value(5), Value(3.0f)}, false},
        {"a float turned string", {Value(5), Value("x")}, true},
        {"one value more", {Value(5), Value("x"), Value(true)}, true},
        {"a bool flips", {Value(5), Value("x"), Value(false)}, false},
        {"a value is missing now", {Value(5), Value(), Value(false)}, true},
    };
    StreamDecoder d;
    ValueList v;
    ASSERT_TRUE(d.decode(1, b, v));
    for (const auto& st : steps) {
        s.clear();
        for (const auto& x : st.values) s.write(x);
        b.clear();
        e.encode(s, b);
        EXPECT_EQ(isKeyframe(b), st.keyframe) << st.name;
        ASSERT_TRUE(d.decode(1, b, v)) << st.name << ": " << d.error();
        EXPECT_EQ(v, st.values) << st.name;
    }
    // The same change record from another sender (a new controller of the view) is not
    // applied to the first sender's keyframe.
    s.clear();
    s.write(9);
    s.write(Value());
    s.write(true);
    b.clear();
    e.encode(s, b);
    ASSERT_FALSE(isKeyframe(b));
    EXPECT_FALSE(d.decode(2, b, v));
    EXPECT_STREQ(d.error(), "no keyframe yet");
}

TEST(StreamWire, MangledRecordsAreRefusedAndTheStreamGoesOn) {
    StreamEncoder e(100);
    Bytes key = encodeOnce(e, 0), change = encodeOnce(e, 1), next = encodeOnce(e, 2);
    ASSERT_FALSE(isKeyframe(change));
    Bytes truncated(change.begin(), change.end() - 1);
    Bytes longer = change;
    longer.push_back(0);
    Bytes padding = change;
    padding[1] |= 0x80; // the mask of seven values has one spare bit
    Bytes otherKey = change;
    otherKey[0] ^= 0x01;
    Bytes badKeyframe = key;
    badKeyframe.resize(key.size() - 2);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* error;
    };
    const Case cases[] = {
        {"truncated", truncated, "malformed record"},
        {"a byte too many", longer, "malformed record"},
        {"a mask bit past the values", padding, "bad change mask padding"},
        {"based on another keyframe", otherKey, "based on a keyframe that was not received"},
        {"a truncated keyframe", badKeyframe, "malformed keyframe"},
        {"empty", {}, "empty record"},
        {"over the record limit", Bytes(kMaxRecordBytes + 1, 0), "record too long"},
    };
    for (const auto& c : cases) {
        StreamDecoder d;
        ValueList v;
        ASSERT_TRUE(d.decode(1, key, v));
        EXPECT_FALSE(d.decode(1, c.bytes, v)) << c.name;
        EXPECT_STREQ(d.error(), c.error) << c.name;
        EXPECT_TRUE(v.empty()) << c.name;
        if (isKeyframe(c.bytes) || c.bytes.empty()) continue;
        // The keyframe held is untouched: the next good record reads as sent.
        ASSERT_TRUE(d.decode(1, next, v)) << c.name << ": " << d.error();
        EXPECT_EQ(v, expectedState(2)) << c.name;
    }
    EXPECT_FALSE(validRecord(badKeyframe));
    EXPECT_TRUE(validRecord(key));
    ValueList alone;
    EXPECT_FALSE(decodeRecord(change, alone)) << "a change record alone is not a record";
}

TEST(StreamWire, ARejoinedWritersChangesAreNotTakenForTheOldOnes) {
    // The reader holds a keyframe of the writer's first encoder; the writer comes back
    // with a new encoder for the same view, and its first keyframe is lost.
    StreamEncoder before;
    StreamDecoder reader;
    ValueList v;
    ASSERT_TRUE(reader.decode(1, encodeOnce(before, 0), v));
    ASSERT_TRUE(reader.decode(1, encodeOnce(before, 1), v));
    StreamEncoder after;
    encodeOnce(after, 50); // lost
    const Bytes change = encodeOnce(after, 51);
    ASSERT_FALSE(isKeyframe(change));
    EXPECT_FALSE(reader.decode(1, change, v)) << "a change of another encoder was applied to an old keyframe";
}

} // namespace

// The writer's own check before sending: whatever it lets through, a reader and the
// server's check of a keyframe take; what it holds back it names. (A keyframe with a
// string over the reader's limit once went out: every reader dropped it, and the
// server counted each one as a violation of the sender.)
TEST(StreamWire, AWriterSendsOnlyRecordsThatEveryReaderTakes) {
    struct Case {
        const char* name;
        ValueList values;
        const char* refused; // null: sent
    };
    const Case cases[] = {
        {"a string at the limit", {Value(1), Value(std::string(kMaxRecordString, 't'))}, nullptr},
        {"a string one byte over", {Value(1), Value(std::string(kMaxRecordString + 1, 't'))}, "a string too long"},
        {"the most values", ValueList(kMaxRecordValues, Value(2)), nullptr},
        {"a value too many", ValueList(kMaxRecordValues + 1, Value(2)), "too many values"},
        {"longer than a record", ValueList(5, Value(std::string(kMaxRecordString, 'x'))), "too long"},
    };
    for (const auto& c : cases) {
        NetStream s = NetStream::writer();
        for (const Value& v : c.values) s.write(v);
        StreamEncoder e;
        Bytes rec;
        e.encode(s, rec);
        const char* why = unsendableRecord(s, rec);
        if (c.refused) {
            EXPECT_STREQ(why, c.refused) << c.name;
            continue;
        }
        EXPECT_EQ(why, nullptr) << c.name << ": " << why;
        EXPECT_TRUE(validRecord(rec)) << c.name;
        StreamDecoder d;
        ValueList got;
        ASSERT_TRUE(d.decode(1, rec, got)) << c.name << ": " << d.error();
        EXPECT_EQ(got, c.values) << c.name;
    }
}
