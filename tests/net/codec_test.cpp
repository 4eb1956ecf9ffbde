// The wire codec: typed values, messages, stream records and the decoder's checks.

#include "platform/base/Log.h"
#include "platform/net/MultiplayerClient.h"
#include "platform/net/NetStream.h"
#include "platform/net/Protocol.h"
#include "platform/net/Wire.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>

using namespace Tolvane::Platform;
using namespace Tolvane::Platform::Net;

namespace {

// Encodes values, messages, property tables and batches, decodes them again, and feeds the decoder
// broken bytes that it must refuse with a reason. No network is involved: the tests work on byte
// vectors alone. Client and server messages have separate decoders, so a message valid in one
// direction is unknown in the other. The list built here gathers edge values, such as the integer
// limits, both float zeros, the empty string and a value of no type, and serves the record test
// and the packed table test.
ValueList awkwardValues() {
    return {Value{},
            Value(0),
            Value(INT_MIN),
            Value(INT_MAX),
            Value(-1),
            Value(0.0f),
            Value(-0.0f),
            Value(1e-38f),
            Value(true),
            Value(false),
            Value(""),
            Value(std::string(255, 'x')),
            Value("Vehicles/Icons/BMW3"),
            Value(Vector3{}),
            Value(Vector3{1.5f, -2, 3e9f}),
            Value(Quaternion{}),
            Value(Quaternion{0.1f, 0.2f, 0.3f, 0.9f})};
}

} // namespace

TEST(NetCodec, ValueListsSurviveTheWireExactly) {
    ValueList in = awkwardValues();
    std::vector<std::uint8_t> bytes;
    encodeRecord(in, bytes);
    ValueList out;
    ASSERT_TRUE(decodeRecord(bytes, out));
    ASSERT_EQ(out.size(), in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        // Compared apart from the value because the list holds an int 0, a float 0 and a false,
        // which must not turn into one another.
        EXPECT_EQ(out[i].type(), in[i].type()) << i;
        EXPECT_EQ(out[i], in[i]) << i << ": " << in[i].toString();
    }
    // Negative zero keeps its sign (it is not sent as the payload-free zero).
    EXPECT_TRUE(std::signbit(out[6].asFloat()));
}

TEST(NetCodec, MessagesRoundTripWithAllTheirFields) {
    // The most nested message here: options, players with properties, objects with data, and
    // owners. Most fields get values unlike their neighbours', so that two swapped fields would
    // show.
    Msg::JoinedRoom j;
    j.name = "room-7";
    j.lobby = "Arena";
    j.options = RoomOptions{true, false, 6, 4000, 5000};
    j.created = true;
    j.localActor = 3;
    j.master = 1;
    j.serverTime = 123456;
    PlayerState p{1, "Mira", "u1", false, {{"Kills", Value(2)}, {"car_position", Value(Vector3{1, 2, 3})}}};
    // One player is active and the other inactive, the second with an empty property table, so
    // both forms pass through the same list.
    j.players = {p, PlayerState{3, "Tom", "u3", true, {}}};
    ObjectInfo o;
    o.creator = 0;
    o.prefab = "WaypointsContainer";
    o.position = {1, 2, 3};
    o.rotation = {0, 0.7f, 0, 0.7f};
    o.viewIds = {1, 2};
    o.data = {Value(5), Value("x")};
    o.serverTime = 99;
    j.objects = {o};
    // 999 is the view id of no object in this message. The decoder keeps such an entry and does
    // not check the two lists against each other.
    j.owners = {{2, 3}, {999, 1}};

    auto bytes = encode(ServerMessage{j});
    auto d = decodeServerMessage(bytes);
    ASSERT_TRUE(d) << d.error;
    // Null if another message type came out. The pointer looks into d, so d has to outlive its
    // uses.
    auto* back = std::get_if<Msg::JoinedRoom>(&*d.message);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->name, "room-7");
    EXPECT_EQ(back->options, j.options);
    EXPECT_TRUE(back->created);
    EXPECT_EQ(back->localActor, 3);
    EXPECT_EQ(back->serverTime, 123456u);
    ASSERT_EQ(back->players.size(), 2u);
    EXPECT_EQ(back->players[0].properties, p.properties);
    EXPECT_TRUE(back->players[1].inactive);
    ASSERT_EQ(back->objects.size(), 1u);
    EXPECT_EQ(back->objects[0].viewIds, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(back->objects[0].data, o.data);
    EXPECT_EQ(back->objects[0].rotation, o.rotation);
    ASSERT_EQ(back->owners.size(), 2u);
    EXPECT_EQ(back->owners[1].viewId, 999u);

    // The same for the other direction, with arguments of two types whose order must be kept.
    Msg::RemoteCall rc{1001, RpcTarget::Others, "receiveDamageRPC", {Value(0.5f), Value(2)}};
    auto rd = decodeClientMessage(encode(ClientMessage{rc}));
    ASSERT_TRUE(rd) << rd.error;
    auto* rcb = std::get_if<Msg::RemoteCall>(&*rd.message);
    ASSERT_NE(rcb, nullptr);
    EXPECT_EQ(rcb->target, RpcTarget::Others);
    EXPECT_EQ(rcb->args, rc.args);
}

