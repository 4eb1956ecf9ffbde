#pragma once
// The room server core: lobbies, rooms, players, properties, network objects,
// remote calls, state streams and view ownership over one ENet host. The
// `tolvane-rooms` program runs it on its main thread; the game can run the same
// core inside its own process (EmbeddedServer).
//
// Not thread-safe: one thread calls start, service and stop. stats() may be read
// from any thread.

#include "platform/net/Protocol.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace Tolvane::Platform::Net {

// What one client may send. A message over a limit is dropped with a log line and
// counts as a violation; a client with too many violations in a window is
// disconnected (cause ProtocolViolation). A request that would fill something up
// (a property table, the rooms) is refused with OperationFailed instead.
struct ServerLimits {
    std::size_t maxMessageBytes = DefaultLimits::MessageBytes;
    std::size_t maxNameLength = DefaultLimits::NameLength;   // lobby, room, nickname, user id, prefab
    std::size_t maxKeyLength = DefaultLimits::KeyLength;     // property key, remote call name
    std::size_t maxStringLength = DefaultLimits::StringLength; // string values
    std::size_t maxPropertiesPerPlayer = 64;  // keys a player sets in its own table
    std::size_t maxForeignProperties = 32;    // keys a player adds to other players' tables, all together
    std::size_t maxValuesPerMessage = DefaultLimits::ValuesPerMessage; // remote call arguments, instantiation data
    std::size_t maxObjectsPerPlayer = 64;
    std::size_t maxRoomObjects = 256;
    std::size_t maxSceneViewsPerPlayer = 16; // scene views one player may hold at once
    std::size_t maxRoomsPerClient = 4;       // living rooms one connection has created
    std::size_t maxRooms = 2000;             // rooms on the server
    double messagesPerSecond = 200;        // sustained rate per client
    double messageBurst = 400;             // messages allowed at once
    int maxViolations = 20;                // within the window, then disconnected
    std::uint32_t violationWindowMs = 10000;
    std::uint32_t maxPlayerTtlMs = 300000;
    std::uint32_t maxEmptyRoomTtlMs = 300000;
};

struct ServerConfig {
    std::string bindAddress = "127.0.0.1";
    std::uint16_t port = kDefaultPort; // 0: any free port (see RoomServer::port)
    int maxClients = 1024;
    std::string appId = kDefaultAppId;
    // Empty: every game version is accepted and the versions never share a room.
    std::string gameVersion;
    // A client that sends nothing (not even its pings) for this long is disconnected
    // with the cause ServerTimeout.
    std::uint32_t clientIdleTimeoutMs = 10000;
    // A connection that has not sent its hello this long after connecting is dropped.
    std::uint32_t helloTimeoutMs = 5000;
    // ENet peers from one address at most, handshakes included.
    int maxPeersPerAddress = 32;
    // A handshake not finished this long after its first packet is dropped (half-open peer).
    std::uint32_t handshakeTimeoutMs = 2000;
    std::string serverName = "tolvane-rooms";
    ServerLimits limits;
};

struct ServerStats {
    std::uint64_t rooms = 0;
    std::uint64_t clients = 0;         // connected clients
    std::uint64_t playersInRooms = 0;  // active players
    std::uint64_t messagesIn = 0;      // totals since start
    std::uint64_t messagesOut = 0;     // one per recipient
    std::uint64_t bytesIn = 0;
    std::uint64_t dropped = 0;         // messages dropped for violations
    std::uint64_t kicked = 0;          // clients disconnected for violations
    std::uint64_t halfOpen = 0;        // peers whose handshake has not finished
};

class RoomServer {
public:
    RoomServer();
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Binds and starts listening; false (with the reason) when the address is taken
    // or invalid.
    bool start(const ServerConfig& config, std::string* error = nullptr);
    // Handles everything that arrived, waiting at most timeoutMs for the first event,
    // runs the timers (time to live, idle clients) and sends what is due.
    void service(std::uint32_t timeoutMs);
    // Tells every client that the server shuts down, gives the goodbyes a moment
    // to leave, and closes the socket.
    void stop();

    bool running() const;
    std::uint16_t port() const;
    const ServerConfig& config() const;
    // Milliseconds since start: the service time that clients see.
    std::uint32_t timeMs() const;
    ServerStats stats() const;
    // For measurements: records, for every relayed stream message, the time from
    // its arrival in service() to the end of the flush that sent it on
    // (microseconds), on the clock and in the server thread's own CPU time (the
    // part that is the server's work rather than waiting for a busy machine's
    // processor). Same thread as service(), or after it stopped.
    struct RelayDelay {
        std::uint32_t wallUs = 0, cpuUs = 0;
    };
    void traceRelayDelays(bool on);
    std::vector<RelayDelay> takeRelayDelays();
    // "rooms 3, players 12, clients 14, half-open 0, in 120 msg/s, out 600 msg/s, dropped 0"
    // from the difference to the previous stats over `seconds`.
    static std::string statusLine(const ServerStats& now, const ServerStats& before, double seconds);

    // ---- without a network, for tests and the fuzz target ----
    // Starts the core without a socket: clients are attached by hand and their
    // messages delivered directly; what the server sends them is encoded, checked
    // to decode, counted and discarded.
    bool startOffline(const ServerConfig& config);
    std::uint32_t attachOfflineClient();
    void deliverOffline(std::uint32_t client, std::uint8_t channel, std::span<const std::uint8_t> bytes);
    // The client's connection ends (from its side).
    void detachOfflineClient(std::uint32_t client);
    bool offlineClientConnected(std::uint32_t client) const;
    // Moves the server's clock forward (time to live, idle and hello timers) and runs the timers.
    void advanceClock(std::uint32_t ms);
    // Sets the counter from which the room's next player number is taken.
    bool setNextActorNumber(const std::string& room, std::uint32_t next);
    // Checks that clients, rooms, players and views agree; empty when they do, else what is wrong.
    std::string checkConsistency() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Makes sure ENet is initialised once in this process.
bool ensureEnet();

} // namespace Tolvane::Platform::Net
