// The server inside the game's process, and the tolvane-rooms program itself.

#include "net/net_fixture.h"
#include "platform/net/EmbeddedServer.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Tolvane::Testing::Net;

namespace {

// A loopback port that nothing listens on right now.
std::uint16_t freePort() {
    ensureEnet();
    ENetAddress addr{};
    enet_address_set_host_ip(&addr, "127.0.0.1");
    // Port 0 lets the system pick a free port. The choice has to be read back from the socket
    // before the host is destroyed, since closing it is what frees the port for the caller.
    addr.port = 0;
    ENetHost* h = enet_host_create(&addr, 1, 1, 0, 0);
    ENetAddress bound{};
    enet_socket_get_address(h->socket, &bound);
    enet_host_destroy(h);
    return bound.port;
}

// Services the clients only, so the server must be running by itself, on another thread or in
// another process. done() is tested before the deadline, which means a condition already met
// returns true without any service call. The clients must outlive the call.
bool pumpClients(std::vector<TestClient*> cs, const std::function<bool()>& done, int timeoutMs = 5000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        for (auto* c : cs) c->client.service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

TEST(NetEmbedded, StartsOnlyWhenTheLocalDefaultServerIsSilent) {
    Log::consoleLevel(LogLevel::Warning);
    EmbeddedOptions opts;
    opts.defaultPort = freePort();
    // This bounds how long a start may wait for an answer from a silent port before it decides to
    // serve by itself.
    opts.probeTimeoutMs = 200;
    ClientSettings settings;
    settings.host = "127.0.0.1";
    settings.port = opts.defaultPort;

    // Another server configured: never started.
    ClientSettings remote = settings;
    // This host is from a range reserved for documentation. Here the host differs and below only
    // the port does: either mismatch alone must be enough to prevent a start.
    remote.host = "192.0.2.10";
    EXPECT_EQ(startEmbeddedIfNeeded(remote, opts), nullptr);
    ClientSettings otherPort = settings;
    otherPort.port = static_cast<std::uint16_t>(opts.defaultPort + 1);
    EXPECT_EQ(startEmbeddedIfNeeded(otherPort, opts), nullptr);

    // The first copy of the game finds nothing and serves...
    auto first = startEmbeddedIfNeeded(settings, opts);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->running());
    EXPECT_EQ(first->port(), opts.defaultPort);
    // ...the second finds it answering and starts none.
    EXPECT_EQ(startEmbeddedIfNeeded(settings, opts), nullptr);

    // Two clients play through it; callbacks still come only from service().
    TestClient a(settings), b(settings);
    a.client.connect();
    b.client.connect();
    EXPECT_EQ(a.rec.connected, 0);
    ASSERT_TRUE(pumpClients({&a, &b}, [&] { return a.rec.connected && b.rec.connected; }));
    a.client.joinLobby("Online");
    b.client.joinLobby("Online");
    ASSERT_TRUE(pumpClients({&a, &b}, [&] { return a.rec.joinedLobby && b.rec.joinedLobby; }));
    a.client.createRoom("", RoomOptions{true, true, 2, 4000, 5000});
    // b's random join needs an existing room to find, so a must be inside its room before b asks.
    ASSERT_TRUE(pumpClients({&a, &b}, [&] { return a.rec.joinedRoom == 1; }));
    b.client.joinRandomRoom();
    ASSERT_TRUE(pumpClients({&a, &b}, [&] { return b.rec.joinedRoom == 1 && a.rec.entered.size() == 1; }));
    EXPECT_EQ(first->stats().playersInRooms, 2u);

    first->stop();
    EXPECT_FALSE(first->running());
    // The clients are still serviced after the stop, because they learn of the shutdown only by
    // reading the notice left for them.
    ASSERT_TRUE(pumpClients({&a, &b}, [&] { return a.rec.disconnected && b.rec.disconnected; }));
    EXPECT_EQ(a.rec.cause, DisconnectCause::ServerShutdown);
}

#ifdef TOLVANE_BIN_DIR
// Runs the real program as a child process: its address is read from stdout, its status lines from
// stderr, and its exit code after SIGTERM. The test must keep draining both pipes, since a full
// pipe would block the child.
TEST(NetServerProgram, ServesReportsStatusAndShutsDownCleanlyOnSignal) {
    Log::consoleLevel(LogLevel::Warning);
    std::string exe = std::string(TOLVANE_BIN_DIR) + "/tolvane-rooms";
    ASSERT_EQ(access(exe.c_str(), X_OK), 0) << exe << " is not built";
    int out[2], err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        execl(exe.c_str(), exe.c_str(), "--port", "0", "--status-interval", "1", "--max-clients", "8",
              static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the exit handlers and buffered output the child
        // inherited from the test process; 127 is the shell's usual code for a command that could
        // not be run.
        _exit(127);
    }
    // The parent gives up its copies of the write ends; while it held them, the pipes would never
    // report end of file after the child exits.
    close(out[1]);
    close(err[1]);
    // Non-blocking reads let drain() return at once when a pipe is empty. A blocking read would
    // stop the loop that also has to service the client.
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    fcntl(err[0], F_SETFL, O_NONBLOCK);
    std::string stdoutText, stderrText;
    auto drain = [&] {
        char buf[512];
        ssize_t n;
        while ((n = read(out[0], buf, sizeof buf)) > 0) stdoutText.append(buf, static_cast<std::size_t>(n));
        while ((n = read(err[0], buf, sizeof buf)) > 0) stderrText.append(buf, static_cast<std::size_t>(n));
    };
    // The condition is tested once more after the deadline, so done() must give the same answer
    // when called again after success.
    auto waitFor = [&](const std::function<bool()>& done, int ms) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done() && std::chrono::steady_clock::now() < until) {
            drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    };
    // Waiting for the newline ensures that the port number is complete before it is parsed.
    ASSERT_TRUE(waitFor([&] { return stdoutText.find('\n') != std::string::npos; }, 5000)) << stderrText;
    unsigned port = 0;
    auto colon = stdoutText.rfind(':');
    ASSERT_NE(colon, std::string::npos) << stdoutText;
    // stoul stops at the first character that is not a digit, so text ending in ":40123" and a
    // newline gives 40123. Port 0 was requested, so a printed 0 would mean the real port was not
    // reported.
    port = static_cast<unsigned>(std::stoul(stdoutText.substr(colon + 1)));
    ASSERT_GT(port, 0u);

