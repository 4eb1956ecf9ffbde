// tolvane-rooms: the room server of Tolvane Drive's online race and arena.
//
//   tolvane-rooms [--port N] [--bind ADDRESS] [--max-clients N] [--status-interval S]
//                 [--app-id ID] [--game-version V] [--idle-timeout MS]
//                 [--max-peers-per-address N] [--verbose]

#include "platform/base/Log.h"
#include "platform/net/RoomServer.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace Tolvane::Platform;
using namespace Tolvane::Platform::Net;

namespace {

// Set by the signal handler and polled by the main loop; atomic because the handler can interrupt
// the loop at any point.
std::atomic<bool> g_stop{false};

// Only sets the flag, since very little may be called from a signal handler. The main loop does
// the actual shutdown once its current service call returns.
void onSignal(int) { g_stop.store(true); }

// Goes to stdout when help was asked for and to stderr after an unknown option. The two trailing
// arguments must stay in the order of %u and %s in the text.
void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: tolvane-rooms [options]\n"
                 "  --port N             UDP port to listen on (default %u; 0 picks a free one)\n"
                 "  --bind ADDRESS       address to bind (default 127.0.0.1; 0.0.0.0 for every interface)\n"
                 "  --max-clients N      connected clients at most (default 1024, up to 4000)\n"
                 "  --status-interval S  seconds between status lines on stderr (default 10; 0: none)\n"
                 "  --app-id ID          application id clients must present (default %s)\n"
                 "  --game-version V     accept only this game version (default: any, kept apart)\n"
                 "  --idle-timeout MS    disconnect clients silent this long (default 10000)\n"
                 "  --max-peers-per-address N\n"
                 "                       connections from one address at most, handshakes included (default 32)\n"
                 "  --verbose            log every join, leave and room change\n",
                 static_cast<unsigned>(kDefaultPort), kDefaultAppId);
}

// Accepts a whole decimal number within min and max, both included, and leaves out untouched on
// failure. "80x" fails because parsing stops at the x, and an empty text fails because no digit
// was consumed. A number too large for long is clamped by strtol and then fails the range check
// for the limits used here.
bool parseInt(const char* text, long min, long max, long& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || end == text || v < min || v > max) return false;
    out = v;
    return true;
}

} // namespace

// The exit status tells scripts what happened: 0 after help or a normal shutdown, 1 when the
// server could not start, 2 for a bad command line.
int main(int argc, char** argv) {
    ServerConfig cfg;
    double statusInterval = 10;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the argument after the option and advances i past it, so the loop does not read
        // the value as an option. Call it once per option: a second call would consume another
        // argument. It ends the program when nothing follows.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tolvane-rooms: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        long n = 0;
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else if (arg == "--port") {
            // The range makes the cast to 16 bits lossless, and 0 is let through to ask for a free
            // port.
            if (!parseInt(value(), 0, 65535, n)) { std::fprintf(stderr, "tolvane-rooms: bad port\n"); return 2; }
            cfg.port = static_cast<std::uint16_t>(n);
        } else if (arg == "--bind") {
            cfg.bindAddress = value();
        } else if (arg == "--max-clients") {
            if (!parseInt(value(), 1, 4000, n)) { std::fprintf(stderr, "tolvane-rooms: max clients must be 1 to 4000\n"); return 2; }
            cfg.maxClients = static_cast<int>(n);
        } else if (arg == "--status-interval") {
            // 0 is valid and switches the periodic status line off in the main loop.
            if (!parseInt(value(), 0, 86400, n)) { std::fprintf(stderr, "tolvane-rooms: bad status interval\n"); return 2; }
            statusInterval = static_cast<double>(n);
        } else if (arg == "--app-id") {
            cfg.appId = value();
        } else if (arg == "--game-version") {
            cfg.gameVersion = value();
        } else if (arg == "--idle-timeout") {
            if (!parseInt(value(), 100, 600000, n)) { std::fprintf(stderr, "tolvane-rooms: bad idle timeout\n"); return 2; }
            cfg.clientIdleTimeoutMs = static_cast<std::uint32_t>(n);
        } else if (arg == "--max-peers-per-address") {
            if (!parseInt(value(), 1, 4000, n)) { std::fprintf(stderr, "tolvane-rooms: max peers per address must be 1 to 4000\n"); return 2; }
            cfg.maxPeersPerAddress = static_cast<int>(n);
        } else if (arg == "--verbose") {
            verbose = true;
        } else {
            std::fprintf(stderr, "tolvane-rooms: unknown option %s\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }
    // Set after the whole command line is parsed, so --verbose works in any position, and before
    // the server starts, so its start-up messages already follow the level.
    Log::consoleLevel(verbose ? LogLevel::Debug : LogLevel::Info);

    // The handlers are installed before start, so a signal arriving during start-up is remembered
    // and the loop ends at its first test. The flags stay zero, without SA_RESTART, so an
    // interrupted blocking call may return early instead of being resumed.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Writing to a pipe whose reader has gone then fails with an error instead of killing the
    // server, for example when a script stops reading its output.
    std::signal(SIGPIPE, SIG_IGN);

    RoomServer server;
    std::string error;
    if (!server.start(cfg, &error)) {
        std::fprintf(stderr, "tolvane-rooms: %s\n", error.c_str());
        return 1;
    }
    // The chosen port on a line of its own, for scripts that start the server with --port 0.
    std::printf("tolvane-rooms listening on %s:%u\n", cfg.bindAddress.c_str(), static_cast<unsigned>(server.port()));
    // Stdout is normally fully buffered when it is a pipe or a file, so without the flush a
    // waiting script would not see the port while the server runs.
    std::fflush(stdout);

    using Clock = std::chrono::steady_clock;
    // A steady clock keeps the status interval right when the system time is changed.
    auto lastStatus = Clock::now();
    ServerStats before = server.stats();
    while (!g_stop.load()) {
        // Signals and the status timer are looked at only between these calls, so the argument
        // also bears on how quickly both are noticed.
        server.service(10);
        if (statusInterval > 0) {
            auto now = Clock::now();
            // The measured time goes to statusLine, not the configured interval: with an interval
            // of 10 the line may cover 10.004 seconds.
            double seconds = std::chrono::duration<double>(now - lastStatus).count();
            if (seconds >= statusInterval) {
                ServerStats st = server.stats();
                std::fprintf(stderr, "%s\n", RoomServer::statusLine(st, before, seconds).c_str());
                // The snapshot and the time move forward together, so the next line covers exactly
                // the span since this one.
                before = st;
                lastStatus = now;
            }
        }
    }
    std::fprintf(stderr, "tolvane-rooms: shutting down\n");
    server.stop();
    return 0;
}
