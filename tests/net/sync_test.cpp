// What a room shares: player properties, network objects and their views, remote
// calls, state streams and view ownership.

#include "net/net_fixture.h"

using namespace Tolvane::Testing::Net;

namespace {

// The pointers refer to clients made by addClient, not to clients this struct owns. The name is
// kept so that a test can bring in a further player later, such as a late joiner or a raw client.
struct Room3 {
    TestClient* a;
    TestClient* b;
    TestClient* c;
    std::string name;
};

// Writes a counter and a few typed values; reads them back into `seen`.
struct CarStream : StreamObserver {
    // Incremented before it is written, so the first record carries 1, and the float, the bool and
    // the vector's z follow from it. Record 3 reads 3, 0.75, false, (1, 2, 3), which lets a test
    // rebuild the expected record from its first value alone.
    int counter = 0;
    std::vector<ValueList> seen;
    std::vector<int> senders;
    // Sticky: once one read has failed it stays true, so a single check at the end covers all the
    // records read so far.
    bool failedRead = false;
    void onSerializeView(NetStream& s, const MessageInfo& info) override {
        if (s.isWriting()) {
            s.write(++counter);
            s.write(0.25f * counter);
            s.write(counter % 2 == 0);
            s.write(Vector3{1, 2, static_cast<float>(counter)});
            s.write(Quaternion{0, 0.6f, 0, 0.8f});
            s.write("Vehicles/BMW3");
        } else {
            // The reads must mirror the writes above in type and order, because values are taken
            // by position. A value added to one branch needs its partner at the same place in the
            // other.
            ValueList got;
            got.push_back(s.readInt());
            got.push_back(s.readFloat());
            got.push_back(s.readBool());
            got.push_back(s.readVector3());
            got.push_back(s.readQuaternion());
            got.push_back(s.readString());
            failedRead = failedRead || s.failed();
            seen.push_back(got);
            senders.push_back(info.sender);
        }
    }
};

} // namespace

class NetRoomTest : public NetTest {
protected:
    // Joins one after another, so a is player 1 and the master, b is 2 and c is 3; tests rely on
    // these numbers. The wait is on a and b, which still have to hear of c's arrival. It uses
    // EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
    Room3 room3(RoomOptions o = defaultOptions()) {
        TestClient& a = addClient("a");
        TestClient& b = addClient("b");
        TestClient& c = addClient("c");
        std::string name = createRoom(a, o);
        joinRoom(b, name);
        joinRoom(c, name);
        EXPECT_TRUE(pumpUntil([&] { return a.client.room()->playerCount() == 3 && b.client.room()->playerCount() == 3; }));
        return {&a, &b, &c, name};
    }
};

