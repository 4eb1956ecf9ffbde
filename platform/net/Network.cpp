/*
 * Keeps one client and an optional embedded server in a function-local static that Network and
 * NetworkSystem share. connect() sorts out the embedded server before the client connects,
 * beginFrame() services the client only if one has been created, and shutdown() disconnects it
 * before stopping the server.
 */
#include "platform/net/Network.h"

#include "platform/base/Log.h"

namespace Tolvane::Platform::Net {

namespace {
struct NetworkState {
    std::unique_ptr<MultiplayerClient> client;
    std::unique_ptr<EmbeddedServer> embedded;
};
NetworkState& st() {
    static NetworkState s;
    return s;
}
} // namespace

MultiplayerClient& Network::client() {
    if (!st().client) st().client = std::make_unique<MultiplayerClient>();
    return *st().client;
}

bool Network::connect(const ClientSettings& settings, const EmbeddedOptions& embedded) {
    // A running embedded server is kept across repeated connects; a stopped one is replaced.
    if (!st().embedded || !st().embedded->running()) {
        st().embedded = startEmbeddedIfNeeded(settings, embedded);
        if (st().embedded) Log::info("Started the embedded room server on port " + std::to_string(st().embedded->port()));
    }
    return client().connect(settings);
}

EmbeddedServer* Network::embeddedServer() { return st().embedded.get(); }

void Network::shutdown() {
    if (st().client) st().client->disconnect();
    if (st().embedded) st().embedded->stop();
    st().client.reset();
    st().embedded.reset();
}

void NetworkSystem::beginFrame() {
    if (auto& c = st().client) c->service();
}

} // namespace Tolvane::Platform::Net
