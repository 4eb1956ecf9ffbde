// Connecting, refusals, the service time, the acknowledgement time stamp and the
// causes of a disconnect.

#include "net/net_fixture.h"

using namespace Tolvane::Testing::Net;

TEST_F(NetTest, ConnectsAndSeesTheServiceTime) {
    TestClient& a = addClient("Mira");
    ASSERT_TRUE(a.client.connect());
    ASSERT_TRUE(pumpUntil([&] { return a.rec.connected == 1; }));
    EXPECT_TRUE(a.client.isConnectedAndReady());
    // The estimate follows the server's clock within loopback noise.
    pumpFor(50);
    // The subtraction is done in signed 64 bits so that an estimate behind the server's clock
    // gives a small negative number: 995 against 1000 gives -5, which abs turns into 5, well
    // inside the 30 ms allowed.
    std::int64_t diff = static_cast<std::int64_t>(a.client.serverTimestamp()) - server->timeMs();
    EXPECT_LE(std::abs(diff), 30) << "client " << a.client.serverTimestamp() << " server " << server->timeMs();
    // serverTime() is in seconds while timeMs() is in milliseconds, hence the division; 0.05
    // allows 50 ms either way.
    EXPECT_NEAR(a.client.serverTime(), server->timeMs() / 1000.0, 0.05);
}

TEST_F(NetTest, AcknowledgementTimeStampMovesOnlyWhileTheServerAnswers) {
    ClientSettings s;
    // Frequent pings give the server something to acknowledge even though the test sends nothing.
    // The 5000 ms timeout has to stay far above the 400 ms of silence below, or the client would
    // disconnect and the last check would fail.
    s.pingIntervalMs = 50;
    s.disconnectTimeoutMs = 5000;
    TestClient& a = addClient("Mira", s);
    ASSERT_TRUE(a.client.connect());
    ASSERT_TRUE(pumpUntil([&] { return a.rec.connected == 1; }));
    int first = a.client.lastAckTime();
    ASSERT_TRUE(pumpUntil([&] { return a.client.lastAckTime() > first + 100; }, 2000));
    // The server goes silent (its process hangs): the time stamp stops moving while
    // the client keeps running.
    int frozenAt = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    bool sawMove = false;
    // One service call first takes in acknowledgements that had already arrived. Read without it,
    // frozenAt would be too old and the first pass of the loop would count as a move.
    a.client.service();
    frozenAt = a.client.lastAckTime();
    // Only the client is serviced here, not the fixture's pump, so no new acknowledgement can be
    // produced. sawMove is sticky: a single change at any pass fails the test.
    while (std::chrono::steady_clock::now() < until) {
        a.client.service();
        sawMove = sawMove || a.client.lastAckTime() != frozenAt;
    }
    EXPECT_FALSE(sawMove);
    // The loop ran for 400 ms after the stamp was read, so its age should be about 400; the bound
    // of 350 leaves slack for timing.
    EXPECT_GE(a.client.localTime() - frozenAt, 350);
    EXPECT_TRUE(a.client.isConnected());
}

TEST_F(NetTest, RefusesAMismatchWithAClearReason) {
    struct Case {
        const char* name;
        std::string serverVersion, appId, gameVersion;
        DisconnectCause cause;
        const char* reason;
    };
    std::vector<Case> cases = {
        {"other application", "", "someone-else", "1", DisconnectCause::InvalidAppId, "application id \"someone-else\""},
        {"other game version", "2.0", kDefaultAppId, "1.9", DisconnectCause::VersionMismatch, "game version \"1.9\""},
    };
    // The expected game version belongs to the server's configuration, so each case needs a fresh
    // server. The previous case's client is cleared before the restart, which keeps it from adding
    // events of its own.
    for (const auto& c : cases) {
        ServerConfig cfg = baseConfig();
        cfg.gameVersion = c.serverVersion;
        clients.clear();
        restartServer(cfg);
        ClientSettings s;
        s.appId = c.appId;
        s.gameVersion = c.gameVersion;
        TestClient& a = addClient("Mira", s);
        // connect() still returns true for a client that will be refused: the refusal comes from
        // the server later and shows up as a disconnect with a cause, never as a connected
        // callback.
        ASSERT_TRUE(a.client.connect());
        ASSERT_TRUE(pumpUntil([&] { return a.rec.disconnected == 1; })) << c.name;
        EXPECT_EQ(a.rec.connected, 0) << c.name;
        EXPECT_EQ(a.rec.cause, c.cause) << c.name;
        EXPECT_NE(a.client.lastDisconnectReason().find(c.reason), std::string::npos)
            << c.name << ": " << a.client.lastDisconnectReason();
    }
}

// The version travels in the connect request's data word, so this peer is turned away without
// having sent a single message. It gets the cause twice: as a number in the disconnect data and as
// text in a RefusedMsg, which must arrive before the connection closes.
TEST_F(NetTest, RefusesAnotherProtocolVersionInTheConnectRequest) {
    RawClient& raw = addRaw(connectData(kProtocolVersion + 1));
    ASSERT_TRUE(pumpUntil([&] { return raw.disconnected(); }));
    EXPECT_EQ(raw.disconnectData(), static_cast<std::uint32_t>(DisconnectCause::VersionMismatch));
    const auto* refused = raw.last<Msg::RefusedMsg>();
    ASSERT_NE(refused, nullptr);
    EXPECT_NE(refused->reason.find("not supported"), std::string::npos) << refused->reason;
}