    ClientSettings s;
    s.port = static_cast<std::uint16_t>(port);
    TestClient a(s);
    a.client.connect();
    ASSERT_TRUE(pumpClients({&a}, [&] { return a.rec.connected == 1; }));
    a.client.joinLobby("Arena");
    ASSERT_TRUE(pumpClients({&a}, [&] { return a.rec.joinedLobby == 1; }));
    a.client.createRoom("", RoomOptions{});
    ASSERT_TRUE(pumpClients({&a}, [&] { return a.rec.joinedRoom == 1; }));
    ASSERT_TRUE(pumpClients({&a}, [&] {
        // pumpClients does not read the pipes, so the condition does it itself; otherwise the
        // status line would never reach stderrText.
        drain();
        return stderrText.find("rooms 1, players 1") != std::string::npos;
    }, 4000)) << stderrText;

    kill(pid, SIGTERM);
    ASSERT_TRUE(pumpClients({&a}, [&] { return a.rec.disconnected == 1; }));
    EXPECT_EQ(a.rec.cause, DisconnectCause::ServerShutdown);
    int status = 0;
    bool reaped = false;
    // waitpid reports the child only once and fails on later calls, while waitFor may call this
    // again after success. The sticky flag keeps the first result and skips the second call.
    ASSERT_TRUE(waitFor([&] { return reaped = reaped || waitpid(pid, &status, WNOHANG) == pid; }, 5000));
    // A child killed by the signal itself would fail here; the program has to handle SIGTERM and
    // exit by its own path.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(out[0]);
    close(err[0]);
}
#endif
