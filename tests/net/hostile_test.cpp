// Hostile peers: each attack ends in a log line and a dropped or refused message or
// peer, the server never touches what it freed, and a well-behaved pair in another
// room keeps exchanging messages while the attack runs.

#include "net/net_fixture.h"
#include "platform/net/NetStream.h"

#include <cstdio>
#include <thread>
#include <unistd.h>

using namespace Tolvane::Testing::Net;

namespace {

using Clock = std::chrono::steady_clock;

// Adds to the network fixture a calm pair that acts as a probe. A test starts it, takes a mark
// with calmSeen() before the hostile part, and ends with expectCalmFlowed(mark). A test that needs
// its own configuration restarts the server before starting the pair, because both clients connect
// to the server running at that moment.
class HostileTest : public NetTest {
protected:
    // Two players in a room of their own, one setting a counter property every 5 ms.
    struct Calm {
        // Both pointers refer to clients owned by the fixture, so clearing its client list would
        // leave them dangling while the pump hook still uses them.
        TestClient* a = nullptr;
        TestClient* b = nullptr;
        int sent = 0;
        // The zero time point lies in the past, so the first pump sends at once.
        Clock::time_point next{};
    } calm;

    void startCalmPair() {
        calm.a = &addClient("calm-a");
        calm.b = &addClient("calm-b");
        std::string room = createRoom(*calm.a, defaultOptions(2), "Online", "calm");
        joinRoom(*calm.b, room, "Online");
        ASSERT_TRUE(pumpUntil([&] { return calm.a->client.room()->playerCount() == 2; }));
        // The pair talks only while the fixture pumps, so a stretch of test code without pumping
        // adds no traffic. The hook does nothing outside a room or within 5 ms of the previous
        // write.
        onPump = [this] {
            if (!calm.a->client.inRoom() || Clock::now() < calm.next) return;
            calm.a->client.setLocalPlayerProperties({{"n", Value(++calm.sent)}});
            calm.next = Clock::now() + std::chrono::milliseconds(5);
        };
        ASSERT_TRUE(pumpUntil([&] { return calmSeen() > 0; }));
    }

    // Reads a's counter as b sees it. Without a room, a player or an integer property the result
    // is 0, which cannot be confused with a real value because the first one sent is 1.
    int calmSeen() const {
        const Room* room = calm.b->client.room();
        const Player* p = room ? room->player(calm.a->client.localActor()) : nullptr;
        Value v = p ? p->property("n") : Value{};
        const auto* n = v.getIf<std::int32_t>();
        return n ? *n : 0;
    }

    // The pair got messages through during the attack (since `mark`; the attacker's
    // peers and what they did are still in place here) and catches up with
    // everything sent; neither was disturbed.
    void expectCalmFlowed(int mark) {
        // Gives the pair up to 200 ms for one more message. The result is ignored on purpose: the
        // check that follows reports a stall with its own message.
        pumpUntil([&] { return calmSeen() > mark; }, 200);
        EXPECT_GT(calmSeen(), mark) << "the well-behaved pair stalled during the attack";
        // The hook keeps raising `sent` while this waits, so the two numbers meet in the gap
        // between two writes. A backlog that never clears would keep them apart until the timeout.
        EXPECT_TRUE(pumpUntil([&] { return calmSeen() == calm.sent; }, 3000));
        EXPECT_EQ(calm.a->rec.disconnected + calm.b->rec.disconnected, 0);
        EXPECT_EQ(calm.b->client.room()->playerCount(), 2);
        EXPECT_EQ(server->checkConsistency(), "");
    }

    // Connected, welcomed and in the lobby "Arena".
    RawClient& rawHello(const std::string& nickname, const std::string& userId = "", const std::string& token = "") {
        RawClient& r = addRaw();
        EXPECT_TRUE(pumpUntil([&] { return r.connected(); }));
        // Both messages go out together without waiting for the welcome. Only the reply to the
        // second is awaited, and it implies that the hello was accepted.
        r.send(Msg::Hello{kProtocolVersion, kDefaultAppId, "1", userId, nickname, token});
        r.send(Msg::JoinLobby{"Arena"});
        EXPECT_TRUE(pumpUntil([&] { return r.last<Msg::JoinedLobby>() != nullptr; }));
        return r;
    }

