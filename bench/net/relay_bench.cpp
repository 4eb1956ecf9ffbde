// The room server under a full house, side by side with a bare ENet relay in the
// same run: 600 clients in 100 rooms of six, each streaming the game's car record
// (about 55 bytes a message on average; the bare relay's are 64) 10 times a
// second, setting a property and sending a remote call once a second. All traffic
// stays on 127.0.0.1 and each phase stops by itself after a few seconds.
//
// The headline is the capacity ratio: messages handled per second of server CPU,
// the room server's against the bare relay's (the offered load is far below what
// either can carry, so the delivered throughput of the two is the same and says
// nothing). Also reported: records delivered per second by each relay, the
// server thread's share of one core and its capacity (messages per CPU second),
// end-to-end stream latency p50/p99 of both (over all clients, and for four probe
// pairs polled without pause), and each relay's own hop: from handling a stream
// message to the end of the flush that sends it on (p50/p99, on the clock and in
// the thread's CPU time). The end-to-end tails on a shared machine are mostly
// scheduling noise and swing both ways between runs; the hop is the server's part.

#include "bench/net/vehicle_record.h"
#include "platform/base/Log.h"
#include "platform/net/MultiplayerClient.h"
#include "platform/net/RoomServer.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

using namespace Tolvane::Platform;
using namespace Tolvane::Platform::Net;

namespace {

constexpr int kClients = 600;
constexpr int kRoomSize = 6;
constexpr int kThreads = 6;
constexpr int kWarmupMs = 1000;
constexpr int kMeasureMs = 5000;
constexpr int kSetupTimeoutMs = 20000;
constexpr int kGameRate = 10;                // records a second per car
constexpr std::size_t kBareRecordBytes = 64; // about a room stream message with one car record
constexpr int kProbePairs = 4;               // undisturbed pairs, each in a room (group) of its own
constexpr int kProbeRate = 50;               // records a second per probe

using Clock = std::chrono::steady_clock;
const Clock::time_point g_epoch = Clock::now();

std::int32_t nowUs() {
    return static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - g_epoch).count());
}

std::int64_t threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double threadCpuSeconds(std::thread& t) {
    clockid_t id;
    if (pthread_getcpuclockid(t.native_handle(), &id) != 0) return 0;
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The load generator keeps to CPUs of its own (when the machine has enough), so
// that it never takes the server's or the probes' core; other processes on the
// machine still may.
struct Cpus {
    std::vector<int> all;
    Cpus() {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            for (int i = 0; i < CPU_SETSIZE; ++i)
                if (CPU_ISSET(i, &set)) all.push_back(i);
    }
    bool enough() const { return all.size() >= 4; }
    void pin(std::thread& t, int first, int last) const { // CPUs all[first..last)
        if (!enough()) return;
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int i = first; i < last && i < static_cast<int>(all.size()); ++i) CPU_SET(all[static_cast<std::size_t>(i)], &set);
        pthread_setaffinity_np(t.native_handle(), sizeof set, &set);
    }
    // The server and the probes share one half of the CPUs (the scheduler may still
    // move them off a core that another process is using), the load the other half.
    int half() const { return static_cast<int>(all.size()) / 2; }
    void server(std::thread& t) const { pin(t, 0, half()); }
    void probes(std::thread& t) const { pin(t, 0, half()); }
    void load(std::thread& t) const { pin(t, half(), static_cast<int>(all.size())); }
};

struct Measure {
    std::atomic<bool> on{false};
    std::atomic<std::uint64_t> delivered{0};
    std::vector<std::vector<std::int32_t>> latencies = std::vector<std::vector<std::int32_t>>(kThreads);
};

struct Result {
    double deliveredPerSecond = 0, serverCpu = 0, serverCpuSeconds = 0, p50 = 0, p99 = 0;
    double probeP50 = 0, probeP99 = 0; // the undisturbed pairs
    std::size_t probeSamples = 0, hopSamples = 0;
    double hopP50 = 0, hopP99 = 0;     // inside the room server: arrival to send
    double hopCpuP50 = 0, hopCpuP99 = 0; // the same in the server thread's CPU time
    std::uint64_t serverMessages = 0;
    bool ok = false;
    std::string error;
};