TEST(NetCodec, EveryTruncationOfAValidMessageIsRejected) {
    // Holds a number, a string and an entry without a value, so the cuts fall inside different
    // kinds of data.
    Msg::SetProperties sp{2, {{"car_color_r", Value(0.5f)}, {"car_path", Value("Vehicles/BMW3")}, {"gone", Value{}}}};
    auto bytes = encode(ClientMessage{sp});
    // The whole message must be accepted first; otherwise the loop would pass for a decoder that
    // refuses everything.
    ASSERT_TRUE(decodeClientMessage(bytes));
    // Covers every length from the empty packet to one byte short, so no field may be treated as
    // optional at the end.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
        EXPECT_FALSE(decodeClientMessage(cut)) << "prefix of " << n << " bytes accepted";
    }
    auto extra = bytes;
    // One byte too many is refused as well: a message has to fill its packet exactly.
    extra.push_back(0);
    auto d = decodeClientMessage(extra);
    EXPECT_FALSE(d);
    EXPECT_NE(d.error.find("trailing"), std::string::npos) << d.error;
}

TEST(NetCodec, MalformedPacketsAreRejectedWithAReason) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // Part of the expected error text. It makes sure that a packet fails at the check it was
        // built for and not at an earlier one.
        const char* reason;
    };
    auto withType = [](Msg::Type t, std::vector<std::uint8_t> rest) {
        rest.insert(rest.begin(), static_cast<std::uint8_t>(t));
        return rest;
    };
    // The limits are checked before the data. The string over the limit has no content at all and
    // is still "too long" rather than "truncated", and a value count too big for the packet is
    // refused before any value is read. LeftRoom is a real message, but only servers send it, so
    // the client decoder calls it unknown.
    std::vector<Case> cases = {
        {"empty", {}, "empty"},
        {"unknown type", {200, 1, 2}, "unknown message type"},
        {"server message sent by a client", encode(ServerMessage{Msg::LeftRoom{}}), "unknown message type"},
        // a lobby name claiming 100 bytes with 2 present
        {"string past the end", withType(Msg::Type::JoinLobby, {100, 'a', 'b'}), "truncated"},
        {"string over the limit", withType(Msg::Type::JoinLobby, {0xC8, 0x01}), "too long"},
        {"varint overflow", withType(Msg::Type::Destroy, {0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), "overflow"},
        {"view id zero", withType(Msg::Type::Destroy, {0}), "view id 0"},
        {"bad bool", withType(Msg::Type::LeaveRoom, {7}), "bad bool"},
        {"unknown value tag", withType(Msg::Type::RemoteCall, {0xE9, 0x07, 0, 1, 'x', 1, 0x0F}), "unknown value tag"},
        {"value count beyond the packet",
         withType(Msg::Type::RemoteCall, {0xE9, 0x07, 0, 1, 'x', 0xFF, 0x01}), "value count"},
        {"remote call target", withType(Msg::Type::RemoteCall, {0xE9, 0x07, 9, 1, 'x', 0}), "target"},
        {"stream record malformed", withType(Msg::Type::StreamData, {1, 0xE9, 0x07, 2, 1, 0x0C}), "stream record"},
        {"property count mismatch", withType(Msg::Type::SetProperties, {1, 0, 1, 1, 'k', 2, 0x00}), "mismatch"},
        {"actor zero", withType(Msg::Type::SetProperties, {0, 0, 1, 1, 'k', 1, 0x03, 2}), "actor 0"},
    };
    for (const auto& c : cases) {
        auto d = decodeClientMessage(c.bytes);
        EXPECT_FALSE(d) << c.name;
        EXPECT_NE(d.error.find(c.reason), std::string::npos) << c.name << ": " << d.error;
    }
}