    // Sends `n` messages that each count as a violation, and waits until the server has seen them.
    void violate(RawClient& r, int n) {
        // `dropped` counts for the whole server, so the target is relative: from 4, nineteen bad
        // messages wait for 23. A drop caused by another client in the meantime would end the wait
        // early.
        auto before = server->stats().dropped;
        for (int i = 0; i < n; ++i) r.sendBytes({0xEE, static_cast<std::uint8_t>(i)});
        ASSERT_TRUE(pumpUntil([&] { return server->stats().dropped >= before + static_cast<std::uint64_t>(n); }));
    }
};

// A raw ENet connect request: the first packet of a handshake that is never finished.
std::vector<std::uint8_t> connectRequest(std::uint32_t connectId) {
    // The zero fill matters, because fields not set below stay 0; for the two bandwidth fields
    // ENet reads that as unlimited.
    std::vector<std::uint8_t> bytes(sizeof(ENetProtocolHeader) + sizeof(ENetProtocolConnect), 0);
    auto* header = reinterpret_cast<ENetProtocolHeader*>(bytes.data());
    // The highest peer id is ENet's mark for a sender that has no peer slot yet, which is how a
    // connect request is recognised. The flag announces that the sentTime field is present;
    // without it the command would be expected two bytes earlier.
    header->peerID = ENET_HOST_TO_NET_16(static_cast<std::uint16_t>(ENET_PROTOCOL_MAXIMUM_PEER_ID) |
                                         static_cast<std::uint16_t>(ENET_PROTOCOL_HEADER_FLAG_SENT_TIME));
    header->sentTime = ENET_HOST_TO_NET_16(1);
    auto* c = reinterpret_cast<ENetProtocolConnect*>(bytes.data() + sizeof(ENetProtocolHeader));
    c->header.command = static_cast<std::uint8_t>(ENET_PROTOCOL_COMMAND_CONNECT) |
                        static_cast<std::uint8_t>(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE);
    // Channel 0xFF stands for the connection itself, outside the numbered channels.
    c->header.channelID = 0xFF;
    c->header.reliableSequenceNumber = ENET_HOST_TO_NET_16(1);
    c->outgoingPeerID = ENET_HOST_TO_NET_16(0);
    c->incomingSessionID = 0xFF;
    c->outgoingSessionID = 0xFF;
    c->mtu = ENET_HOST_TO_NET_32(1392);
    c->windowSize = ENET_HOST_TO_NET_32(32768);
    c->channelCount = ENET_HOST_TO_NET_32(kChannelCount);
    c->packetThrottleInterval = ENET_HOST_TO_NET_32(5000);
    c->packetThrottleAcceleration = ENET_HOST_TO_NET_32(2);
    c->packetThrottleDeceleration = ENET_HOST_TO_NET_32(2);
    // Stored without byte swapping: ENet treats the id as opaque, comparing it and echoing it back
    // rather than calculating with it.
    c->connectID = connectId;
    // Carries the same connect data as an ordinary client, so the request takes a slot instead of
    // being turned away for its protocol version.
    c->data = ENET_HOST_TO_NET_32(connectData());
    return bytes;
}

// Sends `count` connect requests from one socket bound to `fromIp` and never answers.
void halfOpenFlood(const char* fromIp, std::uint16_t port, int count) {
    ENetSocket sock = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ASSERT_NE(sock, ENET_SOCKET_NULL);
    ENetAddress from{};
    // Binding to the given address sets the source the server sees, and the limit on peers is
    // counted per source address.
    enet_address_set_host_ip(&from, fromIp);
    from.port = 0;
    ASSERT_EQ(enet_socket_bind(sock, &from), 0) << "cannot bind " << fromIp;
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = port;
    for (int i = 0; i < count; ++i) {
        // Each request needs an id of its own. ENet takes a second request with the same address,
        // port and id for a retransmission and gives it no new slot.
        auto bytes = connectRequest(0x51000000u + static_cast<std::uint32_t>(i));
        ENetBuffer buf;
        buf.data = bytes.data();
        buf.dataLength = bytes.size();
        enet_socket_send(sock, &to, &buf, 1);
    }
    // Closing the socket means the server's replies reach nobody, so none of these handshakes can
    // finish.
    enet_socket_destroy(sock);
}

} // namespace