void percentiles(Measure& m, Result& r) {
    std::vector<std::int32_t> all;
    for (auto& v : m.latencies) all.insert(all.end(), v.begin(), v.end());
    if (all.empty()) return;
    std::sort(all.begin(), all.end());
    r.p50 = all[all.size() / 2] / 1000.0;
    r.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)] / 1000.0;
}

void hopPercentiles(std::vector<RoomServer::RelayDelay>& delays, Result& r) {
    r.hopSamples = delays.size();
    if (delays.empty()) return;
    auto pick = [&](auto member, std::size_t at) {
        std::nth_element(delays.begin(), delays.begin() + static_cast<std::ptrdiff_t>(at), delays.end(),
                         [&](const auto& x, const auto& y) { return x.*member < y.*member; });
        return delays[at].*member / 1000.0;
    };
    const std::size_t p50 = delays.size() / 2, p99 = std::min(delays.size() - 1, delays.size() * 99 / 100);
    r.hopP50 = pick(&RoomServer::RelayDelay::wallUs, p50);
    r.hopP99 = pick(&RoomServer::RelayDelay::wallUs, p99);
    r.hopCpuP50 = pick(&RoomServer::RelayDelay::cpuUs, p50);
    r.hopCpuP99 = pick(&RoomServer::RelayDelay::cpuUs, p99);
}

// ---------------- the room server with real clients ----------------

struct BenchCar : StreamObserver {
    Measure* m = nullptr;
    int thread = 0;
    BenchNet::CruisingCar car{BenchNet::CarKind::OnlineCar};
    int tick = 0;
    void onSerializeView(NetStream& s, const MessageInfo&) override {
        if (s.isWriting()) {
            s.write(nowUs());
            car.advance(tick++);
            car.write(s);
        } else {
            std::int32_t sent = s.readInt();
            while (s.hasNext()) s.next();
            if (m->on.load(std::memory_order_relaxed)) {
                m->delivered.fetch_add(1, std::memory_order_relaxed);
                m->latencies[static_cast<std::size_t>(thread)].push_back(nowUs() - sent);
            }
        }
    }
};

struct LoadClient : ClientListener, ObjectHandler, RemoteCallTarget {
    MultiplayerClient client;
    std::string room;
    BenchCar car;
    int remoteCars = 0;
    bool joined = false;
    int nextChatter = 0;
    int kills = 0;
    explicit LoadClient(ClientSettings s) : client(std::move(s)) {
        client.addListener(this);
        client.setObjectHandler(this);
    }
    void onConnectedToMaster() override { client.joinOrCreateRoom(room, RoomOptions{true, true, kRoomSize, 4000, 5000}); }
    void onJoinedRoom() override {
        joined = true;
        int id = client.instantiate("ResponsibleCard", {}, {});
        client.addObserved(id, &car);
        client.addRemoteCallTarget(id, this);
    }
    void onInstantiate(const NetworkObject& o) override {
        if (o.local) return;
        ++remoteCars;
        client.addObserved(o.id(), &car);
        client.addRemoteCallTarget(o.id(), this);
    }
    void onDestroy(const NetworkObject&) override {}
    bool onRemoteCall(const std::string&, const ValueList&, const MessageInfo&) override { return true; }
    void chatter(int nowMs) {
        if (!client.inRoom() || nowMs < nextChatter) return;
        nextChatter = nowMs + 1000;
        client.setLocalPlayerProperties({{"Kills", Value(++kills)}});
        int mine = client.localActor() * 1000 + 1;
        client.rpc(mine, "receiveDamageRPC", RpcTarget::Others, {Value(0.5f), Value(client.localActor())});
    }
};

// Pairs of clients, each pair in a room of its own, polled without pause on a
// thread of their own, so that their stream latency is the network and the server,
// not the load generator's sweeps. Several pairs at a high rate give the p99 a few
// thousand samples.
struct Probes {
    std::vector<std::unique_ptr<LoadClient>> clients;
    Measure m;
};

