/*
 * Turns the command line into RunOptions and carries a run from start-up to shutdown.
 * parseCommandLine only records and checks options; runGame then sets up the data folder, log,
 * settings and front-end, starts the engine's systems, runs the start-up steps and hands over to
 * play() or to the asset check. Exit code 0 means success, 1 a failed scenario or asset check, and
 * 2 a run that could not start. The order in runGame matters, since later stages use what earlier
 * ones opened.
 */
#include "platform/runner/Runner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/app/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Resources.h"
#include "platform/engine/World.h"
#include "platform/input/Input.h"
#include "platform/net/Network.h"
#include "platform/runner/AssetCheck.h"
#include "platform/runner/Scenario.h"
#include "platform/store/StoredSettings.h"

namespace Tolvane::Platform {

namespace {

// Accepts the text only when all of it is a number: "12x" stops at the x and fails, and so do an
// empty text and a value too large for T. A minus sign is accepted for signed types, so callers
// check the range themselves.
template <class T>
bool number(const std::string& s, T& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The smallest --frame-step that parseCommandLine accepts, in seconds.
constexpr double kMinFrameStep = 1e-4;
// Seven days, 604800 seconds: the upper limit for --seconds.
constexpr double kMaxRunSeconds = 7 * 24 * 3600;

std::string joinList(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// A variable that is set but empty counts as absent. SDL's "offscreen" driver needs no display
// server, so it is enough by itself.
bool displayAvailable() {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    const char* v = std::getenv("SDL_VIDEODRIVER");
    return (d && *d) || (w && *w) || (v && std::string(v) == "offscreen");
}

// Loads every asset and prints one line for each that fails.
int reportAssetCheck() {
    // The loaders' own lines make up the report: they are not printed as they come.
    const LogLevel console = Log::consoleLevel();
    // One above Error is a threshold that even error lines do not reach. The saved level is put
    // back as soon as the check returns.
    Log::consoleLevel(static_cast<LogLevel>(static_cast<int>(LogLevel::Error) + 1));
    AssetCheckReport report = checkAssets();
    Log::consoleLevel(console);
    for (const std::string& e : report.errors) std::fprintf(stderr, "check-assets: %s\n", e.c_str());
    // The temporary string with the error count lives until the end of this call, so its c_str()
    // stays valid while it is printed.
    std::fprintf(stdout, "[check-assets] %d files checked in %s: %s\n", report.checked, Resources::root().c_str(),
                 report.ok() ? "all load" : (std::to_string(report.errors.size()) + " errors").c_str());
    return report.ok() ? 0 : 1;
}

// Opens the first world and runs frames until a bound, the scenario or the player ends the run.
int play(const RunOptions& options, Engine& engine, FrontEnd* front, bool headless) {
    // The scenario is read once the game's layers have added their commands; a
    // malformed one stops the run before the first world opens.
    std::optional<Scenario> scenario;
    if (!options.script.empty()) {
        std::string err;
        scenario = Scenario::load(options.script, err);
        if (!scenario) {
            std::fprintf(stderr, "tolvane-drive: %s\n", err.c_str());
            return 2;
        }
    }
    if (!Worlds::loadBuildList() || Worlds::buildList().empty()) {
        std::fprintf(stderr, "tolvane-drive: the build has no worlds (assets/build.json)\n");
        return 2;
    }
    const std::string first = options.world.empty() ? Worlds::buildList().front() : options.world;
    // Checked before loading so that the message can list the valid names.
    if (Worlds::buildIndexOf(first) < 0) {
        std::fprintf(stderr, "tolvane-drive: unknown world \"%s\"; the worlds of this build are: %s\n",
                     first.c_str(), joinList(Worlds::buildList()).c_str());
        return 2;
    }
    Log::info("Starting with world " + first + (headless ? " (headless)" : ""));
    if (auto load = Worlds::load(first); load->failed()) {
        std::fprintf(stderr, "tolvane-drive: %s\n", load->error().c_str());
        return 2;
    }

    // The loop ends either by break, which leaves the code at 0, or by a failed scenario, which
    // sets it to 1.
    int exitCode = 0;
    // A negative value means no time limit, as it does for options.frames.
    const double simulatedLimit = options.seconds;
    double elapsed = 0;
    // With a window, frames advance by the real time between presentations.
    float windowDt = options.frameStep;
    while (exitCode == 0) {
        // The bounds are tested before a frame runs, so --frames 0 and --seconds 0 run none.
        if (options.frames >= 0 && engine.frameCount() >= options.frames) break;
        // elapsed is a sum of float steps; the small margin keeps a rounding error from costing
        // one frame more. With --seconds 1 and a step of 0.25 the run stops after four frames.
        if (simulatedLimit >= 0 && elapsed >= simulatedLimit - 1e-9) break;
        if (Application::quitRequested()) break;
        float dt = front ? windowDt : options.frameStep;
        if (front) {
            // When pumpEvents() returns false the run ends before another frame; that is no
            // failure unless a scenario is still running.
            if (!front->pumpEvents()) break;
        }
        engine.frame(dt);
        elapsed += dt;
        // The time measured here is used by the next frame; the first one uses frameStep, as
        // nothing has been presented yet. The clamp means a stall of 2 seconds advances the game
        // by 0.25, and a very quick frame still moves it forward. --seconds therefore counts this
        // clamped time, not the clock on the wall.
        if (front) windowDt = std::clamp(front->present(), 1e-4f, 0.25f);
        if (scenario) {
            // Ticked after the frame, so a step sees the state that the frame has just produced.
            auto st = scenario->tick();
            if (st == Scenario::Status::Failed) {
                std::fprintf(stderr, "tolvane-drive: scenario failed: %s\n", scenario->failure().c_str());
                exitCode = 1;
            } else if (st == Scenario::Status::Passed) {
                std::fprintf(stdout, "[scenario] %s: all %zu steps passed\n", scenario->label().c_str(),
                             scenario->stepCount());
                break;
            }
        }
    }
    // Still running here means that a bound, a quit request or the closed window came first. This
    // counts as a failure, so a scenario cut short cannot be taken for a passed one.
    if (exitCode == 0 && scenario && scenario->status() == Scenario::Status::Running) {
        std::fprintf(stderr, "tolvane-drive: scenario %s did not finish within the run's bounds\n",
                     scenario->label().c_str());
        exitCode = 1;
    }
    return exitCode;
}

} // namespace

// The limits and defaults in this text are written out by hand; a change to a range in
// parseCommandLine, such as 0-3 for --quality, has to be repeated here.
std::string usageText() {
    return "usage: tolvane-drive [options]\n"
           "  --headless          run without a window (the default when there is no display)\n"
           "  --frames N          stop after N frames\n"
           "  --seconds S         stop after S seconds of frames\n"
           "  --script FILE       play a scenario (see docs/scenarios.md)\n"
           "  --data-dir DIR      the player's data folder\n"
           "  --assets DIR        the assets folder\n"
           "  --world NAME        open this world first instead of the build's first\n"
           "  --seed N            seed of the random numbers (default 20201)\n"
           "  --offline           report no network connection\n"
           "  --quality N         start with engine quality level N (0-3)\n"
           "  --frame-step S      headless frame step in seconds (default 1/60)\n"
           "  --screenshot FILE   write the last frame as a PNG (windowed front-end)\n"
           "  --check-assets      load every asset of the assets folder, report each one that\n"
           "                      fails (exit code 1) and stop\n"
           "  --log-level L       debug, info, warning or error on the console (default info)\n"
           "  --version           print the version\n"
           "  --help              this text\n";
}

// Reads the arguments from left to right and stops at the first mistake, with error set and no
// options returned. When an option is repeated the last value wins. --help and --version only set
// a flag, so a mistake after them is still reported.
std::optional<RunOptions> parseCommandLine(int argc, const char* const* argv, std::string& error) {
    RunOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves i on, so that the main loop does not read the value as
        // an option. At the end of the line it sets error, and the caller only has to return.
        auto value = [&](const char* what) -> std::optional<std::string> {
            if (i + 1 >= argc) {
                error = a + " needs " + what;
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--offline") {
            o.offline = true;
        } else if (a == "--check-assets") {
            o.checkAssets = true;
            // The check needs no window, so runGame must not try to open a front-end.
            o.headless = true;
        } else if (a == "--frames") {
            auto v = value("a number of frames");
            if (!v) return std::nullopt;
            // A negative count is refused because play() reads it as no limit.
            if (!number(*v, o.frames) || o.frames < 0) {
                error = "--frames needs a number of frames, not \"" + *v + "\"";
                return std::nullopt;
            }
        } else if (a == "--seconds" || a == "--frame-step") {
            auto v = value("a number of seconds");
            if (!v) return std::nullopt;
            double d = 0;
            char* end = nullptr;
            d = std::strtod(v->c_str(), &end);
            // strtod leaves end at the first character it could not use, so "5s" fails on *end. An
            // empty text leaves *end at zero and needs its own test, and isfinite() refuses "inf",
            // "nan" and values that overflow, such as "1e999".
            if (v->empty() || *end || !std::isfinite(d) || d < 0) {
                error = a + " needs a number of seconds, not \"" + *v + "\"";
                return std::nullopt;
            }
            // A frame step below a tenth of a millisecond would take days to reach a
            // second of game time; beyond a second the physics steps pile up.
            if (a == "--frame-step" && (d < kMinFrameStep || d > 1)) {
                error = "--frame-step needs seconds from 0.0001 to 1, not \"" + *v + "\"";
                return std::nullopt;
            }
            if (a == "--seconds" && d > kMaxRunSeconds) {
                // The cast to an integer prints 604800 instead of 604800.000000.
                error = "--seconds needs at most " + std::to_string(static_cast<long long>(kMaxRunSeconds)) +
                        " seconds, not \"" + *v + "\"";
                return std::nullopt;
            }
            if (a == "--seconds")
                o.seconds = d;
            else
                o.frameStep = static_cast<float>(d);
        } else if (a == "--script" || a == "--data-dir" || a == "--assets" || a == "--world" || a == "--screenshot") {
            auto v = value(a == "--world" ? "a world name" : "a path");
            if (!v) return std::nullopt;
            // Later code takes an empty string as "option not given", so an empty value would be
            // ignored without a word.
            if (v->empty()) {
                error = a + " needs a value";
                return std::nullopt;
            }
            if (a == "--script") o.script = *v;
            if (a == "--data-dir") o.dataDir = *v;
            if (a == "--assets") o.assetsDir = *v;
            if (a == "--world") o.world = *v;
            if (a == "--screenshot") o.screenshot = *v;
        } else if (a == "--seed") {
            auto v = value("a number");
            if (!v) return std::nullopt;
            if (!number(*v, o.seed)) {
                error = "--seed needs a number, not \"" + *v + "\"";
                return std::nullopt;
            }
        } else if (a == "--quality") {
            auto v = value("a quality level");
            if (!v) return std::nullopt;
            // A negative level is refused here because runGame takes it as "keep the current
            // level".
            if (!number(*v, o.quality) || o.quality < 0 || o.quality > 3) {
                error = "--quality needs a level from 0 to 3, not \"" + *v + "\"";
                return std::nullopt;
            }
        } else if (a == "--log-level") {
            auto v = value("a level");
            if (!v) return std::nullopt;
            if (*v == "debug") o.consoleLevel = LogLevel::Debug;
            else if (*v == "info") o.consoleLevel = LogLevel::Info;
            else if (*v == "warning") o.consoleLevel = LogLevel::Warning;
            else if (*v == "error") o.consoleLevel = LogLevel::Error;
            else {
                error = "--log-level needs debug, info, warning or error, not \"" + *v + "\"";
                return std::nullopt;
            }
        } else {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    return o;
}

// Returns the first mistake found, or an empty string when the list is in order. Each name is
// compared with those before it, so a duplicate is reported at its second place.
std::string checkStartupSteps(const std::vector<StartupStep>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (!steps[i].run) return "the start-up step \"" + steps[i].name + "\" has no code";
        for (std::size_t j = 0; j < i; ++j)
            if (steps[j].name == steps[i].name) return "the start-up step \"" + steps[i].name + "\" is listed twice";
    }
    return {};
}

// Runs the whole program once and returns its exit code. The steps are checked before a file or
// window is opened, so a wrong list stops the run early.
int runGame(const RunOptions& options, const Startup& startup) {
    Log::consoleLevel(options.consoleLevel);
    if (std::string wrong = checkStartupSteps(startup.steps); !wrong.empty()) {
        std::fprintf(stderr, "tolvane-drive: start-up: %s\n", wrong.c_str());
        return 2;
    }

    // Set first, because the log file and the settings file are both placed in this folder.
    Application::persistentDataPath(options.dataDir.empty() ? Application::defaultDataPath() : options.dataDir);
    const std::string& data = Application::persistentDataPath();
    Log::openFile(data + "/tolvane-drive.log");
    if (!options.assetsDir.empty()) Resources::root(options.assetsDir);
    if (!std::filesystem::is_directory(Resources::root())) {
        std::fprintf(stderr, "tolvane-drive: the assets folder %s does not exist\n", Resources::root().c_str());
        return 2;
    }
    StoredSettings::open(data + "/settings.db");
    // The seed, the reachability and the quality level are set before the engine exists, so its
    // systems and the start-up steps already run with them.
    Random::seed(options.seed);
    if (options.offline) Application::internetReachability(NetworkReachability::NotReachable);
    if (options.quality >= 0) QualitySettings::setQualityLevel(options.quality);

    // Headless unless a front-end is built in and a display answers.
    std::unique_ptr<FrontEnd> front;
    bool headless = options.headless;
    if (!headless) {
        std::string message;
        if (!startup.frontEnd) {
            message = "this build has no windowed front-end";
        } else if (!displayAvailable()) {
            message = "no display found";
        } else {
            // The front-end is created only once a display is found. When open() fails, the object
            // is dropped and message is printed below, so the game goes on without a window
            // instead of ending.
            front = startup.frontEnd();
            if (!front->open(options, message)) front.reset();
        }
        if (!front) {
            std::fprintf(stderr, "tolvane-drive: %s; running headless\n", message.c_str());
            headless = true;
        }
    }
    // Set after the fallback above, so it tells what the run really does and not just what was
    // asked for.
    Application::headless(headless);

    int exitCode = 0;
    {
        // The block makes the engine's destructor run before the shutdown calls below, while
        // front, declared outside, outlives it.
        Engine engine;
        // When a system does not start, the start-up steps, the run and the quit notice are all
        // skipped, but the shutdown below still takes place.
        if (std::string wrong = engine.startSystems(startup.systems); !wrong.empty()) {
            std::fprintf(stderr, "tolvane-drive: start-up: %s\n", wrong.c_str());
            if (front) front->close();
            exitCode = 2;
        } else {
            // Steps run in the order of the list, after the systems have started and before a
            // world or an asset is loaded.
            for (const StartupStep& step : startup.steps) step.run();
            exitCode = options.checkAssets ? reportAssetCheck() : play(options, engine, front.get(), headless);
            // Sent while the engine and the front-end are both still alive; the front-end is
            // closed only afterwards.
            engine.dispatchApplicationQuit();
            if (front) front->close();
        }
    }
    // After the engine: the last objects' scripts let go of the client as they die.
    Net::Network::shutdown();
    StoredSettings::close();
    // The log is closed last, so messages from the shutdown calls before it can still reach the
    // file.
    Log::closeFile();
    return exitCode;
}

} // namespace Tolvane::Platform