TEST_F(HostileTest, AStreamViolationThatCostsTheConnectionEndsTheHandler) {
    startCalmPair();
    // Case 1: other players stay in the room. Case 2: the attacker is alone, so
    // dropping it frees the room while its message is being walked.
    for (bool alone : {false, true}) {
        SCOPED_TRACE(alone ? "alone in its room" : "with other players");
        TestClient* host = nullptr;
        RawClient* watcher = nullptr;
        RawClient& x = rawHello("x");
        std::string room = alone ? "lonely" : "busy";
        if (!alone) {
            host = &addClient("host");
            createRoom(*host, defaultOptions(), "Arena", room);
            watcher = &rawInRoom(room);
            x.send(Msg::JoinRoom{room, false, {}});
        } else {
            x.send(Msg::CreateRoom{room, {}});
        }
        ASSERT_TRUE(pumpUntil([&] { return x.last<Msg::JoinedRoom>() != nullptr; }));
        std::uint16_t actor = x.last<Msg::JoinedRoom>()->localActor;
        // View ids are grouped by owner in thousands: actor 3 uses 3001 and up. In the busy room x
        // is third after the host and the watcher; alone it is actor 1 and its car is 1001.
        std::uint32_t car = actor * 1000u + 1;
        ObjectInfo o;
        o.creator = actor;
        o.prefab = "ResponsibleCard";
        o.viewIds = {car};
        x.send(Msg::Instantiate{o});
        // With nobody else in the room there is no witness for the new object, so that case just
        // gives the server 50 ms to handle it.
        if (host) ASSERT_TRUE(pumpUntil([&] { return host->rec.created.size() == 1; }));
        else pumpFor(50);
        int mark = calmSeen();
        // These 19 leave the count one short, so the single unknown view in the stream message
        // below becomes the twentieth violation and ends the connection.
        violate(x, 19); // one short of the limit
        pumpFor(60);    // the pair talks on while the attacker is at it
        LogCapture log;
        std::vector<std::uint8_t> record;
        encodeRecord({Value(1), Value(2.5f)}, record);
        Msg::StreamData m;
        // The bad entry sits between two good ones on purpose. The connection is lost in the
        // middle of the list, so the handler must stop there and not look up the room or the car
        // again for the third entry.
        m.entries = {{car, record}, {9999, record}, {car, record}};
        x.send(m, kChannelStream);
        ASSERT_TRUE(pumpUntil([&] { return x.disconnected(); }));
        EXPECT_EQ(x.disconnectData(), static_cast<std::uint32_t>(DisconnectCause::ProtocolViolation));
        EXPECT_TRUE(log.contains("stream for unknown view 9999"));
        if (watcher) {
            ASSERT_TRUE(pumpUntil([&] { return watcher->last<Msg::PlayerLeft>() != nullptr; }));
            // Exact counts prove something only if extra messages have had time to arrive, hence
            // the further 100 ms after the first PlayerLeft.
            pumpFor(100);
            EXPECT_EQ(watcher->count<Msg::StreamRelay>(), 0) << "nothing of a dropped client is relayed";
            EXPECT_EQ(watcher->count<Msg::PlayerLeft>(), 1);
            EXPECT_EQ(watcher->count<Msg::ObjectDestroyed>(), 1) << "one goodbye of the car, nothing more";
            EXPECT_EQ(watcher->malformed, 0) << "what the server sends stays whole";
            EXPECT_EQ(host->client.room()->playerCount(), 2);
        }
        EXPECT_EQ(server->checkConsistency(), "");
        expectCalmFlowed(mark);
    }
}

TEST_F(HostileTest, PlayerNumbersHeldByActiveOrInactivePlayersAreNeverReused) {
    TestClient& a = addClient("a");
    TestClient& b = addClient("b");
    // The long time to live keeps b's place inactive for the whole test; were it to expire, number
    // 2 would become free and the later checks would lose their meaning.
    std::string room = createRoom(a, defaultOptions(8, 60000));
    joinRoom(b, room);
    ASSERT_EQ(b.client.localActor(), 2);
    b.client.leaveRoom(true); // inactive: number 2 stays held
    ASSERT_TRUE(pumpUntil([&] { return a.rec.left.size() == 1; }));
    // As if 65,533 more players had come and gone.
    ASSERT_TRUE(server->setNextActorNumber(room, 65535));
    TestClient& c = addClient("c");
    joinRoom(c, room);
    // 65535 is the largest number that fits the 16-bit actor field, so the next join has to start
    // again from the bottom.
    EXPECT_EQ(c.client.localActor(), 65535);
    TestClient& d = addClient("d");
    joinRoom(d, room);
    EXPECT_EQ(d.client.localActor(), 3) << "past 65535 the count starts again, skipping 1 (active) and 2 (inactive)";
    // The inactive player takes its own number back.
    joinRoom(b, room);
    EXPECT_EQ(b.client.localActor(), 2);
    // The one who leaves takes nobody else with it.
    c.client.leaveRoom(false);
    // a has seen two departures, b going inactive and then c. d joined after b had gone, so it has
    // seen only c.
    ASSERT_TRUE(pumpUntil([&] { return a.rec.left.size() == 2 && d.rec.left.size() == 1; }));
    pumpFor(50);
    for (TestClient* t : {&a, &b, &d}) {
        ASSERT_TRUE(t->client.inRoom());
        // b's return and c's departure leave a, b and d. Had a number been shared, removing c
        // could have taken another player along and the count would be lower.
        EXPECT_EQ(t->client.room()->playerCount(), 3);
    }
    EXPECT_EQ(server->checkConsistency(), "");
}