Result runRoomServer(int rate) {
    const Cpus cpus;
    Result res;
    Measure m;
    RoomServer server;
    ServerConfig cfg;
    cfg.port = 0;
    cfg.maxClients = 1000;
    cfg.maxPeersPerAddress = 1000; // every client comes from loopback
    std::string error;
    if (!server.start(cfg, &error)) {
        res.error = error;
        return res;
    }
    std::atomic<bool> stop{false};
    std::atomic<int> traceState{0}; // 1: start tracing, 2: tracing, 3: stop
    std::thread serverThread([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            int t = traceState.load(std::memory_order_relaxed);
            if (t == 1) {
                server.traceRelayDelays(true);
                traceState = 2;
            } else if (t == 3) {
                server.traceRelayDelays(false);
                traceState = 4;
            }
            server.service(1);
        }
    });
    cpus.server(serverThread);
    pthread_setname_np(serverThread.native_handle(), "rooms-server");
    std::vector<std::unique_ptr<LoadClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        ClientSettings s;
        s.port = server.port();
        s.nickname = "p" + std::to_string(i);
        s.serializationRate = rate;
        auto c = std::make_unique<LoadClient>(s);
        c->room = "bench-" + std::to_string(i / kRoomSize);
        c->car.m = &m;
        c->car.thread = i % kThreads;
        clients.push_back(std::move(c));
    }
    Probes probe;
    for (int k = 0; k < 2 * kProbePairs; ++k) {
        ClientSettings s;
        s.port = server.port();
        s.serializationRate = kProbeRate;
        auto c = std::make_unique<LoadClient>(s);
        c->room = "probe-" + std::to_string(k / 2);
        c->car.m = &probe.m;
        c->car.thread = 0;
        probe.clients.push_back(std::move(c));
    }
    std::atomic<bool> stopLoad{false};
    std::vector<std::thread> load;
    load.emplace_back([&] {
        for (auto& c : probe.clients) c->client.connect();
        while (!stopLoad.load(std::memory_order_relaxed))
            for (auto& c : probe.clients) c->client.service();
    });
    cpus.probes(load.back());
    for (int t = 0; t < kThreads; ++t) {
        load.emplace_back([&, t] {
            for (int i = t; i < kClients; i += kThreads) clients[static_cast<std::size_t>(i)]->client.connect();
            while (!stopLoad.load(std::memory_order_relaxed)) {
                for (int i = t; i < kClients; i += kThreads) {
                    LoadClient& c = *clients[static_cast<std::size_t>(i)];
                    c.client.service();
                    c.chatter(c.client.localTime());
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        cpus.load(load.back());
    }
    auto setupUntil = Clock::now() + std::chrono::milliseconds(kSetupTimeoutMs);
    auto ready = [&] {
        for (auto& c : clients)
            if (!c->joined || c->remoteCars < kRoomSize - 1) return false;
        for (auto& c : probe.clients)
            if (c->remoteCars != 1) return false;
        return true;
    };
    while (!ready() && Clock::now() < setupUntil) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!ready()) {
        res.error = "the clients did not all join their rooms in time";
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(kWarmupMs));
        ServerStats s0 = server.stats();
        double cpu0 = threadCpuSeconds(serverThread);
        auto t0 = Clock::now();
        m.on = true;
        probe.m.on = true;
        traceState = 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(kMeasureMs));
        traceState = 3;
        m.on = false;
        probe.m.on = false;
        double secs = std::chrono::duration<double>(Clock::now() - t0).count();
        double cpu1 = threadCpuSeconds(serverThread);
        ServerStats s1 = server.stats();
        res.deliveredPerSecond = static_cast<double>(m.delivered.load()) / secs;
        res.serverCpuSeconds = cpu1 - cpu0;
        res.serverCpu = res.serverCpuSeconds / secs;
        res.serverMessages = (s1.messagesIn - s0.messagesIn) + (s1.messagesOut - s0.messagesOut);
        res.ok = s1.dropped == s0.dropped;
        if (!res.ok) res.error = "the server dropped messages under load";
    }
    stopLoad = true;
    for (auto& t : load) t.join();
    clients.clear();
    probe.clients.clear();
    stop = true;
    serverThread.join();
    {
        auto delays = server.takeRelayDelays();
        hopPercentiles(delays, res);
    }
    server.stop();
    percentiles(m, res);
    Result p;
    percentiles(probe.m, p);
    res.probeP50 = p.p50;
    res.probeP99 = p.p99;
    res.probeSamples = probe.m.latencies[0].size();
    return res;
}

// ---------------- a bare ENet relay ----------------

