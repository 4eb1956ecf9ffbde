// Bad input: malformed, oversized, disallowed and too frequent messages are dropped
// with a log line, a client that keeps sending them is disconnected, and nobody
// else loses anything.

#include "net/net_fixture.h"

using namespace Tolvane::Testing::Net;

namespace {

// Sends bad traffic in both directions and checks that it costs only the bad message or, if it
// goes on, only the sender. A RawClient puts arbitrary bytes on the wire to the fixture's server
// while ordinary clients in the same room watch for side effects. Results arrive over the network,
// so the tests pump until a condition holds instead of checking at once. The last test swaps the
// roles: a bare ENet host plays the server and sends garbage to a real client. This helper puts a
// type byte before a hand-written body, for messages that the encoder would not produce.
std::vector<std::uint8_t> withType(Msg::Type t, std::vector<std::uint8_t> rest) {
    rest.insert(rest.begin(), static_cast<std::uint8_t>(t));
    return rest;
}

} // namespace

TEST_F(NetTest, EachBadMessageIsDroppedWithALogLineAndHarmsNoOne) {
    TestClient& a = addClient("a");
    std::string room = createRoom(a);
    a.client.setLocalPlayerProperties({{"Kills", Value(3)}});
    int car = a.client.instantiate("ResponsibleCard", {}, {});
    // Waits for the property to appear, so that the comparison after the bad messages starts from
    // a settled state.
    ASSERT_TRUE(pumpUntil([&] { return a.client.localPlayer()->hasProperty("Kills"); }));
    RawClient& raw = rawInRoom(room);
    const auto* joined = raw.last<Msg::JoinedRoom>();
    ASSERT_NE(joined, nullptr);
    // The objects below name the sender's real number as creator, so that each is refused for the
    // rule under test and not for a false creator.
    std::uint16_t rawActor = joined->localActor;

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint8_t channel;
        const char* logged;
    };
    PropertyTable tooMany;
    // 70 entries against the limit of 64, each of them valid by itself.
    for (int i = 0; i < 70; ++i) tooMany.append("k" + std::to_string(i), Value(i));
    ObjectInfo foreign;
    foreign.creator = rawActor;
    foreign.prefab = "ResponsibleCard";
    foreign.viewIds = {1001}; // player 1's range
    // Creator 0 marks an object of the room and not of a player. Its view id is changed as well,
    // so that the master rule is the one that refuses it.
    ObjectInfo roomObject = foreign;
    roomObject.creator = 0;
    roomObject.viewIds = {5};
    // Each case should break a single rule. In "truncated" the string claims 10 bytes and one
    // follows; the encoded messages are well formed and fail only on what they ask for.
    std::vector<Case> cases = {
        {"garbage", {0xFF, 0x00, 0x13, 0x37}, kChannelReliable, "malformed"},
        {"truncated", withType(Msg::Type::JoinRoom, {10, 'r'}), kChannelReliable, "malformed"},
        {"oversized", std::vector<std::uint8_t>(5000, 0x0B), kChannelReliable, "more than 4096"},
        {"remote call for a view that does not exist",
         encode(ClientMessage{Msg::RemoteCall{4242, RpcTarget::All, "doDeathRPC", {Value(1)}}}), kChannelReliable,
         "unknown view 4242"},
        {"properties of a player that is not there",
         encode(ClientMessage{Msg::SetProperties{9, {{"Kills", Value(1)}}}}), kChannelReliable, "no player 9"},
        {"too many properties", encode(ClientMessage{Msg::SetProperties{1, tooMany}}), kChannelReliable,
         "more than 64"},
        {"string too long", encode(ClientMessage{Msg::SetProperties{1, {{"car_path", Value(std::string(300, 'x'))}}}}),
         kChannelReliable, "longer than 256"},
        {"object in another player's view range", encode(ClientMessage{Msg::Instantiate{foreign}}), kChannelReliable,
         "outside the creator's range"},
        {"room object from a client that is not master", encode(ClientMessage{Msg::Instantiate{roomObject}}),
         kChannelReliable, "only the master"},
        {"destroying another player's object", encode(ClientMessage{Msg::Destroy{static_cast<std::uint32_t>(car)}}),
         kChannelReliable, "belongs to another player"},
        {"stream on the reliable channel", encode(ClientMessage{Msg::StreamData{}}), kChannelReliable,
         "wrong channel"},
        {"master hand-over by a client that is not master", encode(ClientMessage{Msg::SetMaster{rawActor}}),
         kChannelReliable, "only the master"},
    };
    for (const auto& c : cases) {
        // A new capture for each case, because several expect the same text: "only the master"
        // logged by an earlier case must not satisfy a later one.
        LogCapture log;
        raw.sendBytes(c.bytes, c.channel);
        // The next case is sent only after this one was logged, so a log line cannot be credited
        // to the wrong message.
        ASSERT_TRUE(pumpUntil([&] { return log.contains(c.logged); }, 3000)) << c.name;
        EXPECT_TRUE(log.contains("dropped")) << c.name;
    }
    // Gives a disconnect that is already on its way time to arrive before the check.
    pumpFor(50);
    // Twelve bad messages leave the connection up; the forty in the next test do not.
    EXPECT_FALSE(raw.disconnected()) << "a few bad messages do not cost the connection";
    // Nothing of a's changed, everywhere.
    EXPECT_EQ(a.client.localPlayer()->customProperties, (PropertyTable{{"Kills", Value(3)}}));
    EXPECT_NE(a.client.view(car), nullptr);
    // Answers the refused Destroy, as the lines around it answer the refused SetProperties,
    // SetMaster and Instantiate messages.
    EXPECT_TRUE(a.rec.destroyed.empty());
    EXPECT_TRUE(a.client.isMasterClient());
    EXPECT_TRUE(a.rec.created.size() == 1) << "no foreign object reached the room";
    // The room still works for a newcomer.
    TestClient& b = addClient("b");
    joinRoom(b, room);
    EXPECT_EQ(b.client.room()->player(1)->property("Kills"), Value(3));
    // The newcomer gets its objects from the server, so a count of one shows that the server's own
    // record of the room took in no foreign object either.
    ASSERT_TRUE(pumpUntil([&] { return b.rec.created.size() == 1; }));
}