TEST_F(HostileTest, AHalfOpenFloodLeavesRoomForRealClients) {
    ServerConfig cfg = baseConfig();
    cfg.maxClients = 16; // 32 peer slots
    cfg.maxPeersPerAddress = 8;
    restartServer(cfg);
    // The pair is started after the restart so that it belongs to the server with the small
    // limits; its two connections take two of the slots allowed to their address.
    startCalmPair();
    int mark = calmSeen();
    LogCapture log;
    // From another address: it takes at most its 8 slots.
    halfOpenFlood("127.0.0.2", server->port(), 40);
    // Of the 40 requests only 8 may hold a slot, so 24 of the 32 stay open to other addresses.
    ASSERT_TRUE(pumpUntil([&] { return server->stats().halfOpen == 8; }, 1000));
    EXPECT_NE(RoomServer::statusLine(server->stats(), {}, 1).find("half-open 8"), std::string::npos);
    TestClient& late = addClient("late");
    ASSERT_TRUE(late.client.connect());
    ASSERT_TRUE(pumpUntil([&] { return late.rec.connected == 1; }, 1500)) << "locked out by a flood from elsewhere";
    ASSERT_TRUE(pumpUntil([&] { return server->stats().halfOpen == 0; }, 4000)) << "half-open peers linger";
    EXPECT_TRUE(log.contains("handshake did not finish"));
    expectCalmFlowed(mark);
    // From the real clients' own address: they get in once the half-open ones are dropped.
    mark = calmSeen();
    // The pair and `late` already hold three of this address's eight slots, which leaves at most
    // five for the flood. `later` may have to wait until half-open peers are dropped, so its limit
    // is 6000 ms instead of 1500.
    halfOpenFlood("127.0.0.1", server->port(), 40);
    TestClient& later = addClient("later");
    ASSERT_TRUE(later.client.connect());
    ASSERT_TRUE(pumpUntil([&] { return later.rec.connected == 1; }, 6000)) << "locked out by a flood from its address";
    expectCalmFlowed(mark);
}

TEST_F(HostileTest, RoomsAreCappedPerClientAndPerServerAndGoWhenTheyExpire) {
    ServerConfig cfg = baseConfig();
    cfg.limits.maxRoomsPerClient = 3;
    cfg.limits.maxRooms = 6; // the calm room counts
    restartServer(cfg);
    startCalmPair();
    int mark = calmSeen();
    LogCapture log;
    // An emptied room lives on for 1000 ms and still counts against both limits. All creations up
    // to the seventh must fit into that time, or an early room would expire and a refusal would
    // turn into a success.
    RoomOptions lingering = defaultOptions(4, 0, 1000);
    auto createAndLeave = [&](RawClient& r, const std::string& name) {
        // Received messages pile up in the raw client, so last() could return the answer to an
        // earlier request. Comparing counts before and after finds the reply to this one.
        int failed = r.count<Msg::OperationFailed>(), joined = r.count<Msg::JoinedRoom>();
        r.send(Msg::CreateRoom{name, lingering});
        EXPECT_TRUE(pumpUntil([&] { return r.count<Msg::OperationFailed>() > failed || r.count<Msg::JoinedRoom>() > joined; }));
        if (r.count<Msg::JoinedRoom>() == joined) return false;
        int left = r.count<Msg::LeftRoom>();
        r.send(Msg::LeaveRoom{false});
        EXPECT_TRUE(pumpUntil([&] { return r.count<Msg::LeftRoom>() > left; }));
        return true;
    };
    RawClient& x = rawHello("x");
    RawClient& y = rawHello("y");
    // Leaving does not give the quota back: x is in no room after the third, yet the fourth is
    // refused because its three rooms are still alive.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(createAndLeave(x, "x" + std::to_string(i)));
    EXPECT_FALSE(createAndLeave(x, "x3")) << "a fourth living room of one client";
    EXPECT_TRUE(log.contains("may not create a room: it has created 3 rooms"));
    EXPECT_EQ(x.last<Msg::OperationFailed>()->code, ErrorCode::OperationNotAllowed);
    EXPECT_TRUE(createAndLeave(y, "y0"));
    EXPECT_TRUE(createAndLeave(y, "y1"));
    // y has made only two of its three rooms. The server's limit stops it: one calm room, three of
    // x and two of y make six.
    EXPECT_FALSE(createAndLeave(y, "y2")) << "a seventh room on the server";
    EXPECT_TRUE(log.contains("the server has 6 rooms"));
    EXPECT_FALSE(x.disconnected()) << "a refusal is not a violation";
    // Expired rooms go and make room again.
    ASSERT_TRUE(pumpUntil([&] { return server->stats().rooms == 1; }, 3000));
    // x succeeds again after three earlier rooms, so the limit is on rooms alive now, not on rooms
    // ever created.
    EXPECT_TRUE(createAndLeave(x, "x4"));
    expectCalmFlowed(mark);
}

