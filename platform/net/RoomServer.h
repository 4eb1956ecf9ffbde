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
#include <string>

namespace Tolvane::Platform::Net {

// What one client may send. A message over a limit is dropped with a log line and
// counts as a violation; a client with too many violations in a window is
// disconnected (cause ProtocolViolation).
struct ServerLimits {
    std::size_t maxMessageBytes = 4096;
    std::size_t maxNameLength = 64;        // lobby, room, nickname, user id, prefab
    std::size_t maxKeyLength = 32;         // property key, remote call name
    std::size_t maxStringLength = 256;     // string values
    std::size_t maxPropertiesPerPlayer = 64;
    std::size_t maxValuesPerMessage = 32;  // remote call arguments, instantiation data
    std::size_t maxObjectsPerPlayer = 64;
    std::size_t maxRoomObjects = 256;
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
    // its arrival in service() to the flush that sent it on (microseconds). Same
    // thread as service(), or after it stopped.
    void traceRelayDelays(bool on);
    std::vector<std::uint32_t> takeRelayDelays();
    // "rooms 3, players 12, clients 14, in 120 msg/s, out 600 msg/s" from the difference
    // to the previous stats over `seconds`.
    static std::string statusLine(const ServerStats& now, const ServerStats& before, double seconds);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Makes sure ENet is initialised once in this process.
bool ensureEnet();

} // namespace Tolvane::Platform::Net
