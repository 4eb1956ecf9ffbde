#pragma once
// Starting and running the game: the command line, the set-up of the engine and its
// services, and the frame loop (headless at a fixed frame step, or a front-end's).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Log.h"

namespace Tolvane::Platform {

class EngineSystem;

struct RunOptions {
    bool headless = false;
    long long frames = -1;    // stop after this many frames (-1: no bound)
    double seconds = -1;      // stop after this much game time... of frame time (-1: no bound)
    std::string script;       // a scenario to play
    std::string dataDir;      // the player's data folder (default: see Application)
    std::string assetsDir;    // the assets folder (default: the build's)
    std::string world;        // the first world (default: the first of the build list)
    std::uint32_t seed = 20201;
    bool offline = false;     // report no network
    int quality = -1;         // an engine quality level to start with
    LogLevel consoleLevel = LogLevel::Info;
    float frameStep = 1.0f / 60.0f; // headless frame step
    bool help = false;
    bool version = false;
    std::string screenshot;   // front-end: write a picture of the last frame
    bool checkAssets = false; // load every asset, report what fails, and stop
};

// Parses the command line; an unknown option or a bad value is an error.
std::optional<RunOptions> parseCommandLine(int argc, const char* const* argv, std::string& error);
std::string usageText();

// What a windowed front-end gives the runner (the desktop window, renderer and
// audio). Without one the game runs headless.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    // Opens the window; false (with a message) when there is no display.
    virtual bool open(const RunOptions& options, std::string& message) = 0;
    // Feeds input; false when the window was closed.
    virtual bool pumpEvents() = 0;
    // Draws the frame and waits for presentation; returns the real seconds since the last frame.
    virtual float present() = 0;
    virtual void close() = 0;
};
using FrontEndFactory = std::function<std::unique_ptr<FrontEnd>()>;

// One start-up step: code that runs once the engine exists, before the first world
// opens (registering scenario commands and values, process-wide services ...).
struct StartupStep {
    std::string name; // "folder: what it does", for the error lines
    std::function<void()> run;
};

// Everything the game starts with, written out in one list by the executable
// (app/Startup.cpp): the engine's systems, the steps of the platform and then of
// the game's layers, run in the order given, and the windowed front-end, if any.
struct Startup {
    std::vector<EngineSystem*> systems; // one per frame phase; the frame calls them by phase
    std::vector<StartupStep> steps;
    FrontEndFactory frontEnd;           // none: always headless
};

// What is wrong with a start-up list's steps (a step listed twice, a step without
// code), or empty. The systems are checked by Engine::startSystems.
std::string checkStartupSteps(const std::vector<StartupStep>& steps);

// Runs the game; the process exit code (0 ok, 1 a scenario failed or did not
// finish, or an asset failed its check, 2 bad usage or set-up, a wrong start-up
// list included).
int runGame(const RunOptions& options, const Startup& startup);

} // namespace Tolvane::Platform
