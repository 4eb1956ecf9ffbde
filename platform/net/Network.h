#pragma once
// The game's one multiplayer client, polled once per frame by the engine, and the
// embedded room server it starts when the configured server is the local default
// and nothing answers there.

#include <memory>

#include "platform/engine/Engine.h"
#include "platform/net/EmbeddedServer.h"
#include "platform/net/MultiplayerClient.h"

namespace Tolvane::Platform::Net {

class Network {
public:
    // The process-wide client (created on first use, never destroyed while the engine runs).
    static MultiplayerClient& client();
    // Connects the client; with the local default server and nothing answering,
    // starts the embedded server first. False when the connection cannot start.
    static bool connect(const ClientSettings& settings, const EmbeddedOptions& embedded = {});
    // The embedded server this process runs, if any.
    static EmbeddedServer* embeddedServer();
    // Disconnects and stops the embedded server (shutdown).
    static void shutdown();
};

// Delivers the client's callbacks on the main thread: service() at the start of every frame.
class NetworkSystem final : public EngineSystem {
public:
    FramePhase phase() const override { return FramePhase::Network; }
    void beginFrame() override;
};

} // namespace Tolvane::Platform::Net