TEST_F(NetRoomTest, PropertyUpdatesMergeInSentOrderOnEveryClient) {
    auto r = room3();
    MultiplayerClient& a = r.a->client;
    // Several updates in a row, from two clients, some on another player's table.
    a.setLocalPlayerProperties({{"Kills", Value(0)}, {"car_path", Value("Vehicles/BMW3")}});
    a.setLocalPlayerProperties({{"car_color_r", Value(0.5f)}, {"car_color_g", Value(0.25f)},
                                {"car_color_b", Value(1.0f)}, {"car_color_a", Value(1.0f)}});
    a.setLocalPlayerProperties({{"destroyed", Value(true)}, {"car_position", Value(Vector3{1, 2, 3})}});
    a.setLocalPlayerProperties({{"Kills", Value(1)}});
    // Another client's update, once it has seen a's: it lands after them everywhere.
    ASSERT_TRUE(pumpUntil([&] { return r.b->rec.propertyUpdates.size() == 4; }));
    // Writes to player 1's table from player 2. Kills has gone 0, 1 and now becomes 2, while the
    // empty value takes away the "destroyed" key that a set two updates earlier.
    r.b->client.setPlayerProperties(1, {{"Kills", Value(2)}, {"destroyed", Value{}}});
    const int expectedUpdates = 5;
    ASSERT_TRUE(pumpUntil([&] {
        return r.a->rec.propertyUpdates.size() == expectedUpdates && r.c->rec.propertyUpdates.size() == expectedUpdates;
    }));
    for (TestClient* c : {r.a, r.b, r.c}) {
        const Player* p = c->client.room()->player(1);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->property("Kills"), Value(2));
        EXPECT_FALSE(p->hasProperty("destroyed")) << "a key set to no value is removed";
        EXPECT_EQ(p->property("car_path"), Value("Vehicles/BMW3"));
        EXPECT_EQ(p->property("car_color_g"), Value(0.25f));
        EXPECT_EQ(p->property("car_position"), Value(Vector3{1, 2, 3}));
        // This key was never set by anyone: reading it gives an empty value, so a caller need not
        // ask hasProperty first.
        EXPECT_TRUE(p->property("body_texture").isNone());
    }
    // Every client saw the same updates in the same order, each one whole.
    auto& ua = r.a->rec.propertyUpdates;
    auto& uc = r.c->rec.propertyUpdates;
    for (int i = 0; i < expectedUpdates; ++i) {
        // The first half of the pair is the player whose table changed, not the sender, so it is 1
        // for b's update as well.
        EXPECT_EQ(ua[i].first, 1);
        EXPECT_EQ(ua[i].second, uc[i].second) << i;
    }
    // The second update set the four colour keys and reports just those four. The handler is given
    // the changes, not the merged table, which by then also holds Kills and car_path.
    EXPECT_EQ(ua[1].second.size(), 4u);
    EXPECT_EQ(ua[3].second.get("Kills"), Value(1));
    EXPECT_EQ(ua[4].second.get("Kills"), Value(2));

    // A late joiner reads the merged table at once.
    TestClient& d = addClient("d");
    joinRoom(d, r.name);
    const Player* p1 = d.client.room()->player(1);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->customProperties, r.a->client.room()->player(1)->customProperties);
}

// A burst of updates and calls from one client reaches the others whole and in
// order, but in a few packets: what one client gets in a service pass travels as
// one batch.
TEST_F(NetRoomTest, ABurstReachesTheOthersInOrderInAFewPackets) {
    auto r = room3();
    RawClient& raw = rawInRoom(r.name);
    ASSERT_TRUE(pumpUntil([&] { return r.a->client.room()->playerCount() == 4; }));
    // The baseline is taken after a has seen all four players and before the burst starts, so the
    // difference at the end leaves out the packets of joining.
    const int packetsBefore = raw.packets;
    raw.received.clear();
    MultiplayerClient& a = r.a->client;
    const int burst = 40;
    for (int i = 1; i <= burst; ++i) a.setLocalPlayerProperties({{"Kills", Value(i)}, {"car_tyre_thickness", Value(0.01f * i)}});
    ASSERT_TRUE(pumpUntil([&] { return raw.count<Msg::PropertiesChanged>() == burst && r.c->rec.propertyUpdates.size() == burst; }));
    // Kills doubles as a sequence number from 1 to 40. Messages of other types in between are
    // skipped without advancing it, so a lost, repeated or swapped update shows as a mismatch.
    int expected = 1;
    for (const auto& m : raw.received) {
        if (auto* p = std::get_if<Msg::PropertiesChanged>(&m)) {
            EXPECT_EQ(p->changes.get("Kills"), Value(expected++));
        }
    }
    for (int i = 0; i < burst; ++i) EXPECT_EQ(r.c->rec.propertyUpdates[static_cast<std::size_t>(i)].second.get("Kills"), Value(i + 1));
    EXPECT_EQ(raw.malformed, 0);
    // With a burst of 40 the limit is 10 packets, an average of at least four updates in each. The
    // limit is loose because the number of service passes depends on timing.
    EXPECT_LE(raw.packets - packetsBefore, burst / 4) << "one packet per message: the burst was not batched";
}