// Forwards every packet to the other members of the sender's group of six; the
// group comes from the connect data. No parsing, no checks, no state.
Result runBareRelay(int rate) {
    const Cpus cpus;
    Result res;
    Measure m;
    ENetAddress addr{};
    enet_address_set_host_ip(&addr, "127.0.0.1");
    addr.port = 0;
    ENetHost* host = enet_host_create(&addr, kClients + 16, kChannelCount, 0, 0);
    if (!host) {
        res.error = "bare relay cannot listen";
        return res;
    }
    ENetAddress bound{};
    enet_socket_get_address(host->socket, &bound);
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> relayed{0};
    // The same hop as the room server's: from handling a stream packet to the end
    // of the flush that sends it on, on the clock and in the thread's CPU time.
    std::vector<RoomServer::RelayDelay> hops;
    std::thread serverThread([&] {
        std::vector<std::vector<ENetPeer*>> groups(kClients / kRoomSize + kProbePairs);
        std::vector<std::pair<Clock::time_point, std::int64_t>> pending;
        ENetEvent ev;
        while (!stop.load(std::memory_order_relaxed)) {
            int r = enet_host_service(host, &ev, 1);
            while (r > 0) {
                if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                    std::size_t g = ev.data / kRoomSize;
                    ev.peer->data = reinterpret_cast<void*>(g);
                    if (g < groups.size()) groups[g].push_back(ev.peer);
                } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    if (ev.channelID == kChannelStream && m.on.load(std::memory_order_relaxed))
                        pending.emplace_back(Clock::now(), threadCpuNs());
                    auto g = reinterpret_cast<std::size_t>(ev.peer->data);
                    std::uint64_t sent = 0;
                    for (ENetPeer* p : groups[g])
                        if (p != ev.peer && enet_peer_send(p, ev.channelID, ev.packet) == 0) ++sent;
                    if (sent == 0) enet_packet_destroy(ev.packet);
                    relayed.fetch_add(1 + sent, std::memory_order_relaxed);
                }
                r = enet_host_check_events(host, &ev);
            }
            enet_host_flush(host);
            if (!pending.empty()) {
                const auto now = Clock::now();
                const std::int64_t cpu = threadCpuNs();
                for (auto [t, c] : pending)
                    hops.push_back({static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(now - t).count()),
                                    static_cast<std::uint32_t>((cpu - c) / 1000)});
                pending.clear();
            }
        }
    });
    cpus.server(serverThread);

    struct Bare {
        ENetHost* host = nullptr;
        ENetPeer* peer = nullptr;
        bool connected = false;
        int nextStream = 0, nextChatter = 0;
        int peersHeard = 0;
        std::vector<bool> heard = std::vector<bool>(kRoomSize, false);
    };
    std::vector<Bare> clients(kClients);
    std::atomic<int> connected{0};
    std::atomic<bool> stopLoad{false};
    std::vector<std::thread> load;
    Measure probeM;
    std::atomic<bool> probesReady{false};
    load.emplace_back([&] {
        // The undisturbed pairs: a group each after the load's, polled without pause.
        Bare probes[2 * kProbePairs];
        for (int k = 0; k < 2 * kProbePairs; ++k) {
            probes[k].host = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
            probes[k].peer = enet_host_connect(probes[k].host, &bound, kChannelCount,
                                               static_cast<std::uint32_t>(kClients + kRoomSize * (k / 2) + k % 2));
        }
        std::vector<std::uint8_t> record(kBareRecordBytes, 0x5A);
        while (!stopLoad.load(std::memory_order_relaxed)) {
            int now = nowUs() / 1000;
            for (int k = 0; k < 2 * kProbePairs; ++k) {
                Bare& b = probes[k];
                ENetEvent ev;
                while (enet_host_service(b.host, &ev, 0) > 0) {
                    if (ev.type == ENET_EVENT_TYPE_CONNECT) b.connected = true;
                    else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                        if (ev.channelID == kChannelStream && ev.packet->dataLength >= 8) {
                            std::int32_t sent;
                            std::memcpy(&sent, ev.packet->data, 4);
                            b.peersHeard = 1;
                            if (probeM.on.load(std::memory_order_relaxed)) probeM.latencies[0].push_back(nowUs() - sent);
                        }
                        enet_packet_destroy(ev.packet);
                    }
                }
                if (b.connected && now >= b.nextStream) {
                    b.nextStream = now + 1000 / kProbeRate;
                    std::int32_t ts = nowUs();
                    std::memcpy(record.data(), &ts, 4);
                    enet_peer_send(b.peer, kChannelStream, enet_packet_create(record.data(), record.size(), 0));
                }
                enet_host_flush(b.host);
            }
            bool all = true;
            for (const auto& b : probes) all = all && b.peersHeard;
            if (all) probesReady = true;
        }
        for (auto& b : probes) {
            enet_peer_reset(b.peer);
            enet_host_destroy(b.host);
        }
    });
    cpus.probes(load.back());
    for (int t = 0; t < kThreads; ++t) {
        load.emplace_back([&, t] {
            for (int i = t; i < kClients; i += kThreads) {
                Bare& b = clients[static_cast<std::size_t>(i)];
                b.host = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
                b.peer = enet_host_connect(b.host, &bound, kChannelCount, static_cast<std::uint32_t>(i));
            }
            std::vector<std::uint8_t> record(kBareRecordBytes, 0x5A), chatter(40, 0x11);
            while (!stopLoad.load(std::memory_order_relaxed)) {
                int now = nowUs() / 1000;
                for (int i = t; i < kClients; i += kThreads) {
                    Bare& b = clients[static_cast<std::size_t>(i)];
                    ENetEvent ev;
                    while (enet_host_service(b.host, &ev, 0) > 0) {
                        if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                            b.connected = true;
                            connected.fetch_add(1);
                        } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                            if (ev.channelID == kChannelStream && ev.packet->dataLength >= 8) {
                                std::int32_t sent, from;
                                std::memcpy(&sent, ev.packet->data, 4);
                                std::memcpy(&from, ev.packet->data + 4, 4);
                                if (from >= 0 && from < kRoomSize && !b.heard[static_cast<std::size_t>(from)]) {
                                    b.heard[static_cast<std::size_t>(from)] = true;
                                    ++b.peersHeard;
                                }
                                if (m.on.load(std::memory_order_relaxed)) {
                                    m.delivered.fetch_add(1, std::memory_order_relaxed);
                                    m.latencies[static_cast<std::size_t>(t)].push_back(nowUs() - sent);
                                }
                            }
                            enet_packet_destroy(ev.packet);
                        }
                    }
                    if (!b.connected) continue;
                    if (now >= b.nextStream) {
                        b.nextStream = now + 1000 / rate;
                        std::int32_t ts = nowUs(), slot = i % kRoomSize;
                        std::memcpy(record.data(), &ts, 4);
                        std::memcpy(record.data() + 4, &slot, 4);
                        enet_peer_send(b.peer, kChannelStream, enet_packet_create(record.data(), record.size(), 0));
                    }
                    if (now >= b.nextChatter) {
                        b.nextChatter = now + 1000;
                        for (int k = 0; k < 2; ++k)
                            enet_peer_send(b.peer, kChannelReliable,
                                           enet_packet_create(chatter.data(), chatter.size(), ENET_PACKET_FLAG_RELIABLE));
                    }
                    enet_host_flush(b.host);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        cpus.load(load.back());
    }
    auto setupUntil = Clock::now() + std::chrono::milliseconds(kSetupTimeoutMs);
    auto ready = [&] {
        for (auto& b : clients)
            if (b.peersHeard < kRoomSize - 1) return false;
        return probesReady.load();
    };
    while (!ready() && Clock::now() < setupUntil) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!ready()) {
        res.error = "the bare clients did not all hear their group in time";
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(kWarmupMs));
        double cpu0 = threadCpuSeconds(serverThread);
        std::uint64_t r0 = relayed.load();
        auto t0 = Clock::now();
        m.on = true;
        probeM.on = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(kMeasureMs));
        m.on = false;
        probeM.on = false;
        double secs = std::chrono::duration<double>(Clock::now() - t0).count();
        res.serverCpuSeconds = threadCpuSeconds(serverThread) - cpu0;
        res.serverCpu = res.serverCpuSeconds / secs;
        res.serverMessages = relayed.load() - r0;
        res.deliveredPerSecond = static_cast<double>(m.delivered.load()) / secs;
        res.ok = true;
    }
    stopLoad = true;
    for (auto& t : load) t.join();
    for (auto& b : clients) {
        if (b.peer) enet_peer_reset(b.peer);
        if (b.host) enet_host_destroy(b.host);
    }
    stop = true;
    serverThread.join();
    enet_host_destroy(host);
    hopPercentiles(hops, res);
    percentiles(m, res);
    Result p;
    percentiles(probeM, p);
    res.probeP50 = p.p50;
    res.probeP99 = p.p99;
    res.probeSamples = probeM.latencies[0].size();
    return res;
}

} // namespace