TEST_F(NetTest, AClientThatKeepsSendingBadMessagesIsDisconnected) {
    TestClient& a = addClient("a");
    std::string room = createRoom(a);
    RawClient& raw = rawInRoom(room);
    // The other player must be known to a first, so that its leaving can be seen later.
    ASSERT_TRUE(pumpUntil([&] { return a.rec.entered.size() == 1; }));
    LogCapture log;
    for (int i = 0; i < 40; ++i) raw.sendBytes({0xEE, static_cast<std::uint8_t>(i)});
    ASSERT_TRUE(pumpUntil([&] { return raw.disconnected(); }));
    // The reason travels in the disconnect itself, so the client can tell a kick from a lost
    // connection.
    EXPECT_EQ(raw.disconnectData(), static_cast<std::uint32_t>(DisconnectCause::ProtocolViolation));
    EXPECT_TRUE(log.contains("disconnecting client"));
    // For the rest of the room a kick looks like an ordinary leave.
    ASSERT_TRUE(pumpUntil([&] { return a.rec.left.size() == 1; }));
    EXPECT_EQ(a.client.room()->playerCount(), 1);
    EXPECT_EQ(a.rec.disconnected, 0);
    EXPECT_EQ(server->stats().kicked, 1u);
}

TEST_F(NetTest, AFloodOverTheMessageRateIsCutOff) {
    TestClient& a = addClient("a");
    std::string room = createRoom(a);
    RawClient& raw = rawInRoom(room);
    LogCapture log;
    // Far more than the burst allowance at once; each one is well formed.
    for (int i = 0; i < 1000; ++i) raw.send(Msg::Ping{static_cast<std::uint32_t>(i)});
    ASSERT_TRUE(pumpUntil([&] { return raw.disconnected(); }));
    EXPECT_TRUE(log.contains("message rate over the limit"));
    EXPECT_EQ(raw.disconnectData(), static_cast<std::uint32_t>(DisconnectCause::ProtocolViolation));
    // The cut comes during the flood: if every ping were answered first, the limit would not have
    // protected the server.
    EXPECT_LT(raw.count<Msg::Pong>(), 1000);
    EXPECT_TRUE(a.client.inRoom());
}

