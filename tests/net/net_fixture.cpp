/*
 * Runs the server, the clients and the raw ENet peers in turns on one thread, so a test has to
 * pump to get any answer. The helpers that connect, enter a lobby or enter a room send a request,
 * then pump until a recorded counter or message shows the reply. The server must be started before
 * a client is added, because the client's port is read from it. TearDown drops the clients before
 * it stops the server.
 */
#include "net/net_fixture.h"

#include <thread>

namespace Tolvane::Testing::Net {

RawClient::RawClient(std::uint16_t port, std::uint32_t data) {
    ensureEnet();
    host_ = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    ENetAddress addr{};
    enet_address_set_host_ip(&addr, "127.0.0.1");
    addr.port = port;
    // This only starts the handshake: connected_ turns true when a later service() sees the
    // connect event, and a send before that fails.
    peer_ = enet_host_connect(host_, &addr, kChannelCount, data);
}

RawClient::~RawClient() {
    // The host is destroyed next, so an ordinary disconnect would never be serviced; this one
    // notifies the server at once.
    if (peer_ && connected_ && !disconnected_) enet_peer_disconnect_now(peer_, 0);
    enet_host_destroy(host_);
}

void RawClient::service() {
    ENetEvent ev;
    while (enet_host_service(host_, &ev, 0) > 0) {
        if (ev.type == ENET_EVENT_TYPE_CONNECT) connected_ = true;
        else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
            disconnected_ = true;
            disconnectData_ = ev.data;
        } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
            ++packets;
            // One packet can add several entries: of three framed messages where the second fails
            // to decode, received gains two and malformed one. A failure of the framing itself
            // adds one more.
            bool framed = forEachServerMessage({ev.packet->data, ev.packet->dataLength}, [&](std::span<const std::uint8_t> one) {
                auto d = decodeServerMessage(one);
                if (d) received.push_back(std::move(*d.message));
                else ++malformed;
            });
            if (!framed) ++malformed;
            enet_packet_destroy(ev.packet);
        }
    }
    enet_host_flush(host_);
}

void RawClient::sendBytes(const std::vector<std::uint8_t>& bytes, std::uint8_t channel) {
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    // ENet takes over the packet only when the send succeeds, so a refused one is freed here.
    if (enet_peer_send(peer_, channel, p) < 0) enet_packet_destroy(p);
    enet_host_flush(host_);
}

ServerConfig NetTest::baseConfig() const {
    ServerConfig cfg;
    cfg.port = 0;
    cfg.clientIdleTimeoutMs = 3000;
    return cfg;
}

void NetTest::SetUp() {
    Log::consoleLevel(LogLevel::Warning);
    restartServer(baseConfig());
}

void NetTest::restartServer(const ServerConfig& cfg) {
    if (server) server->stop();
    server = std::make_unique<RoomServer>();
    std::string error;
    ASSERT_TRUE(server->start(cfg, &error)) << error;
}

void NetTest::TearDown() {
    onPump = nullptr;
    clients.clear();
    raws.clear();
    if (server) server->stop();
}

TestClient& NetTest::addClient(const std::string& nickname, ClientSettings s) {
    s.host = "127.0.0.1";
    s.port = server->port();
    if (s.nickname.empty()) s.nickname = nickname;
    clients.push_back(std::make_unique<TestClient>(s));
    return *clients.back();
}

bool NetTest::pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        if (onPump) onPump();
        if (server && server->running() && !serverPaused) server->service(1);
        else std::this_thread::sleep_for(std::chrono::microseconds(200));
        for (auto& c : clients)
            if (!c->paused) c->client.service();
        for (auto& r : raws) r->service();
    }
}

void NetTest::pumpFor(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is the clock itself: pumpFor(700) stops just after 700 ms, and the 1700 ms
    // deadline is only a backstop.
    pumpUntil([&] { return std::chrono::steady_clock::now() > until; }, ms + 1000);
}

void NetTest::enterLobby(TestClient& c, const std::string& lobby) {
    if (!c.client.isConnectedAndReady()) {
        // The counters keep rising across reconnects, so a returning client with connected at 1
        // must reach 2; a test against zero would accept the old connection.
        int before = c.rec.connected;
        ASSERT_TRUE(c.client.connect());
        ASSERT_TRUE(pumpUntil([&] { return c.rec.connected > before; })) << "no connection";
    }
    int before = c.rec.joinedLobby;
    ASSERT_TRUE(c.client.joinLobby(lobby));
    ASSERT_TRUE(pumpUntil([&] { return c.rec.joinedLobby > before; })) << "no lobby";
}

std::string NetTest::createRoom(TestClient& c, RoomOptions o, const std::string& lobby, const std::string& name) {
    enterLobby(c, lobby);
    int before = c.rec.joinedRoom;
    // EXPECT is used because ASSERT cannot return from a function that has a result; without a
    // room, the name returned is empty.
    EXPECT_TRUE(c.client.createRoom(name, o));
    EXPECT_TRUE(pumpUntil([&] { return c.rec.joinedRoom > before; })) << "room not created";
    return c.client.room() ? c.client.room()->name : std::string();
}

void NetTest::joinRoom(TestClient& c, const std::string& name, const std::string& lobby) {
    enterLobby(c, lobby);
    int before = c.rec.joinedRoom;
    ASSERT_TRUE(c.client.joinRoom(name));
    ASSERT_TRUE(pumpUntil([&] { return c.rec.joinedRoom > before; })) << "room not joined";
}

RawClient& NetTest::addRaw(std::uint32_t data) {
    raws.push_back(std::make_unique<RawClient>(server->port(), data));
    return *raws.back();
}

RawClient& NetTest::rawInRoom(const std::string& room) {
    RawClient& r = addRaw();
    EXPECT_TRUE(pumpUntil([&] { return r.connected(); }));
    // The three messages go out without waiting for replies: reliable packets on one channel
    // arrive in the order sent, so hello and the lobby precede the join.
    r.send(Msg::Hello{kProtocolVersion, kDefaultAppId, "1", "raw-user", "raw", ""});
    r.send(Msg::JoinLobby{"Arena"});
    r.send(Msg::JoinRoom{room, false, {}});
    EXPECT_TRUE(pumpUntil([&] { return r.last<Msg::JoinedRoom>() != nullptr; }));
    return r;
}

} // namespace Tolvane::Testing::Net
