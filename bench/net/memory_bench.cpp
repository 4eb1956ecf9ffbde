// Server memory per connected idle client: a room server in a child process, 600
// clients in rooms of six with the car properties the game publishes, nothing
// else going on. Measured as the growth of the server process's resident memory,
// divided by the number of clients. Target: at most 16 KB per client.

#include "platform/base/Log.h"
#include "platform/net/MultiplayerClient.h"
#include "platform/net/RoomServer.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Tolvane::Platform;
using namespace Tolvane::Platform::Net;

namespace {

long residentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The server side: serves until the parent closes the pipe.
[[noreturn]] void serveInChild(int portPipe, int lifePipe) {
    RoomServer server;
    ServerConfig cfg;
    cfg.port = 0;
    cfg.maxClients = 1000;
    cfg.maxPeersPerAddress = 1000; // every client comes from loopback
    if (!server.start(cfg)) _exit(1);
    std::uint16_t port = server.port();
    if (write(portPipe, &port, sizeof port) != sizeof port) _exit(1);
    for (;;) {
        server.service(5);
        pollfd p{lifePipe, POLLIN, 0};
        if (poll(&p, 1, 0) > 0) break; // closed by the parent
    }
    server.stop();
    _exit(0);
}

struct IdleClient : ClientListener {
    MultiplayerClient client;
    std::string room;
    bool joined = false, published = false;
    int updates = 0;
    explicit IdleClient(ClientSettings s) : client(std::move(s)) { client.addListener(this); }
    void onConnectedToMaster() override { client.joinOrCreateRoom(room, RoomOptions{true, true, 6, 4000, 5000}); }
    void onJoinedRoom() override {
        joined = true;
        // What a car publishes at set-up (about 25 keys).
        client.setLocalPlayerProperties({{"Kills", Value(0)}});
        client.setLocalPlayerProperties({{"car_icon_path", Value("Vehicles/Icons/BMW3")}});
        client.setLocalPlayerProperties({{"front_hight", Value(0.1f)}});
        client.setLocalPlayerProperties({{"rear_hight", Value(0.12f)}});
        client.setLocalPlayerProperties({{"car_path", Value("Vehicles/BMW3")}});
        for (const char* part : {"car_color", "car_glass", "car_caliper", "car_disk"})
            client.setLocalPlayerProperties({{std::string(part) + "_r", Value(0.5f)},
                                             {std::string(part) + "_g", Value(0.5f)},
                                             {std::string(part) + "_b", Value(0.5f)},
                                             {std::string(part) + "_a", Value(1.0f)}});
        client.setLocalPlayerProperties({{"car_disk_path", Value("Wheels/Prefabs/Disk_3")},
                                         {"car_tyre_path", Value("Wheels/Prefabs/Tyre_2")},
                                         {"car_tyre_index", Value(2)},
                                         {"car_tyre_size", Value(0.4f)},
                                         {"car_tyre_thickness", Value(0.3f)}});
        client.instantiate("ResponsibleCard", {}, {});
        published = true;
    }
    void onPlayerPropertiesUpdate(const Player& p, const PropertyTable&) override {
        if (p.isLocal) ++updates;
    }
};

} // namespace

static void BM_ServerMemoryPerIdleClient(benchmark::State& state) {
    Log::consoleLevel(LogLevel::Error);
    const int clientsCount = static_cast<int>(state.range(0));
    for (auto _ : state) {
        int portPipe[2], lifePipe[2];
        if (pipe(portPipe) != 0 || pipe(lifePipe) != 0) {
            state.SkipWithError("pipe failed");
            break;
        }
        pid_t pid = fork();
        if (pid == 0) {
            close(portPipe[0]);
            close(lifePipe[1]);
            serveInChild(portPipe[1], lifePipe[0]);
        }
        close(portPipe[1]);
        close(lifePipe[0]);
        std::uint16_t port = 0;
        if (read(portPipe[0], &port, sizeof port) != sizeof port) {
            state.SkipWithError("the server did not start");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        long before = residentKb(pid);

        std::vector<std::unique_ptr<IdleClient>> clients;
        for (int i = 0; i < clientsCount; ++i) {
            ClientSettings s;
            s.port = port;
            s.nickname = "player" + std::to_string(i);
            auto c = std::make_unique<IdleClient>(s);
            c->room = "idle-" + std::to_string(i / 6);
            c->client.connect();
            clients.push_back(std::move(c));
        }
        const int expectedUpdates = 10; // each client sees its own ten updates
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto settled = [&] {
            for (auto& c : clients)
                if (!c->published || c->updates < expectedUpdates) return false;
            return true;
        };
        while (!settled() && std::chrono::steady_clock::now() < until) {
            for (auto& c : clients) c->client.service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        bool ok = settled();
        // Idle for a moment (pings only), then measure.
        auto idleUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        while (std::chrono::steady_clock::now() < idleUntil) {
            for (auto& c : clients) c->client.service();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        long after = residentKb(pid);
        clients.clear();
        close(lifePipe[1]);
        int status = 0;
        waitpid(pid, &status, 0);
        close(portPipe[0]);
        if (!ok) {
            state.SkipWithError("the clients did not all settle in their rooms");
            break;
        }
        double perClient = static_cast<double>(after - before) * 1024.0 / clientsCount;
        state.counters["clients"] = clientsCount;
        state.counters["server_rss_before_kb"] = static_cast<double>(before);
        state.counters["server_rss_after_kb"] = static_cast<double>(after);
        state.counters["bytes_per_client"] = perClient;
        state.counters["enet_peer_slot_bytes"] = static_cast<double>(sizeof(ENetPeer));
        if (perClient + sizeof(ENetPeer) > 16 * 1024) state.SkipWithError("more than 16 KB per idle client");
    }
}
BENCHMARK(BM_ServerMemoryPerIdleClient)->Arg(600)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