TEST_F(NetRoomTest, ViewIdsFollowTheCreatorAndLateJoinersGetEveryObject) {
    TestClient& a = addClient("a");
    std::string name = createRoom(a);
    MultiplayerClient& m = a.client;
    // Room objects are numbered from 1, a player's objects from 1000 times the player number plus
    // 1. Player 1's first is therefore 1001, and the two ranges advance independently.
    EXPECT_EQ(m.instantiateRoomObject("WaypointsContainer", {}, {}), 1);
    EXPECT_EQ(m.instantiateRoomObject("ResponsibleBotCard", {5, 0, 5}, {0, 1, 0, 0}, 0, {Value("bot")}), 2);
    EXPECT_EQ(m.instantiate("ResponsibleCard", {1, 2, 3}, {}), 1001);
    EXPECT_EQ(m.instantiate("ResponsibleCard", {}, {}), 1002);
    ASSERT_EQ(a.rec.created.size(), 4u) << "local objects are reported at once";
    EXPECT_TRUE(a.rec.created[0].local);
    // Destroyed before b joins, so of the four objects created b must be told of three, and must
    // have no view for 1002.
    EXPECT_TRUE(m.destroy(1002));
    EXPECT_EQ(a.rec.destroyed, std::vector<int>{1002});

    TestClient& b = addClient("b");
    joinRoom(b, name);
    ASSERT_TRUE(pumpUntil([&] { return b.rec.created.size() == 3; }));
    EXPECT_EQ(b.rec.created[0].prefab, "WaypointsContainer");
    // Creator 0 marks a room object, although a made the call. That is also why such an object
    // outlives the player who leaves.
    EXPECT_EQ(b.rec.created[0].creator, 0);
    EXPECT_EQ(b.rec.created[1].prefab, "ResponsibleBotCard");
    EXPECT_EQ(b.rec.created[1].position, (Vector3{5, 0, 5}));
    EXPECT_EQ(b.rec.created[1].rotation, (Quaternion{0, 1, 0, 0}));
    EXPECT_EQ(b.rec.created[1].data, ValueList{Value("bot")});
    EXPECT_EQ(b.rec.created[2].viewIds, std::vector<int>{1001});
    EXPECT_EQ(b.rec.created[2].creator, 1);
    EXPECT_FALSE(b.rec.created[2].local);
    EXPECT_EQ(b.client.view(1002), nullptr);
    EXPECT_FALSE(b.client.isMine(1001));
    EXPECT_TRUE(m.isMine(1001));
    EXPECT_TRUE(m.isMine(2)) << "the master drives room objects";

    // Player 2's objects take 2001 on; a room object needs the master.
    EXPECT_EQ(b.client.instantiate("ResponsibleCard", {}, {}), 2001);
    // An id of 0 means nothing was created, so a's next count of five is its own four objects plus
    // b's 2001.
    EXPECT_EQ(b.client.instantiateRoomObject("WaypointsContainer", {}, {}), 0);
    ASSERT_TRUE(pumpUntil([&] { return a.rec.created.size() == 5; }));
    EXPECT_EQ(a.rec.created[4].viewIds, std::vector<int>{2001});

    // Leaving for good (no time to live) removes the player's objects, not the room's.
    b.client.leaveRoom(false);
    // The count includes 1002, which a destroyed itself earlier, so b's object is the second
    // entry.
    ASSERT_TRUE(pumpUntil([&] { return a.rec.destroyed.size() == 2; }));
    EXPECT_EQ(a.rec.destroyed[1], 2001);
    EXPECT_NE(m.view(1), nullptr);
    EXPECT_NE(m.view(2), nullptr);
}

