#pragma once
// A room server on a free loopback port and real clients, all pumped from the
// test's thread, so that each step waits on a condition with a deadline.

#include "platform/base/Log.h"
#include "platform/net/MultiplayerClient.h"
#include "platform/net/RoomServer.h"

#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tolvane::Testing::Net {

using namespace Tolvane::Platform;
using namespace Tolvane::Platform::Net;

// Records every callback of one client.
struct Recorder : ClientListener, ObjectHandler {
    std::vector<std::string> events;
    int connected = 0, joinedLobby = 0, joinedRoom = 0, createdRoom = 0, leftRoom = 0;
    int disconnected = 0;
    DisconnectCause cause = DisconnectCause::None;
    short lastCode = 0;
    std::vector<Player> entered, left;
    std::vector<int> masters;
    std::vector<std::pair<int, PropertyTable>> propertyUpdates;
    std::vector<std::pair<int, int>> ownershipRequests;     // view, requester
    std::vector<std::tuple<int, int, int>> transfers;      // view, new, previous
    std::vector<NetworkObject> created;
    std::vector<int> destroyed;
    std::function<void(const Player&)> onLeft;             // runs inside onPlayerLeftRoom

    void onConnectedToMaster() override { ++connected; events.push_back("connected"); }
    void onDisconnected(DisconnectCause c) override {
        ++disconnected;
        cause = c;
        events.push_back("disconnected:" + std::string(disconnectCauseName(c)));
    }
    void onJoinedLobby() override { ++joinedLobby; events.push_back("joinedLobby"); }
    void onCreatedRoom() override { ++createdRoom; events.push_back("createdRoom"); }
    void onCreateRoomFailed(short code, const std::string&) override {
        lastCode = code;
        events.push_back("createFailed:" + std::to_string(code));
    }
    void onJoinedRoom() override { ++joinedRoom; events.push_back("joinedRoom"); }
    void onJoinRoomFailed(short code, const std::string&) override {
        lastCode = code;
        events.push_back("joinFailed:" + std::to_string(code));
    }
    void onJoinRandomFailed(short code, const std::string&) override {
        lastCode = code;
        events.push_back("randomFailed:" + std::to_string(code));
    }
    void onLeftRoom() override { ++leftRoom; events.push_back("leftRoom"); }
    void onPlayerEnteredRoom(const Player& p) override {
        entered.push_back(p);
        events.push_back("entered:" + std::to_string(p.actorNumber));
    }
    void onPlayerLeftRoom(const Player& p) override {
        left.push_back(p);
        events.push_back("left:" + std::to_string(p.actorNumber) + (p.isInactive ? ":inactive" : ""));
        if (onLeft) onLeft(p);
    }
    void onMasterClientSwitched(const Player& p) override {
        masters.push_back(p.actorNumber);
        events.push_back("master:" + std::to_string(p.actorNumber));
    }
    void onPlayerPropertiesUpdate(const Player& target, const PropertyTable& changed) override {
        propertyUpdates.emplace_back(target.actorNumber, changed);
    }
    void onOwnershipRequest(int viewId, const Player& requester) override {
        ownershipRequests.emplace_back(viewId, requester.actorNumber);
    }
    void onOwnershipTransferred(int viewId, int newOwner, int previous) override {
        transfers.emplace_back(viewId, newOwner, previous);
    }
    void onInstantiate(const NetworkObject& o) override { created.push_back(o); }
    void onDestroy(const NetworkObject& o) override { destroyed.push_back(o.id()); }

    bool has(const std::string& e) const {
        for (const auto& x : events)
            if (x == e) return true;
        return false;
    }
};

struct TestClient {
    explicit TestClient(ClientSettings s) : client(std::move(s)) {
        client.addListener(&rec);
        client.setObjectHandler(&rec);
    }
    MultiplayerClient client;
    Recorder rec;
    bool paused = false; // a paused client is not serviced (its process "froze")
};

// Speaks the protocol by hand, to send what a well-behaved client never would.
class RawClient {
public:
    explicit RawClient(std::uint16_t port, std::uint32_t data = connectData());
    ~RawClient();
    void service();
    bool connected() const { return connected_; }
    bool disconnected() const { return disconnected_; }
    std::uint32_t disconnectData() const { return disconnectData_; }
    void sendBytes(const std::vector<std::uint8_t>& bytes, std::uint8_t channel = kChannelReliable);
    void send(const ClientMessage& m, std::uint8_t channel = kChannelReliable) { sendBytes(encode(m), channel); }
    std::vector<ServerMessage> received;
    int malformed = 0; // messages from the server that did not decode
    int packets = 0;   // ENet packets received (a batch holds several messages)
    template <class M>
    const M* last() const {
        for (auto it = received.rbegin(); it != received.rend(); ++it)
            if (auto p = std::get_if<M>(&*it)) return p;
        return nullptr;
    }
    template <class M>
    int count() const {
        int n = 0;
        for (const auto& m : received) n += std::holds_alternative<M>(m) ? 1 : 0;
        return n;
    }

private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    bool connected_ = false, disconnected_ = false;
    std::uint32_t disconnectData_ = 0;
};

inline RoomOptions defaultOptions(std::uint8_t maxPlayers = 6, std::uint32_t ttl = 0, std::uint32_t emptyTtl = 0) {
    RoomOptions o;
    o.maxPlayers = maxPlayers;
    o.playerTtlMs = ttl;
    o.emptyRoomTtlMs = emptyTtl;
    return o;
}

class NetTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Restarts the server with another configuration (before any client connects).
    void restartServer(const ServerConfig& cfg);
    ServerConfig baseConfig() const;

    TestClient& addClient(const std::string& nickname = "", ClientSettings s = {});
    // Services the server, every client that is not paused and the raw clients until
    // `done` holds; false when the deadline passes first.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
    // Keeps pumping for a while (for checking that something does NOT happen).
    void pumpFor(int ms);

    // Connects and enters the lobby.
    void enterLobby(TestClient& c, const std::string& lobby = "Arena");
    // Enters the lobby and creates a room; returns its name.
    std::string createRoom(TestClient& c, RoomOptions o = defaultOptions(), const std::string& lobby = "Arena",
                           const std::string& name = "");
    void joinRoom(TestClient& c, const std::string& name, const std::string& lobby = "Arena");
    RawClient& addRaw(std::uint32_t data = connectData());
    // Connects a raw client, says hello and joins the named room.
    RawClient& rawInRoom(const std::string& room);

    std::unique_ptr<RoomServer> server;
    // Runs on every step of pumpUntil (a well-behaved pair's traffic during an attack).
    std::function<void()> onPump;
    bool serverPaused = false; // a paused server is not serviced (its process hangs)
    std::vector<std::unique_ptr<TestClient>> clients;
    std::vector<std::unique_ptr<RawClient>> raws;
};

} // namespace Tolvane::Testing::Net