TEST(NetClient, DropsMalformedServerMessagesAndCarriesOn) {
    // A stand-in server that answers the handshake with garbage first.
    ensureEnet();
    ENetAddress addr{};
    enet_address_set_host_ip(&addr, "127.0.0.1");
    // Port 0 lets the system choose a free port, so parallel runs do not collide. The chosen one
    // is read back from the socket for the client's settings.
    addr.port = 0;
    ENetHost* fake = enet_host_create(&addr, 4, kChannelCount, 0, 0);
    ASSERT_NE(fake, nullptr);
    ENetAddress bound{};
    enet_socket_get_address(fake->socket, &bound);
    ClientSettings s;
    s.port = bound.port;
    MultiplayerClient client(s);
    Recorder rec;
    client.addListener(&rec);
    LogCapture log;
    ASSERT_TRUE(client.connect());
    auto sendRaw = [](ENetPeer* p, std::vector<std::uint8_t> b) {
        // ENet copies the bytes into the packet, so the vector may go away when the lambda
        // returns.
        enet_peer_send(p, kChannelReliable, enet_packet_create(b.data(), b.size(), ENET_PACKET_FLAG_RELIABLE));
    };
    // A deadline, so that a client that gives up after the garbage fails the test instead of
    // hanging it.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (rec.connected == 0 && std::chrono::steady_clock::now() < until) {
        ENetEvent ev;
        // Both ends run on this thread. The host waits at most 1 ms per call, and then
        // client.service() gets its turn; neither side would progress without the other.
        while (enet_host_service(fake, &ev, 1) > 0) {
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                // Answers only the client's Hello, so the garbage arrives before the client has
                // been welcomed.
                if (messageType({ev.packet->data, ev.packet->dataLength}) == static_cast<std::uint8_t>(Msg::Type::Hello)) {
                    sendRaw(ev.peer, {0x2D, 0xFF, 0xFF});                        // JoinedRoom, cut short
                    sendRaw(ev.peer, {0x33, 0x01, 0x00, 0x01, 0x00, 0x05, 'K'}); // properties, truncated
                    sendRaw(ev.peer, {0x99});                                    // no such message
                    const std::uint8_t batch = static_cast<std::uint8_t>(Msg::Type::Batch);
                    // The first frame is 2 bytes long and holds a cut message. The second claims 5
                    // bytes with one left, so the framing itself breaks.
                    sendRaw(ev.peer, {batch, 0x02, 0x2D, 0xFF, 0x05, 0x01});     // a bad message, then a frame past the end
                    // A bad message in a batch costs only itself: the welcome after it counts.
                    std::vector<std::uint8_t> good;
                    beginBatch(good);
                    appendToBatch(good, std::vector<std::uint8_t>{0x99});
                    appendToBatch(good, encode(ServerMessage{Msg::Welcome{1000, "fake", ""}}));
                    sendRaw(ev.peer, good);
                }
                // A received packet belongs to the receiver, which has to free it.
                enet_packet_destroy(ev.packet);
            }
        }
        client.service();
    }
    EXPECT_EQ(rec.connected, 1);
    // Three single messages, the bad one in the first batch, that batch's broken frame and the
    // 0x99 before the welcome make six. Five are logged as malformed messages and the broken frame
    // as the rest of a batch.
    EXPECT_EQ(client.trafficStats().malformedIn, 6u);
    EXPECT_EQ(log.count("dropped a malformed message from the server"), 5u);
    EXPECT_EQ(log.count("dropped the rest of a broken batch"), 1u);
    // The JoinedRoom that was cut short must not leave a half-filled room behind.
    EXPECT_EQ(client.room(), nullptr);
    client.disconnect();
    // The disconnect needs the other side to answer, so both ends are pumped until it is through,
    // for at most 50 rounds. Only then is the host destroyed.
    for (int i = 0; i < 50 && client.isConnected(); ++i) {
        ENetEvent ev;
        while (enet_host_service(fake, &ev, 1) > 0)
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        client.service();
    }
    enet_host_destroy(fake);
}
