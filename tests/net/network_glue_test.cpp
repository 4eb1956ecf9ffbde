// The game's client is polled by the engine's frame and starts the embedded server.
#include <gtest/gtest.h>

#include "platform/engine/Core.h"
#include "platform/net/Network.h"
#include "platform/net/RoomServer.h"

#include <chrono>
#include <thread>
#include <unistd.h>

namespace Tolvane::Platform::Net {
namespace {

struct Connected : ClientListener {
    bool master = false;
    void onConnectedToMaster() override { master = true; }
};

TEST(NetworkGlue, ConnectStartsEmbeddedServerAndFramesDeliverCallbacks) {
    Engine engine;
    NetworkSystem system;
    engine.addSystem(&system);
    ClientSettings settings;
    settings.host = "127.0.0.1";
    // A port of its own, counted as the local default for this test.
    settings.port = static_cast<std::uint16_t>(47000 + (::getpid() % 1000));
    Connected listener;
    Network::client().addListener(&listener);
    EmbeddedOptions opts;
    opts.defaultPort = settings.port;
    ASSERT_TRUE(Network::connect(settings, opts));
    ASSERT_NE(Network::embeddedServer(), nullptr) << "nothing answered on the local default, so the game serves itself";
    for (int i = 0; i < 300 && !listener.master; ++i) {
        engine.frame(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(listener.master) << "the engine's frames polled the client";
    Network::client().removeListener(&listener);
    Network::shutdown();
    engine.removeSystem(&system);
}

} // namespace
} // namespace Tolvane::Platform::Net