TEST_F(NetTest, RefusesClientsBeyondTheMaximum) {
    ServerConfig cfg = baseConfig();
    cfg.maxClients = 2;
    restartServer(cfg);
    TestClient& a = addClient("a");
    TestClient& b = addClient("b");
    TestClient& c = addClient("c");
    a.client.connect();
    b.client.connect();
    // The first two must be in before c tries; started together, any of the three could be the one
    // refused.
    ASSERT_TRUE(pumpUntil([&] { return a.rec.connected && b.rec.connected; }));
    c.client.connect();
    ASSERT_TRUE(pumpUntil([&] { return c.rec.disconnected == 1; }));
    EXPECT_EQ(c.rec.cause, DisconnectCause::ServerFull);
    EXPECT_EQ(a.rec.disconnected + b.rec.disconnected, 0);
}

TEST_F(NetTest, DisconnectCauses) {
    // By the client itself, with the room still readable in the callback.
    TestClient& a = addClient("a");
    std::string room = createRoom(a);
    ASSERT_FALSE(room.empty());
    struct RoomSeer : ClientListener {
        MultiplayerClient* client = nullptr;
        // -1 means the callback never ran, 0 that it ran but the room was already gone, and 1 is
        // the expected count with the client alone in its room.
        int playersSeen = -1;
        void onDisconnected(DisconnectCause) override {
            playersSeen = client->room() ? client->room()->playerCount() : 0;
        }
    } seer;
    seer.client = &a.client;
    a.client.addListener(&seer);
    a.client.disconnect();
    ASSERT_TRUE(pumpUntil([&] { return a.rec.disconnected == 1; }));
    EXPECT_EQ(a.rec.cause, DisconnectCause::DisconnectByClient);
    EXPECT_EQ(seer.playersSeen, 1);
    EXPECT_EQ(a.client.room(), nullptr);
    // seer lives on this function's stack while the client belongs to the fixture, so it has to be
    // unregistered before the function ends.
    a.client.removeListener(&seer);

    // Nothing answers at all.
    ClientSettings nowhere;
    nowhere.connectTimeoutMs = 300;
    TestClient& b = addClient("b", nowhere);
    // The neighbouring port is used on the assumption that nothing listens there. For 65535 the
    // one below is taken, because adding 1 would wrap to 0 in 16 bits.
    b.client.settings().port = static_cast<std::uint16_t>(server->port() == 65535 ? 65534 : server->port() + 1);
    ASSERT_TRUE(b.client.connect());
    ASSERT_TRUE(pumpUntil([&] { return b.rec.disconnected == 1; }));
    EXPECT_EQ(b.rec.cause, DisconnectCause::ConnectFailed);

    // The server shuts down.
    TestClient& c = addClient("c");
    enterLobby(c);
    server->stop();
    ASSERT_TRUE(pumpUntil([&] { return c.rec.disconnected == 1; }));
    EXPECT_EQ(c.rec.cause, DisconnectCause::ServerShutdown);
}

TEST_F(NetTest, ServerTimesOutAClientThatStopsServicing) {
    ServerConfig cfg = baseConfig();
    cfg.clientIdleTimeoutMs = 300;
    restartServer(cfg);
    ClientSettings s;
    s.pingIntervalMs = 50;
    TestClient& a = addClient("a", s);
    TestClient& b = addClient("b", s);
    std::string room = createRoom(a, defaultOptions(6, 0, 0));
    joinRoom(b, room);
    b.paused = true; // b's process freezes: no service, no pings, no acknowledgements
    // b joined second and so is actor 2; a hears of its departure once b has been silent for
    // longer than the 300 ms idle limit.
    ASSERT_TRUE(pumpUntil([&] { return a.rec.left.size() == 1; }));
    EXPECT_EQ(a.rec.left[0].actorNumber, 2);
    // b can read the server's notice only when it is serviced again. The cause must then be the
    // server's ServerTimeout, not a timeout b worked out for itself.
    b.paused = false;
    ASSERT_TRUE(pumpUntil([&] { return b.rec.disconnected == 1; }));
    EXPECT_EQ(b.rec.cause, DisconnectCause::ServerTimeout);
    EXPECT_EQ(a.rec.disconnected, 0);
}

TEST_F(NetTest, ClientTimesOutWhenTheServerVanishes) {
    ClientSettings s;
    s.disconnectTimeoutMs = 600;
    s.pingIntervalMs = 50;
    TestClient& a = addClient("a", s);
    ASSERT_TRUE(a.client.connect());
    ASSERT_TRUE(pumpUntil([&] { return a.rec.connected == 1; }));
    // The server's process hangs: no goodbye, no acknowledgements.
    serverPaused = true;
    ASSERT_TRUE(pumpUntil([&] { return a.rec.disconnected == 1; }, 8000));
    EXPECT_EQ(a.rec.cause, DisconnectCause::ClientTimeout);
}
