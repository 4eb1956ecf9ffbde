// Server memory per connected idle client: the tolvane-rooms program, started
// afresh (fork and exec) for every repetition, 600 clients in rooms of six with the
// car properties the game publishes, nothing else going on. Measured as the growth
// of the server process's resident memory once it holds still, divided by the
// number of clients.
// Target: at most 5 KB per client.

#include "platform/base/Log.h"
#include "platform/net/MultiplayerClient.h"
#include "platform/net/RoomServer.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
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

// The room server program next to this benchmark (both are built into one folder).
std::string serverProgram() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string path(self, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + "tolvane-rooms";
}

// A fresh server process; its port comes from the line it prints once it listens.
struct ServerProcess {
    pid_t pid = -1;
    std::uint16_t port = 0;
    std::string error;

    explicit ServerProcess(const std::string& program) {
        if (access(program.c_str(), X_OK) != 0) {
            error = "no tolvane-rooms program next to the benchmark (build it first)";
            return;
        }
        int out[2];
        if (pipe(out) != 0) {
            error = "pipe failed";
            return;
        }
        pid = fork();
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            // Every client comes from loopback: lift the per-address limit.
            execl(program.c_str(), program.c_str(), "--port", "0", "--max-clients", "1000", "--max-peers-per-address",
                  "1000", "--status-interval", "0",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char ch = 0;
        pollfd p{out[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && poll(&p, 1, 5000) > 0 && read(out[0], &ch, 1) == 1) line += ch;
        close(out[0]);
        const auto colon = line.rfind(':');
        if (pid < 0 || colon == std::string::npos) {
            error = "the server did not start";
            return;
        }
        port = static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
    }
    ~ServerProcess() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
};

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
        ServerProcess server(serverProgram());
        if (!server.error.empty()) {
            state.SkipWithError(server.error.c_str());
            break;
        }
        const pid_t pid = server.pid;
        const std::uint16_t port = server.port;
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
        // Idle (pings only) until the resident size holds still, then measure: the
        // heap gives back what the set-up burst freed over the first few hundred
        // milliseconds of quiet, and a figure taken while it still falls depends on
        // the moment. Settled: at least a second idle and no more than 16 KB of change
        // over the last half second (at most 6 s). The peak of the idle spell is
        // reported too.
        const auto idleStart = std::chrono::steady_clock::now();
        std::vector<long> samples;
        long idlePeak = 0;
        for (int sweep = 1;; ++sweep) {
            for (auto& c : clients) c->client.service();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (sweep % 20) continue; // about every 100 ms
            samples.push_back(residentKb(pid));
            idlePeak = std::max(idlePeak, samples.back());
            const auto idle = std::chrono::steady_clock::now() - idleStart;
            if (idle > std::chrono::seconds(6)) break;
            if (idle < std::chrono::seconds(1) || samples.size() < 6) continue;
            const auto last = samples.end() - 6;
            if (*std::max_element(last, samples.end()) - *std::min_element(last, samples.end()) <= 16) break;
        }
        const double idleMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - idleStart).count();
        long after = residentKb(pid);
        clients.clear();
        if (!ok) {
            state.SkipWithError("the clients did not all settle in their rooms");
            break;
        }
        double perClient = static_cast<double>(after - before) * 1024.0 / clientsCount;
        state.counters["clients"] = clientsCount;
        state.counters["server_rss_before_kb"] = static_cast<double>(before);
        state.counters["server_rss_after_kb"] = static_cast<double>(after);
        state.counters["server_rss_idle_peak_kb"] = static_cast<double>(idlePeak);
        state.counters["idle_ms_to_settle"] = idleMs;
        state.counters["bytes_per_client"] = perClient;
        state.counters["enet_peer_slot_bytes"] = static_cast<double>(sizeof(ENetPeer));
        // ENet's peer slots are allocated when the server starts: each client's slot counts too.
        state.counters["bytes_per_client_with_slot"] = perClient + static_cast<double>(sizeof(ENetPeer));
        const double withSlot = perClient + static_cast<double>(sizeof(ENetPeer));
        if (withSlot > 5 * 1024) {
            const std::string why = "more than 5 KB per idle client: " + std::to_string(static_cast<long>(perClient)) +
                                    " bytes and a " + std::to_string(sizeof(ENetPeer)) + "-byte peer slot";
            state.SkipWithError(why.c_str());
        }
    }
}
BENCHMARK(BM_ServerMemoryPerIdleClient)->Arg(600)->Iterations(1)->Repetitions(2)->Unit(benchmark::kMillisecond)->UseRealTime();
