// Lobbies and rooms: random joins, creation, full and closed rooms, the master
// client, and the time to live of players and of empty rooms.

#include "net/net_fixture.h"

using namespace Tolvane::Testing::Net;

TEST_F(NetTest, RandomJoinFailsInAnEmptyLobbyThenFindsTheCreatedRoom) {
    TestClient& a = addClient("a");
    TestClient& b = addClient("b");
    TestClient& other = addClient("other-lobby");
    enterLobby(a, "Online");
    // A true result only means that the request was accepted; the outcome arrives later through a
    // callback, hence the pump after it.
    ASSERT_TRUE(a.client.joinRandomRoom());
    ASSERT_TRUE(pumpUntil([&] { return a.rec.has("randomFailed:32760"); }));
    ASSERT_TRUE(a.client.createRoom("", defaultOptions(2, 4000, 5000)));
    ASSERT_TRUE(pumpUntil([&] { return a.rec.joinedRoom == 1; }));
    // Checked without pumping again, so onCreatedRoom must have been reported by the time
    // onJoinedRoom was.
    EXPECT_EQ(a.rec.createdRoom, 1);
    ASSERT_NE(a.client.room(), nullptr);
    EXPECT_FALSE(a.client.room()->name.empty()) << "the server names a room created without a name";
    EXPECT_EQ(a.client.room()->lobby, "Online");
    EXPECT_EQ(a.client.localActor(), 1);
    EXPECT_TRUE(a.client.isMasterClient());

    // A room of another lobby is not offered.
    enterLobby(other, "Arena");
    ASSERT_TRUE(other.client.joinRandomRoom());
    ASSERT_TRUE(pumpUntil([&] { return other.rec.has("randomFailed:32760"); }));

    enterLobby(b, "Online");
    ASSERT_TRUE(b.client.joinRandomRoom());
    // Two clients hear of the same join separately, so both are awaited; otherwise entered[0]
    // below could be read while the list is still empty.
    ASSERT_TRUE(pumpUntil([&] { return b.rec.joinedRoom == 1 && a.rec.entered.size() == 1; }));
    EXPECT_EQ(b.rec.createdRoom, 0);
    EXPECT_EQ(b.client.room()->name, a.client.room()->name);
    EXPECT_EQ(b.client.localActor(), 2);
    EXPECT_FALSE(b.client.isMasterClient());
    EXPECT_EQ(b.client.masterClient()->actorNumber, 1);
    EXPECT_EQ(a.rec.entered[0].actorNumber, 2);
    EXPECT_EQ(a.rec.entered[0].nickname, "b");
    EXPECT_EQ(a.client.room()->playerCount(), 2);
    EXPECT_EQ(b.client.room()->player(1)->nickname, "a");
}

TEST_F(NetTest, ClientsLookingAtTheSameMomentEachCreateARoom) {
    TestClient& a = addClient("a");
    TestClient& b = addClient("b");
    enterLobby(a, "Online");
    enterLobby(b, "Online");
    // Both ask before either hears an answer, as two phones pressing play together.
    ASSERT_TRUE(a.client.joinRandomRoom());
    ASSERT_TRUE(b.client.joinRandomRoom());
    // Both failures must be in before either client creates a room, or the later search could find
    // the other's room and the race would not be reproduced.
    ASSERT_TRUE(pumpUntil([&] { return a.rec.has("randomFailed:32760") && b.rec.has("randomFailed:32760"); }));
    // The last check expects c to land in a's room as the older one, so a has to ask first.
    ASSERT_TRUE(a.client.createRoom("", defaultOptions(2)));
    ASSERT_TRUE(b.client.createRoom("", defaultOptions(2)));
    ASSERT_TRUE(pumpUntil([&] { return a.rec.joinedRoom && b.rec.joinedRoom; }));
    EXPECT_NE(a.client.room()->name, b.client.room()->name);
    EXPECT_EQ(a.client.room()->playerCount(), 1);
    EXPECT_EQ(b.client.room()->playerCount(), 1);
    // Each waits; the next player fills the older one.
    TestClient& c = addClient("c");
    enterLobby(c, "Online");
    ASSERT_TRUE(c.client.joinRandomRoom());
    ASSERT_TRUE(pumpUntil([&] { return c.rec.joinedRoom == 1; }));
    EXPECT_EQ(c.client.room()->name, a.client.room()->name);
}