TEST_F(HostileTest, SceneViewHoardingNeitherBlocksTheMasterNorOutlivesTheHoarder) {
    startCalmPair();
    // The join order fixes the numbers: the master is 1, b is 2 and the hoarder 3. b is a full
    // client and serves as the observer, since its listener records every transfer.
    RawClient& master = rawHello("master");
    master.send(Msg::CreateRoom{"hoard", {}});
    ASSERT_TRUE(pumpUntil([&] { return master.last<Msg::JoinedRoom>() != nullptr; }));
    TestClient& b = addClient("b");
    joinRoom(b, "hoard");
    RawClient& h = rawHello("hoarder");
    h.send(Msg::JoinRoom{"hoard", false, {}});
    ASSERT_TRUE(pumpUntil([&] { return h.last<Msg::JoinedRoom>() != nullptr; }));
    int hoarder = h.last<Msg::JoinedRoom>()->localActor;
    int mark = calmSeen();
    LogCapture log;
    for (std::uint32_t id = 1; id <= 18; ++id) h.send(Msg::RequestOwnership{id});
    // Eighteen requests against a limit of sixteen leave two refusals, each with its own log line.
    ASSERT_TRUE(pumpUntil([&] { return log.count("scene views, the most one player may") == 2; }));
    pumpFor(50);
    // Counts transfers towards the actor and does not subtract later losses, so the result equals
    // what it holds only while nothing has been taken back.
    auto heldBy = [&](int actor) {
        int n = 0;
        for (auto& [view, owner, previous] : b.rec.transfers) n += owner == actor ? 1 : 0;
        return n;
    };
    EXPECT_EQ(heldBy(hoarder), 16) << "at most 16 scene views per player";
    // The master's room object (the robot) takes a hoarded id.
    ObjectInfo robot;
    // The creator is left at its default, which makes this an object of the room rather than of
    // the master. Id 3 is one of the sixteen the hoarder holds.
    robot.prefab = "Vehicles/bot";
    robot.viewIds = {3};
    master.send(Msg::Instantiate{robot});
    ASSERT_TRUE(pumpUntil([&] { return b.rec.created.size() == 1; })) << "the room object was refused";
    EXPECT_EQ(b.rec.created[0].id(), 3);
    EXPECT_TRUE(b.rec.created[0].isRoomObject());
    EXPECT_EQ(master.count<Msg::ObjectRejected>(), 0);
    // The entry reads view, new owner, previous owner; 0 as the new owner means the view now
    // belongs to the room.
    EXPECT_EQ(b.rec.transfers.back(), std::make_tuple(3, 0, hoarder));
    // When the hoarder goes, every id it held is free for anyone.
    std::size_t before = b.rec.transfers.size();
    // Destroys the raw client added last, which is the hoarder, and `h` must not be used
    // afterwards. Another raw client added after it would be removed in its place.
    raws.pop_back();
    ASSERT_TRUE(pumpUntil([&] { return b.rec.left.size() == 1; }));
    // Sixteen views were held and one went to the robot, so fifteen are released.
    ASSERT_TRUE(pumpUntil([&] { return b.rec.transfers.size() == before + 15; }));
    ASSERT_TRUE(b.client.registerSceneView(7));
    ASSERT_TRUE(b.client.requestOwnership(7));
    ASSERT_TRUE(pumpUntil([&] { return b.client.view(7) && b.client.view(7)->owner == b.client.localActor(); }));
    // View 7 shows that a player can claim a released id, and view 9 that a new room object can
    // take one.
    robot.viewIds = {9};
    master.send(Msg::Instantiate{robot});
    ASSERT_TRUE(pumpUntil([&] { return b.rec.created.size() == 2; }));
    EXPECT_EQ(b.rec.created[1].id(), 9);
    EXPECT_EQ(server->checkConsistency(), "");
    expectCalmFlowed(mark);
}