TEST(NetCodec, StreamReaderFlagsReadsPastTheEndOrOfAnotherType) {
    NetStream w = NetStream::writer();
    w.write(3);
    w.write(1.5f);
    w.write(Vector3{1, 2, 3});
    // The reader takes the writer's values in order, and each read must ask for the type that was
    // written.
    NetStream r = NetStream::reader(w.values());
    EXPECT_EQ(r.readInt(), 3);
    EXPECT_FLOAT_EQ(r.readFloat(), 1.5f);
    EXPECT_FALSE(r.failed());
    EXPECT_EQ(r.readQuaternion(), Quaternion{}); // it is a vector: the default, and flagged
    EXPECT_TRUE(r.failed());

    // A new reader starts again at the first value with its own failure flag.
    NetStream r2 = NetStream::reader(w.values());
    int i = 0;
    float f = 0;
    Vector3 v;
    // On a reader, serialize() fills its argument, so the type of the variable decides which type
    // is expected.
    r2.serialize(i);
    r2.serialize(f);
    r2.serialize(v);
    EXPECT_FALSE(r2.failed());
    EXPECT_EQ(v, (Vector3{1, 2, 3}));
    // All three values are used up, so this read is past the end and sets the flag.
    r2.readBool();
    EXPECT_TRUE(r2.failed());
}

TEST(NetCodec, PropertyUpdatesMergeInOrderAndNoValueRemoves) {
    PropertyTable t{{"a", Value(1)}, {"b", Value("x")}};
    // An update keeps its removals as entries, so that they travel.
    PropertyTable update{{"a", Value{}}, {"c", Value(true)}, {"b", Value("y")}, {"c", Value{}}};
    EXPECT_EQ(update.size(), 4u);
    t.merge(update);
    EXPECT_FALSE(t.contains("a"));
    EXPECT_FALSE(t.contains("c"));
    EXPECT_EQ(t.get("b"), Value("y"));
    // A missing key gives a value of no type, not an error.
    EXPECT_TRUE(t.get("missing").isNone());
    EXPECT_EQ(t.size(), 1u);
}

TEST(NetCodec, TypedRemoteCallTableChecksArguments) {
    RemoteCallTable table;
    float gotDamage = 0;
    int gotStriker = -1, gotSender = 0, plain = 0;
    // The template arguments state the types a call must carry. The message info is an extra last
    // parameter that is not counted among them, and the handler below does without it.
    table.on<float, std::int32_t>("receiveDamageRPC", [&](float d, std::int32_t s, const MessageInfo& info) {
        gotDamage = d;
        gotStriker = s;
        gotSender = info.sender;
    });
    table.on<>("clearFromScene", [&] { ++plain; });
    MessageInfo info{4, 4001, 0};
    EXPECT_TRUE(table.onRemoteCall("receiveDamageRPC", {Value(0.75f), Value(2)}, info));
    EXPECT_FLOAT_EQ(gotDamage, 0.75f);
    EXPECT_EQ(gotStriker, 2);
    EXPECT_EQ(gotSender, 4);
    EXPECT_TRUE(table.onRemoteCall("clearFromScene", {}, info));
    EXPECT_EQ(plain, 1);
    // False means that no handler has this name.
    EXPECT_FALSE(table.onRemoteCall("startTimer", {}, info));

    LogCapture log;
    gotStriker = -1;
    // Still true, because the name is known. The wrong arguments are logged and the handler is
    // skipped, so the result alone does not tell whether it ran.
    EXPECT_TRUE(table.onRemoteCall("receiveDamageRPC", {Value(2), Value(0.75f)}, info));
    EXPECT_EQ(gotStriker, -1) << "a call with swapped argument types must not run";
    EXPECT_TRUE(log.contains("arguments (int, float), expected (float, int)"));
}

