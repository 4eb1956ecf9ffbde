/*
 * Runs a room server on a background thread and decides whether this process needs one.
 * startEmbeddedIfNeeded first checks that the settings name the local default, then probes the
 * port with a throwaway ENet client, and starts a server only when nothing answers. The server
 * object passes from the calling thread to the serving thread at start and back again at stop.
 */
#include "platform/net/EmbeddedServer.h"

#include "platform/base/Log.h"

#include <enet/enet.h>

#include <chrono>

namespace Tolvane::Platform::Net {

EmbeddedServer::EmbeddedServer() = default;

EmbeddedServer::~EmbeddedServer() { stop(); }

bool EmbeddedServer::start(const ServerConfig& config, std::string* error) {
    if (running()) {
        if (error) *error = "already running";
        return false;
    }
    if (!server_.start(config, error)) return false;
    port_ = server_.port();
    // Cleared before the thread starts, or a restart after stop() would leave its loop at once.
    // The port was read just above, while no other thread uses server_.
    stop_.store(false);
    thread_ = std::thread([this] {
        while (!stop_.load(std::memory_order_relaxed)) server_.service(5);
    });
    Log::info("net: embedded room server serving on port " + std::to_string(port_));
    return true;
}

void EmbeddedServer::stop() {
    if (!thread_.joinable()) return;
    // The loop sees the flag between two service calls, so join waits for the current one to
    // return. Only then may this thread touch server_ again.
    stop_.store(true);
    thread_.join();
    server_.stop();
}

bool isLocalDefaultServer(const ClientSettings& settings, std::uint16_t defaultPort) {
    const std::string& h = settings.host;
    // The prefix test also accepts other 127.x addresses, such as 127.0.1.1.
    bool loopback = h == "127.0.0.1" || h == "localhost" || h == "::1" || h.rfind("127.", 0) == 0;
    return loopback && settings.port == defaultPort;
}

bool serverAnswers(const std::string& host, std::uint16_t port, std::uint32_t timeoutMs) {
    if (!ensureEnet()) return false;
    ENetAddress addr{};
    if (enet_address_set_host(&addr, host.c_str()) != 0) return false;
    addr.port = port;
    ENetHost* probe = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    if (!probe) return false;
    ENetPeer* peer = enet_host_connect(probe, &addr, kChannelCount, connectData());
    bool answered = false;
    if (peer) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        ENetEvent ev;
        // Waits in slices of 10 ms, so 400 ms allows about 40 turns. A timeout of 0 never enters
        // the loop and reports no answer.
        while (!answered && std::chrono::steady_clock::now() < until) {
            int r = enet_host_service(probe, &ev, 10);
            if (r > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) answered = true;
            else if (r > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
            else if (r > 0 && ev.type == ENET_EVENT_TYPE_DISCONNECT) break;
        }
        if (answered) {
            enet_peer_disconnect_now(peer, static_cast<std::uint32_t>(DisconnectCause::DisconnectByClient));
            enet_host_flush(probe);
        } else {
            enet_peer_reset(peer);
        }
    }
    enet_host_destroy(probe);
    return answered;
}

std::unique_ptr<EmbeddedServer> startEmbeddedIfNeeded(const ClientSettings& settings, const EmbeddedOptions& options) {
    if (!isLocalDefaultServer(settings, options.defaultPort)) return nullptr;
    if (serverAnswers(settings.host, settings.port, options.probeTimeoutMs)) {
        Log::info("net: a room server answers on port " + std::to_string(settings.port) + "; using it");
        return nullptr;
    }
    ServerConfig cfg = options.server;
    // Bound to loopback, the server can be reached from this machine only.
    cfg.bindAddress = "127.0.0.1";
    cfg.port = settings.port;
    cfg.appId = settings.appId;
    auto server = std::make_unique<EmbeddedServer>();
    std::string error;
    if (!server->start(cfg, &error)) {
        // Another copy of the game got there first; its server will answer.
        Log::info("net: embedded room server not started: " + error);
        return nullptr;
    }
    return server;
}

} // namespace Tolvane::Platform::Net