TEST_F(HostileTest, FillingAnotherPlayersTableIsRefusedToTheWriterAlone) {
    ServerConfig cfg = baseConfig();
    // Two separate quotas: a player may hold 20 properties it set itself, and one client may add
    // at most 8 to other players' tables, all tables together.
    cfg.limits.maxPropertiesPerPlayer = 20;
    cfg.limits.maxForeignProperties = 8;
    restartServer(cfg);
    startCalmPair();
    TestClient& a = addClient("a");
    TestClient& b = addClient("b");
    std::string room = createRoom(a, defaultOptions());
    joinRoom(b, room);
    RawClient& x = rawHello("x");
    x.send(Msg::JoinRoom{room, false, {}});
    ASSERT_TRUE(pumpUntil([&] { return x.last<Msg::JoinedRoom>() != nullptr; }));
    int mark = calmSeen();
    // Builds prefix0 to prefix(n-1), so keys("own", 20) ends with own19, the key waited for below
    // as a sign that the whole table arrived.
    auto keys = [](const std::string& prefix, int n) {
        PropertyTable t;
        for (int i = 0; i < n; ++i) t.append(prefix + std::to_string(i), Value(i));
        return t;
    };
    LogCapture log;
    auto dropped = server->stats().dropped;
    // x's quota spans every table it writes to: 5 in a's, 3 in b's, then no more.
    x.send(Msg::SetProperties{1, keys("x", 5)});
    x.send(Msg::SetProperties{2, keys("x", 3)});
    // 5 keys for player 1 and 3 for player 2 use up the eight; this ninth new key is refused
    // although both tables still have space.
    x.send(Msg::SetProperties{1, keys("more", 1)});
    ASSERT_TRUE(pumpUntil([&] { return x.count<Msg::OperationFailed>() == 1; }));
    EXPECT_TRUE(log.contains("refused properties from client"));
    EXPECT_TRUE(log.contains("may add at most 8"));
    // Changing a key it added is no new key.
    x.send(Msg::SetProperties{1, {{"x0", Value(42)}}});
    ASSERT_TRUE(pumpUntil([&] { return a.client.localPlayer()->property("x0") == Value(42); }));
    // a's own quota is untouched by what x added.
    ASSERT_TRUE(a.client.setLocalPlayerProperties(keys("own", 20)));
    ASSERT_TRUE(pumpUntil([&] { return b.client.room()->player(1)->hasProperty("own19"); }));
    // 20 keys of its own and the 5 that x added give 25. The table may thus exceed 20, because the
    // limit counts only what the owner set.
    EXPECT_EQ(a.client.localPlayer()->customProperties.size(), 25u);
    // Its 21st is refused, to a alone, and costs nothing else.
    ASSERT_TRUE(a.client.setLocalPlayerProperties({{"one-too-many", Value(1)}}));
    ASSERT_TRUE(pumpUntil([&] { return log.contains("properties of its own, more than 20"); }));
    // The log line shows the refusal; the extra 100 ms would let a wrongly relayed property reach
    // b before its absence is checked.
    pumpFor(100);
    EXPECT_FALSE(b.client.room()->player(1)->hasProperty("one-too-many"));
    EXPECT_EQ(server->stats().dropped, dropped) << "a full table is no violation";
    EXPECT_EQ(a.rec.disconnected, 0);
    EXPECT_FALSE(x.disconnected());
    expectCalmFlowed(mark);
}

TEST_F(HostileTest, AUserIdAloneDoesNotTakeAnInactivePlace) {
    startCalmPair();
    TestClient& a = addClient("a");
    ClientSettings s;
    s.userId = "bob";
    TestClient& b = addClient("b", s);
    // Six places are enough for everyone: a, bob's held place and the two impersonators make four,
    // so no join can fail because the room is full.
    std::string room = createRoom(a, defaultOptions(6, 60000));
    joinRoom(b, room);
    int mark = calmSeen();
    // Copied before the disconnect, so it can be compared both with the tokens given to the
    // impersonators and with the one bob holds after his return.
    const std::string token = b.client.rejoinToken();
    EXPECT_GE(token.size(), 32u);
    EXPECT_NE(token, a.client.rejoinToken());
    b.client.disconnect();
    ASSERT_TRUE(pumpUntil([&] { return a.client.room()->player(2) && a.client.room()->player(2)->isInactive; }));
    EXPECT_EQ(a.client.room()->player(2)->userId, "bob") << "user ids are public";
    // Impersonators with bob's user id and no token, or a made-up one, get places of their own.
    for (std::string guess : {"", "0123456789abcdef0123456789abcdef"}) {
        // A new capture for each guess, so the second one cannot pass on the log line written for
        // the first.
        LogCapture log;
        RawClient& x = rawHello("mallory", "bob", guess);
        x.send(Msg::JoinRoom{room, false, {}});
        ASSERT_TRUE(pumpUntil([&] { return x.last<Msg::JoinedRoom>() != nullptr; }));
        EXPECT_NE(x.last<Msg::JoinedRoom>()->localActor, 2) << "token \"" << guess << "\"";
        EXPECT_NE(x.last<Msg::Welcome>()->rejoinToken, token);
        EXPECT_TRUE(log.contains("has the user id of inactive player 2 of room " + room + " but not its rejoin token"));
    }
    ASSERT_TRUE(a.client.room()->player(2)->isInactive);
    // Bob, with the token his client kept, comes back to his own place.
    joinRoom(b, room);
    EXPECT_EQ(b.client.localActor(), 2);
    // Returning to the place keeps the same token, so the client can come back again later with
    // the one it already has.
    EXPECT_EQ(b.client.rejoinToken(), token);
    ASSERT_TRUE(pumpUntil([&] { return !a.client.room()->player(2)->isInactive; }));
    expectCalmFlowed(mark);
}

