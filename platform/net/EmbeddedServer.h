#pragma once
// The room server inside the game's own process. When the game's configured
// server is the local default and nothing answers there, the game starts this so
// that two copies of the game on one machine can play without any set-up: the
// first copy serves, the second finds it answering and just connects.
//
// The server core runs on its own thread; the game's client still talks to it
// over loopback ENet and still delivers callbacks only from its own service().

#include "platform/net/MultiplayerClient.h"
#include "platform/net/RoomServer.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace Tolvane::Platform::Net {

class EmbeddedServer {
public:
    EmbeddedServer();
    ~EmbeddedServer();
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    // Binds on the calling thread (so a taken port is reported here), then serves
    // on a thread of its own.
    bool start(const ServerConfig& config, std::string* error = nullptr);
    void stop();
    bool running() const { return thread_.joinable(); }
    std::uint16_t port() const { return port_; }
    ServerStats stats() const { return server_.stats(); }

private:
    RoomServer server_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::uint16_t port_ = 0;
};

struct EmbeddedOptions {
    // The port that counts as the local default (the game's built-in server port).
    std::uint16_t defaultPort = kDefaultPort;
    // How long to wait for an answer from a server that may already be there.
    std::uint32_t probeTimeoutMs = 400;
    // Limits and settings of the embedded server (address and port come from the client settings).
    ServerConfig server;
};

// True when the settings name the local default server: a loopback host and the default port.
bool isLocalDefaultServer(const ClientSettings& settings, std::uint16_t defaultPort = kDefaultPort);

// True when an ENet host answers a connection attempt at host:port within the time.
bool serverAnswers(const std::string& host, std::uint16_t port, std::uint32_t timeoutMs);

// Starts the embedded server when the settings name the local default and nothing
// answers there; returns it (keep it alive as long as the game plays), or null when
// none was needed or another process took the port first.
std::unique_ptr<EmbeddedServer> startEmbeddedIfNeeded(const ClientSettings& settings,
                                                       const EmbeddedOptions& options = {});

} // namespace Tolvane::Platform::Net