static void BM_RelaySixHundredClients(benchmark::State& state) {
    Log::consoleLevel(LogLevel::Error);
    ensureEnet();
    const int rate = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Result bare = runBareRelay(rate);
        Result rooms = runRoomServer(rate);
        if (!bare.ok || !rooms.ok) {
            state.SkipWithError((bare.error + " " + rooms.error).c_str());
            break;
        }
        state.counters["bare_records_per_s"] = bare.deliveredPerSecond;
        state.counters["rooms_records_per_s"] = rooms.deliveredPerSecond;
        state.counters["throughput_ratio"] = rooms.deliveredPerSecond / bare.deliveredPerSecond;
        state.counters["bare_server_cpu"] = bare.serverCpu;
        state.counters["rooms_server_cpu"] = rooms.serverCpu;
        double bareCapacity = bare.serverMessages / std::max(bare.serverCpuSeconds, 1e-9);
        double roomsCapacity = rooms.serverMessages / std::max(rooms.serverCpuSeconds, 1e-9);
        state.counters["bare_msgs_per_cpu_s"] = bareCapacity;
        state.counters["rooms_msgs_per_cpu_s"] = roomsCapacity;
        state.counters["capacity_ratio"] = roomsCapacity / bareCapacity;
        state.counters["bare_p50_ms"] = bare.p50;
        state.counters["bare_p99_ms"] = bare.p99;
        state.counters["rooms_p50_ms"] = rooms.p50;
        state.counters["rooms_p99_ms"] = rooms.p99;
        state.counters["bare_probe_p50_ms"] = bare.probeP50;
        state.counters["bare_probe_p99_ms"] = bare.probeP99;
        state.counters["rooms_probe_p50_ms"] = rooms.probeP50;
        state.counters["rooms_probe_p99_ms"] = rooms.probeP99;
        state.counters["added_p99_ms"] = rooms.probeP99 - bare.probeP99;
        state.counters["probe_samples"] = static_cast<double>(std::min(rooms.probeSamples, bare.probeSamples));
        state.counters["hop_samples"] = static_cast<double>(rooms.hopSamples);
        state.counters["pinned"] = Cpus().enough() ? 1 : 0;
        state.counters["server_hop_p50_ms"] = rooms.hopP50;
        state.counters["server_hop_p99_ms"] = rooms.hopP99;
        state.counters["server_hop_cpu_p50_ms"] = rooms.hopCpuP50;
        state.counters["server_hop_cpu_p99_ms"] = rooms.hopCpuP99;
        state.counters["bare_hop_p50_ms"] = bare.hopP50;
        state.counters["bare_hop_p99_ms"] = bare.hopP99;
        state.counters["bare_hop_cpu_p99_ms"] = bare.hopCpuP99;
        state.counters["added_hop_p99_ms"] = rooms.hopP99 - bare.hopP99;
        // Targets: a capacity at least 0.7 of the bare relay's; the server's added delay at
        // p99 at most 2 ms. The bare and the room phases run one after the other, and on
        // a busy machine the noise between them swamps a difference of a few
        // milliseconds (a server slowed by 2.5 ms a pass showed a smaller difference than
        // the bare relay's own swing), so the target needs the probes' difference and
        // the room server's own hop (arrival to sent, tens of thousands of samples) at
        // most 2 ms each. The bare relay's hop is there to compare.
        state.SetLabel("capacity ratio " + std::to_string(roomsCapacity / bareCapacity) +
                       (rate == kGameRate ? " (the game's rate)" : " (near the server's limit)"));
        state.counters["capacity_target_met"] = roomsCapacity >= 0.7 * bareCapacity ? 1 : 0;
        state.counters["latency_target_met"] = rooms.probeP99 - bare.probeP99 <= 2.0 && rooms.hopP99 <= 2.0 ? 1 : 0;
    }
}
// At the game's rate, and at a rate that keeps the room server's thread near one
// core, where a difference in cost shows in the delivered records too.
BENCHMARK(BM_RelaySixHundredClients)->Arg(kGameRate)->Arg(40)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