TEST_F(HostileTest, AClientThatNeverSaysHelloIsDropped) {
    ServerConfig cfg = baseConfig();
    // This has to be longer than the 900 ms between the bad messages. If incoming traffic
    // restarted the timer, each message would come in time and the client would never be dropped.
    cfg.helloTimeoutMs = 1000;
    restartServer(cfg);
    startCalmPair();
    int mark = calmSeen();
    LogCapture log;
    RawClient& x = addRaw();
    ASSERT_TRUE(pumpUntil([&] { return x.connected(); }));
    // A bad message every 0.9 s keeps it from being idle and under the violation limit.
    auto start = Clock::now();
    auto next = start;
    // The condition also does the sending: the first message goes out at once and the next after
    // 900 ms, so about two are sent before the limit of 1000 ms, far from the 20 that would end
    // the connection for another reason.
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (Clock::now() >= next) {
                x.sendBytes({0xEE});
                next = Clock::now() + std::chrono::milliseconds(900);
            }
            return x.disconnected();
        },
        4000));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_EQ(x.disconnectData(), static_cast<std::uint32_t>(DisconnectCause::ProtocolViolation));
    EXPECT_TRUE(log.contains("no hello within 1000 ms"));
    expectCalmFlowed(mark);
}

TEST_F(HostileTest, ClientTextIsEscapedInTheLog) {
    TestClient& a = addClient("a");
    std::string room = createRoom(a);
    // Started before the client connects, so that lines written while it says hello are checked as
    // well.
    LogCapture log;
    // The name holds a line break followed by text that imitates a server message, and a terminal
    // sequence that clears the screen. Printed raw, it would forge a log line of its own.
    RawClient& x = rawHello("evil\ntolvane-rooms: server stopped\x1b[2J");
    x.send(Msg::JoinRoom{room, false, {}});
    ASSERT_TRUE(pumpUntil([&] { return x.last<Msg::JoinedRoom>() != nullptr; }));
    x.sendBytes({0xEE});
    ASSERT_TRUE(pumpUntil([&] { return log.contains("dropped"); }));
    // The doubled backslashes are literal: the log must contain the four visible characters \x0a
    // in place of the line break.
    EXPECT_TRUE(log.contains("(evil\\x0atolvane-rooms: server stopped\\x1b[2J)"));
    for (const auto& line : log.lines()) {
        // The cast matters where char is signed: bytes of 0x80 and above would be negative and
        // count as control characters.
        for (char ch : line.text)
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20) << "a control character in: " << line.text;
    }
}

TEST_F(HostileTest, ARemoteCallOverTheLimitsRunsNowhere) {
    TestClient& a = addClient("a");
    TestClient& b = addClient("b");
    std::string room = createRoom(a);
    joinRoom(b, room);
    int car = a.client.instantiate("ResponsibleCard", {}, {});
    ASSERT_TRUE(pumpUntil([&] { return b.rec.created.size() == 1; }));
    std::vector<std::string> ranA, ranB;
    RemoteCallTarget* targets[2];
    // Notes the name of each call that reaches it. `ran` has no default, so it must be set before
    // the target is registered.
    struct Catch : RemoteCallTarget {
        std::vector<std::string>* ran;
        bool onRemoteCall(const std::string& name, const ValueList&, const MessageInfo&) override {
            ran->push_back(name);
            return true;
        }
    } ca, cb;
    ca.ran = &ranA;
    cb.ran = &ranB;
    targets[0] = &ca;
    targets[1] = &cb;
    a.client.addRemoteCallTarget(car, targets[0]);
    b.client.addRemoteCallTarget(car, targets[1]);
    struct Case {
        const char* what;
        std::string name;
        ValueList args;
    };
    // The first three cases are one past a single limit. In the last, each of the 16 strings is
    // allowed by itself and only the sum is too large, so checking the arguments one by one would
    // not catch it.
    std::vector<Case> cases = {
        {"name too long", std::string(DefaultLimits::KeyLength + 1, 'n'), {}},
        {"too many arguments", "many", ValueList(DefaultLimits::ValuesPerMessage + 1, Value(1))},
        {"string too long", "long", {Value(std::string(DefaultLimits::StringLength + 1, 's'))}},
        {"message too large", "huge", ValueList(16, Value(std::string(DefaultLimits::StringLength, 's')))},
    };
    LogCapture log;
    for (const auto& c : cases) {
        EXPECT_FALSE(a.client.rpc(car, c.name, RpcTarget::All, c.args)) << c.what;
        EXPECT_TRUE(log.contains("not sent")) << c.what;
        // Without clearing, the "not sent" line of one case would satisfy the check of the next.
        log.clear();
    }
    EXPECT_TRUE(ranA.empty()) << "a call the server would drop does not run on its sender";
    EXPECT_TRUE(a.client.rpc(car, "fine", RpcTarget::All, {Value(std::string(DefaultLimits::StringLength, 's'))}));
    // Read without pumping in between: with RpcTarget::All the call runs on the sender inside
    // rpc() itself. That is why the limits have to be tested before the local run.
    EXPECT_EQ(ranA, std::vector<std::string>{"fine"});
    ASSERT_TRUE(pumpUntil([&] { return !ranB.empty(); }));
    pumpFor(50);
    EXPECT_EQ(ranB, std::vector<std::string>{"fine"});
    // Nothing was dropped, so the four oversized calls were stopped in the client and did not cost
    // it violations.
    EXPECT_EQ(server->stats().dropped, 0u);
}