TEST_F(NetTest, FullClosedAndHiddenRoomsAreNotOffered) {
    struct Case {
        const char* name;
        std::function<void(MultiplayerClient&)> change;
        short byNameCode; // 0: joining by name works
    };
    // Each case pairs a change to the room with the code expected when joining by name. The case
    // name also serves as lobby and room name, so a room left from an earlier case cannot be
    // offered in the next.
    std::vector<Case> cases = {
        {"full", [](MultiplayerClient&) {}, ErrorCode::GameFull},
        {"closed", [](MultiplayerClient& m) { m.setRoomOpen(false); }, ErrorCode::GameClosed},
        {"hidden", [](MultiplayerClient& m) { m.setRoomVisible(false); }, 0},
    };
    for (const auto& c : cases) {
        clients.clear();
        TestClient& a = addClient("a");
        // The full case needs no change: its limit is 1 and the creator takes that place. The
        // other rooms allow 6, so a refusal there cannot come from lack of space.
        std::string room = createRoom(a, defaultOptions(std::string(c.name) == "full" ? 1 : 6), c.name, c.name);
        ASSERT_EQ(room, c.name);
        c.change(a.client);
        // Nothing changes in the full case, so this wait would run to its deadline; for the others
        // it holds b back until a's view shows the room closed or hidden.
        if (std::string(c.name) != "full") {
            ASSERT_TRUE(pumpUntil([&] { return !a.client.room()->isOpen || !a.client.room()->isVisible; })) << c.name;
        }
        TestClient& b = addClient("b");
        enterLobby(b, c.name);
        ASSERT_TRUE(b.client.joinRandomRoom());
        ASSERT_TRUE(pumpUntil([&] { return b.rec.has("randomFailed:32760"); })) << c.name;
        ASSERT_TRUE(b.client.joinRoom(room));
        if (c.byNameCode == 0) {
            ASSERT_TRUE(pumpUntil([&] { return b.rec.joinedRoom == 1; })) << c.name;
        } else {
            ASSERT_TRUE(pumpUntil([&] { return b.rec.has("joinFailed:" + std::to_string(c.byNameCode)); }))
                << c.name;
            EXPECT_EQ(a.client.room()->playerCount(), 1) << c.name;
        }
        a.client.leaveRoom(false);
        // The result is ignored because this is only tidying up; the next case starts with new
        // clients in another lobby.
        pumpUntil([&] { return a.rec.leftRoom == 1; });
    }
}

TEST_F(NetTest, JoiningAMissingRoomAndCreatingATakenNameFailWithTheirCodes) {
    TestClient& a = addClient("a");
    TestClient& b = addClient("b");
    createRoom(a, defaultOptions(), "Arena", "taken");
    enterLobby(b);
    ASSERT_TRUE(b.client.joinRoom("nowhere"));
    ASSERT_TRUE(pumpUntil([&] { return b.rec.has("joinFailed:32758"); }));
    ASSERT_TRUE(b.client.createRoom("taken", defaultOptions()));
    ASSERT_TRUE(pumpUntil([&] { return b.rec.has("createFailed:32766"); }));
    // The failed attempts leave the client free to try again.
    ASSERT_TRUE(b.client.joinOrCreateRoom("fresh", defaultOptions()));
    ASSERT_TRUE(pumpUntil([&] { return b.rec.joinedRoom == 1; }));
    // A join alone would not tell which path was taken: the count of 1 shows that "fresh" was
    // created, and that the refused "taken" was not counted as a creation.
    EXPECT_EQ(b.rec.createdRoom, 1);
    EXPECT_EQ(b.client.room()->name, "fresh");
}

TEST_F(NetTest, MasterLeavesAndTheNextPlayerTakesOverEverywhere) {
    TestClient& a = addClient("a");
    TestClient& b = addClient("b");
    TestClient& c = addClient("c");
    std::string room = createRoom(a);
    joinRoom(b, room);
    joinRoom(c, room);
    // All three must be in the room before a leaves, or the later counts and the single master
    // switch would depend on timing.
    ASSERT_TRUE(pumpUntil([&] { return a.client.room()->playerCount() == 3 && b.client.room()->playerCount() == 3; }));
    // When the leave is reported, the new master is already in place (the robot takeover relies on it).
    bool bWasMasterWhenToldOfLeave = false;
    // The callback runs inside onPlayerLeftRoom, so it samples the master at that very moment. The
    // flag starts false, so the check also fails if no leave was reported.
    b.rec.onLeft = [&](const Player&) { bWasMasterWhenToldOfLeave = b.client.isMasterClient(); };
    ASSERT_TRUE(a.client.leaveRoom(false));
    ASSERT_TRUE(pumpUntil([&] { return !b.rec.masters.empty() && !c.rec.masters.empty(); }));
    EXPECT_TRUE(bWasMasterWhenToldOfLeave);
    EXPECT_TRUE(b.client.isMasterClient());
    EXPECT_FALSE(c.client.isMasterClient());
    EXPECT_EQ(c.client.masterClient()->actorNumber, 2);
    // Actors 2 and 3 remain and 2 takes over. Comparing the whole list also proves that each
    // client was told of exactly one switch.
    EXPECT_EQ(b.rec.masters, std::vector<int>{2});
    EXPECT_EQ(c.rec.masters, std::vector<int>{2});
    EXPECT_EQ(c.rec.left.size(), 1u);
    EXPECT_FALSE(c.rec.left[0].isInactive);
    EXPECT_EQ(c.client.room()->playerCount(), 2);
    ASSERT_TRUE(pumpUntil([&] { return a.rec.leftRoom == 1; }));
}