TEST_F(NetRoomTest, RemoteCallsReachTheirTargetsInOrderWithTheSender) {
    auto r = room3();
    int car = r.b->client.instantiate("ResponsibleCard", {}, {});
    // The remote clients must know the object before call targets are attached to its id below.
    ASSERT_TRUE(pumpUntil([&] { return r.a->rec.created.size() == 1 && r.c->rec.created.size() == 1; }));
    struct Seen {
        std::vector<std::string> calls;
        std::vector<int> senders;
        std::vector<int> views;
    };
    // Indexed like `all`, so entry i belongs to player i + 1. The handlers keep references to this
    // array and the clients are given pointers to the tables, so both must outlive the pumping
    // below.
    Seen seen[3];
    RemoteCallTable tables[3];
    TestClient* all[3] = {r.a, r.b, r.c};
    for (int i = 0; i < 3; ++i) {
        // The index is captured by value because the loop variable is gone by the time a call
        // arrives; `seen` is captured by reference so that results land in the shared array.
        tables[i].on<std::int32_t>("step", [&, i](std::int32_t n, const MessageInfo& info) {
            seen[i].calls.push_back("step" + std::to_string(n));
            seen[i].senders.push_back(info.sender);
            seen[i].views.push_back(info.viewId);
        });
        tables[i].on<>("startTimer", [&, i] { seen[i].calls.push_back("startTimer"); });
        tables[i].on<>("showLosePopup", [&, i] { seen[i].calls.push_back("showLosePopup"); });
        all[i]->client.addRemoteCallTarget(car, &tables[i]);
    }
    // To all: the sender runs it during the call itself.
    r.a->client.rpc(car, "startTimer", RpcTarget::All);
    EXPECT_EQ(seen[0].calls, std::vector<std::string>{"startTimer"});
    r.a->client.rpc(car, "showLosePopup", RpcTarget::Others);
    for (int n = 0; n < 40; ++n) r.a->client.rpc(car, "step", RpcTarget::Others, {Value(n)});
    r.c->client.rpc(car, "step", RpcTarget::MasterClient, {Value(99)});
    // b expects 42 calls: startTimer, showLosePopup and 40 steps. The master expects two: its own
    // startTimer and step99 from c.
    ASSERT_TRUE(pumpUntil([&] { return seen[1].calls.size() == 42 && seen[0].calls.size() == 2; }));
    // The wait above ends as soon as the counts match, so this extra time lets a surplus or
    // misdirected call show up before the exact comparisons.
    pumpFor(50);
    EXPECT_EQ(seen[0].calls, (std::vector<std::string>{"startTimer", "step99"})) << "Others skips the sender";
    EXPECT_EQ(seen[0].senders.back(), 3);
    EXPECT_EQ(seen[1].calls.front(), "startTimer");
    EXPECT_EQ(seen[1].calls[1], "showLosePopup");
    for (int n = 0; n < 40; ++n) EXPECT_EQ(seen[1].calls[2 + n], "step" + std::to_string(n));
    EXPECT_EQ(seen[1].senders.front(), 1) << "the server stamps the sender";
    EXPECT_EQ(seen[1].views.front(), car);
    EXPECT_EQ(seen[2].calls.size(), 42u) << "the master-only call went to the master alone";
}

TEST_F(NetRoomTest, PropertiesSentBeforeAnObjectArriveBeforeIt) {
    auto r = room3();
    struct CheckOnCreate : ObjectHandler {
        MultiplayerClient* client = nullptr;
        std::vector<Value> carPathAtCreation;
        void onInstantiate(const NetworkObject& o) override {
            // The property is read inside the callback, since after pumping it would be there
            // whichever message came first. The creator must already be in the room's player list
            // here, as the result is dereferenced.
            carPathAtCreation.push_back(client->room()->player(o.creator)->property("car_path"));
        }
        void onDestroy(const NetworkObject&) override {}
    } check;
    // Set before the handler is registered, because onInstantiate uses this pointer.
    check.client = &r.c->client;
    r.c->client.setObjectHandler(&check);
    r.b->client.setLocalPlayerProperties({{"car_path", Value("Vehicles/X5M")}});
    r.b->client.instantiate("ResponsibleCard", {}, {});
    ASSERT_TRUE(pumpUntil([&] { return check.carPathAtCreation.size() == 1; }));
    EXPECT_EQ(check.carPathAtCreation[0], Value("Vehicles/X5M"));
}