namespace {

// The second number in statm is the resident size in pages, so 5000 pages of 4096 bytes give
// 20,480,000. Any failure returns 0, which the caller must test for before comparing.
std::size_t residentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long size = 0, resident = 0;
    int n = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    return n == 2 ? resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

} // namespace

TEST(RoomServerOffline, MemoryOfExpiredRoomsGoesBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory in quarantine";
#endif
    Log::consoleLevel(LogLevel::Error);
    ServerConfig cfg;
    cfg.limits.maxRooms = 1000;
    RoomServer server;
    ASSERT_TRUE(server.startOffline(cfg));
    // Messages are encoded and handed over as bytes, so they pass through the server's decoding
    // although no socket is involved.
    auto deliver = [&](std::uint32_t c, const ClientMessage& m) {
        auto bytes = encode(m);
        server.deliverOffline(c, kChannelReliable, bytes);
    };
    auto player = [&](const std::string& room, RoomOptions o) {
        std::uint32_t c = server.attachOfflineClient();
        deliver(c, Msg::Hello{kProtocolVersion, kDefaultAppId, "1", "", "p", ""});
        deliver(c, Msg::JoinLobby{"Arena"});
        deliver(c, Msg::CreateRoom{room, o});
        return c;
    };
    std::size_t before = residentBytes();
    ASSERT_GT(before, 0u);
    // Big rooms that will expire, each followed by a small one that stays, so that
    // what stays is spread over the heap between what goes.
    RoomOptions expiring = defaultOptions(4, 1000, 1000);
    // 14 strings of 250 bytes make 3500 bytes per object. With 64 objects in each of 120 rooms
    // that is 26,880,000 bytes of text alone, above the 20 MB required below.
    ValueList data(14, Value(std::string(250, 'd')));
    for (int i = 0; i < 120; ++i) {
        std::uint32_t big = player("big" + std::to_string(i), expiring);
        for (std::uint32_t k = 1; k <= 64; ++k) {
            ObjectInfo o;
            o.creator = 1;
            o.prefab = "ResponsibleCard";
            // The client is actor 1 in its own room, so its objects use the ids 1001 to 1064.
            o.viewIds = {1000 + k};
            o.data = data;
            deliver(big, Msg::Instantiate{o});
        }
        player("small" + std::to_string(i), defaultOptions());
        server.detachOfflineClient(big); // inactive, its objects kept for the time to live
    }
    ASSERT_EQ(server.stats().rooms, 240u);
    std::size_t full = residentBytes();
    ASSERT_GT(full, before + 20u * 1024 * 1024) << "the rooms should hold well over 20 MB";
    // Both times to live run one after the other: 1000 ms for the inactive player and 1000 ms for
    // the room left empty. 2500 passes their sum, and no real time has to be waited for.
    server.advanceClock(2500);
    EXPECT_EQ(server.stats().rooms, 120u);
    std::size_t after = residentBytes();
    // At most a third of the growth may remain: from 10 MB before and 40 MB full, the limit is 20
    // MB. The earlier check that `full` is larger keeps the unsigned subtraction from wrapping.
    EXPECT_LT(after, before + (full - before) / 3) << "resident before " << before / 1024 << " KB, full "
                                                    << full / 1024 << " KB, after expiry " << after / 1024 << " KB";
    EXPECT_EQ(server.checkConsistency(), "");
    server.stop();
}