TEST_F(NetTest, APlayerKeepsItsPlaceForTheTimeToLiveThenGoes) {
    TestClient& a = addClient("a");
    ClientSettings s;
    s.userId = "returning-player";
    TestClient& b = addClient("b", s);
    // Two places and 600 ms for an absent player: from b's disconnect below, c's refused join and
    // b's return must both fit into that time.
    std::string room = createRoom(a, defaultOptions(2, 600, 0));
    joinRoom(b, room);
    int car = b.client.instantiate("ResponsibleCard", {1, 0, 0}, {});
    ASSERT_EQ(car, 2001);
    ASSERT_TRUE(pumpUntil([&] { return a.rec.created.size() == 1; }));

    b.client.disconnect();
    ASSERT_TRUE(pumpUntil([&] { return a.rec.left.size() == 1; }));
    EXPECT_TRUE(a.rec.left[0].isInactive);
    // playerCount leaves out inactive players while player(2) still finds them, so the count reads
    // 1 although both places are held.
    EXPECT_EQ(a.client.room()->playerCount(), 1);
    ASSERT_NE(a.client.room()->player(2), nullptr);
    EXPECT_TRUE(a.client.room()->player(2)->isInactive);
    EXPECT_NE(a.client.view(2001), nullptr) << "the inactive player's objects stay";
    // An inactive player still holds its slot: a third player finds the room full.
    TestClient& c = addClient("c");
    enterLobby(c);
    c.client.joinRoom(room);
    ASSERT_TRUE(pumpUntil([&] { return c.rec.has("joinFailed:32765"); }));

    // Back within the time to live: the same actor number and its object.
    ASSERT_TRUE(pumpUntil([&] { return b.rec.disconnected == 1; }));
    joinRoom(b, room);
    EXPECT_EQ(b.client.localActor(), 2);
    EXPECT_NE(b.client.view(2001), nullptr);
    // The first entry is b's original join and the second its return.
    ASSERT_TRUE(pumpUntil([&] { return a.rec.entered.size() == 2; }));
    EXPECT_FALSE(a.client.room()->player(2)->isInactive);

    // Gone for good after the time to live: its object goes too.
    b.client.disconnect();
    ASSERT_TRUE(pumpUntil([&] { return a.rec.left.size() == 2; }));
    // The player is marked inactive first and removed only after its 600 ms run out; the 3000 ms
    // limit leaves ample room for that.
    ASSERT_TRUE(pumpUntil([&] { return a.client.room()->player(2) == nullptr; }, 3000));
    EXPECT_EQ(a.client.view(2001), nullptr);
    // A single entry also shows that the object was not destroyed and made again during the first
    // absence.
    EXPECT_EQ(a.rec.destroyed, std::vector<int>{2001});
}

TEST_F(NetTest, AnEmptyRoomLivesForItsTimeToLive) {
    TestClient& a = addClient("a");
    TestClient& b = addClient("b");
    std::string room = createRoom(a, defaultOptions(6, 0, 400), "Arena", "lingering");
    ASSERT_TRUE(a.client.leaveRoom(false));
    ASSERT_TRUE(pumpUntil([&] { return a.rec.leftRoom == 1; }));
    // Taken once a has heard that it left. Within 400 ms of that, b has to connect, enter the
    // lobby and join.
    auto leftAt = std::chrono::steady_clock::now();
    joinRoom(b, room);
    EXPECT_LT(std::chrono::steady_clock::now() - leftAt, std::chrono::milliseconds(400));
    EXPECT_TRUE(b.client.isMasterClient()) << "the first player of an empty room becomes master";
    ASSERT_TRUE(b.client.leaveRoom(false));
    ASSERT_TRUE(pumpUntil([&] { return b.rec.leftRoom == 1; }));
    // 700 ms passes the 400 ms limit with 300 to spare. It must be pumped rather than slept, since
    // the server gets its turns only from the pump.
    pumpFor(700);
    ASSERT_TRUE(b.client.joinRoom(room));
    ASSERT_TRUE(pumpUntil([&] { return b.rec.has("joinFailed:32758"); }));
    // The failed join alone could mean a room that merely refuses players; the count shows that it
    // is really gone.
    EXPECT_EQ(server->stats().rooms, 0u);
}