TEST(NetCodec, ABatchGivesItsMessagesInOrderAndABrokenFrameStopsIt) {
    // Short enough for its length to fit in one byte, which the cut in the second broken case
    // counts on.
    const auto one = encode(ServerMessage{Msg::PlayerRemoved{7}});
    const auto two = encode(ServerMessage{Msg::NicknameChanged{3, "Zoë"}});
    std::vector<std::uint8_t> batch;
    beginBatch(batch);
    appendToBatch(batch, one);
    appendToBatch(batch, two);
    appendToBatch(batch, one);
    using Bytes = std::vector<std::uint8_t>;
    // The first n bytes of the batch, to break it at a chosen place.
    auto cut = [&](std::size_t n) { return Bytes(batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(n)); };
    const std::uint8_t b = static_cast<std::uint8_t>(Msg::Type::Batch);
    struct Case {
        const char* what;
        Bytes packet;
        // Whether the framing held up to the end of the packet. Messages before a break are still
        // delivered, so false can come with a non-empty list.
        bool framed;
        std::vector<Bytes> messages;
    };
    // The cut at 1 + 1 + one.size() + 1 keeps the batch's type byte, the first length byte, the
    // first message and the second length byte, with nothing behind it. A batch with no frames and
    // a frame of length zero count as broken too.
    const Case cases[] = {
        {"a plain message is itself", one, true, {one}},
        {"three in a batch, in order", batch, true, {one, two, one}},
        {"the last one cut short", cut(batch.size() - 1), false, {one, two}},
        {"a length byte with nothing after it", cut(1 + 1 + one.size() + 1), false, {one}},
        {"an empty batch", {b}, false, {}},
        {"a zero length", {b, 0x00, 0x01}, false, {}},
        {"a length past the end", {b, 0x05, 0x01, 0x02}, false, {}},
        {"a varint that never ends", {b, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false, {}},
    };
    for (const auto& c : cases) {
        std::vector<Bytes> got;
        // The callback gets a view of the packet's bytes, so they are copied to be compared after
        // the call.
        const bool framed = forEachServerMessage(c.packet, [&](std::span<const std::uint8_t> m) { got.emplace_back(m.begin(), m.end()); });
        EXPECT_EQ(framed, c.framed) << c.what;
        EXPECT_EQ(got, c.messages) << c.what;
    }
    // What a batch carries decodes like the message sent alone; a batch inside a
    // batch is no message.
    std::vector<std::uint8_t> nested;
    beginBatch(nested);
    // The whole batch goes in as one frame. The framing is valid, but the decoder must refuse the
    // content, so batches cannot be nested.
    appendToBatch(nested, batch);
    forEachServerMessage(nested, [&](std::span<const std::uint8_t> m) { EXPECT_FALSE(decodeServerMessage(m)); });
    forEachServerMessage(batch, [&](std::span<const std::uint8_t> m) { EXPECT_TRUE(decodeServerMessage(m)); });
}

TEST(NetCodec, APackedPropertyTableUnpacksToTheSameTable) {
    PropertyTable table;
    int k = 0;
    // The entry without a value is left out, because in a property table no value means removal.
    // The other sixteen get numbered keys.
    for (const auto& v : awkwardValues())
        if (!v.isNone()) table.set("key_with_a_long_name_" + std::to_string(k++), v);
    table.set("car_path", Value("Vehicles/BMW3"));
    std::vector<std::uint8_t> packed;
    packProperties(table, packed);
    EXPECT_EQ(unpackProperties(packed), table);
    // Reuses the filled buffer: packing replaces its content and does not append, and an empty
    // table takes no bytes at all.
    packProperties(PropertyTable{}, packed);
    EXPECT_TRUE(packed.empty());
    EXPECT_TRUE(unpackProperties(packed).empty());
}