TEST_F(NetRoomTest, TheOwnerStreamsAndTheOthersReadInTheSameOrder) {
    ClientSettings fast;
    fast.serializationRate = 50;
    TestClient& a = addClient("a", fast);
    TestClient& b = addClient("b", fast);
    std::string name = createRoom(a);
    joinRoom(b, name);
    int car = a.client.instantiate("ResponsibleCard", {}, {});
    ASSERT_TRUE(pumpUntil([&] { return b.rec.created.size() == 1; }));
    CarStream writer, reader, wrongSide;
    a.client.addObserved(car, &writer);
    b.client.addObserved(car, &reader);
    ASSERT_TRUE(pumpUntil([&] { return reader.seen.size() >= 5; }));
    EXPECT_FALSE(reader.failedRead);
    // Strictly rising rather than rising by one: a skipped record is accepted, a repeated or late
    // one is not.
    for (std::size_t i = 1; i < reader.seen.size(); ++i)
        EXPECT_GT(reader.seen[i][0].asInt(), reader.seen[i - 1][0].asInt()) << "records arrive in order";
    const ValueList& last = reader.seen.back();
    // The expected values are rebuilt from the record's own counter, so any record may be the
    // last. For n = 5 they are 1.25, false and (1, 2, 5).
    int n = last[0].asInt();
    EXPECT_EQ(last[1], Value(0.25f * n));
    EXPECT_EQ(last[2], Value(n % 2 == 0));
    EXPECT_EQ(last[3], Value(Vector3{1, 2, static_cast<float>(n)}));
    EXPECT_EQ(last[4], Value(Quaternion{0, 0.6f, 0, 0.8f}));
    EXPECT_EQ(last[5], Value("Vehicles/BMW3"));
    EXPECT_EQ(reader.senders.back(), 1);
    EXPECT_EQ(writer.seen.size(), 0u) << "the owner only writes";
}

TEST_F(NetRoomTest, StreamDataFromAClientThatDoesNotOwnTheViewIsDropped) {
    ClientSettings fast;
    fast.serializationRate = 50;
    TestClient& a = addClient("a", fast);
    TestClient& b = addClient("b", fast);
    std::string name = createRoom(a);
    joinRoom(b, name);
    int car = a.client.instantiate("ResponsibleCard", {}, {});
    ASSERT_TRUE(pumpUntil([&] { return b.rec.created.size() == 1; }));
    CarStream spy;
    b.client.addObserved(car, &spy);
    RawClient& raw = rawInRoom(name);
    // The types match what CarStream reads, so a record let through would be read normally and be
    // visible. The -1 identifies it, as a genuine counter starts at 1.
    ValueList forged = {Value(-1), Value(0.0f), Value(false), Value(Vector3{}), Value(Quaternion{}), Value("x")};
    std::vector<std::uint8_t> record;
    encodeRecord(forged, record);
    // Capturing starts before the send so that the refusal cannot be logged unseen.
    LogCapture log;
    raw.send(Msg::StreamData{{Msg::StreamEntry{static_cast<std::uint32_t>(car), record}}}, kChannelStream);
    ASSERT_TRUE(pumpUntil([&] { return log.contains("does not control"); }));
    // The log shows that the entry was handled; the extra time would let a copy passed on by
    // mistake reach the spy.
    pumpFor(100);
    for (const auto& v : spy.seen) EXPECT_NE(v[0].asInt(), -1) << "a forged record reached a reader";
}

TEST_F(NetRoomTest, OfTwoRequestsForAnUnownedViewExactlyOneWins) {
    TestClient& a = addClient("a");
    TestClient& b = addClient("b");
    std::string name = createRoom(a, defaultOptions(2));
    joinRoom(b, name);
    const int finishLine = 900;
    ASSERT_TRUE(a.client.registerSceneView(finishLine));
    ASSERT_TRUE(b.client.registerSceneView(finishLine));
    ASSERT_TRUE(pumpUntil([&] { return a.client.room()->playerCount() == 2; }));
    // Both cross the line in the same frame.
    ASSERT_TRUE(a.client.requestOwnership(finishLine));
    // Nothing is pumped between the two requests, so b asks before it can learn of a's request or
    // its outcome.
    ASSERT_TRUE(b.client.requestOwnership(finishLine));
    ASSERT_TRUE(pumpUntil([&] { return a.rec.ownershipRequests.size() == 2 && b.rec.ownershipRequests.size() == 2; }));
    pumpFor(50);
    ASSERT_EQ(a.rec.transfers.size(), 1u);
    ASSERT_EQ(b.rec.transfers.size(), 1u);
    // A transfer is recorded as view, new owner, previous owner. Either player may win, so the
    // test takes the winner from a's record and holds everything else to it; the previous owner 0
    // means the view was unowned.
    int winner = std::get<1>(a.rec.transfers[0]);
    EXPECT_TRUE(winner == 1 || winner == 2);
    EXPECT_EQ(std::get<1>(b.rec.transfers[0]), winner);
    EXPECT_EQ(std::get<2>(a.rec.transfers[0]), 0);
    EXPECT_EQ(a.client.view(finishLine)->owner, winner);
    EXPECT_EQ(b.client.view(finishLine)->owner, winner);
    EXPECT_EQ(a.client.isMine(finishLine), winner == 1);
    EXPECT_EQ(b.client.isMine(finishLine), winner == 2);
}

TEST_F(NetRoomTest, OwnershipOfAnOwnedViewMovesOnlyWhenItsOwnerGivesIt) {
    ClientSettings fast;
    fast.serializationRate = 50;
    TestClient& a = addClient("a", fast);
    TestClient& b = addClient("b", fast);
    std::string name = createRoom(a);
    joinRoom(b, name);
    int car = a.client.instantiate("ResponsibleCard", {}, {});
    ASSERT_TRUE(pumpUntil([&] { return b.rec.created.size() == 1; }));
    // True here says no more than that the request went out: the view still belongs to a, who is
    // merely told that player 2 asked.
    ASSERT_TRUE(b.client.requestOwnership(car));
    ASSERT_TRUE(pumpUntil([&] { return a.rec.ownershipRequests.size() == 1; }));
    EXPECT_EQ(a.rec.ownershipRequests[0], std::make_pair(car, 2));
    pumpFor(50);
    EXPECT_TRUE(a.rec.transfers.empty()) << "a request alone does not move an owned view";
    {
        LogCapture log;
        b.client.transferOwnership(car, 2); // not b's to give
        ASSERT_TRUE(pumpUntil([&] { return log.contains("is not its to give"); }));
        EXPECT_EQ(a.client.view(car)->owner, 1);
    }
    // The owner grants it: the stream now flows the other way.
    CarStream aSide, bSide;
    a.client.addObserved(car, &aSide);
    b.client.addObserved(car, &bSide);
    ASSERT_TRUE(a.client.transferOwnership(car, 2));
    ASSERT_TRUE(pumpUntil([&] { return a.rec.transfers.size() == 1 && b.rec.transfers.size() == 1; }));
    EXPECT_EQ(b.rec.transfers[0], std::make_tuple(car, 2, 1));
    EXPECT_TRUE(b.client.isMine(car));
    EXPECT_FALSE(a.client.isMine(car));
    // Counting from here means that three further records must reach a after the transfer, and
    // their sender must be the new owner.
    std::size_t before = aSide.seen.size();
    ASSERT_TRUE(pumpUntil([&] { return aSide.seen.size() >= before + 3; }));
    EXPECT_EQ(aSide.senders.back(), 2);
}

TEST_F(NetRoomTest, ForgettingTheLocalViewsKeepsTheObjects) {
    auto r = room3();
    int car = r.b->client.instantiate("ResponsibleCard", {}, {});
    ASSERT_TRUE(pumpUntil([&] { return r.a->rec.created.size() == 1; }));
    RemoteCallTable table;
    int calls = 0;
    table.on<>("clearFromScene", [&] { ++calls; });
    r.a->client.addRemoteCallTarget(car, &table);
    // Returns how many views were forgotten, here b's one car. The call target goes with the view,
    // so the later call to All must leave the counter at 0 on this client.
    EXPECT_EQ(r.a->client.destroyLocalViews(), 1);
    EXPECT_EQ(r.a->client.view(car), nullptr);
    EXPECT_TRUE(r.a->rec.destroyed.empty()) << "the objects are not destroyed";
    r.b->client.rpc(car, "clearFromScene", RpcTarget::All);
    // c still has its view, which shows that forgetting was local to a.
    ASSERT_TRUE(pumpUntil([&] { return r.c->client.view(car) != nullptr; }));
    pumpFor(50);
    EXPECT_EQ(calls, 0);
    // Leaving afterwards reports nothing for the forgotten object either.
    r.a->client.leaveRoom(false);
    ASSERT_TRUE(pumpUntil([&] { return r.a->rec.leftRoom == 1; }));
    EXPECT_TRUE(r.a->rec.destroyed.empty());
}
