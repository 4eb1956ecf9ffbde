#pragma once
// The application around the game: where the player's data lives, the application
// pause notification, opening links, network reachability, quality levels and
// random numbers.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Event.h"

namespace Tolvane::Platform {

enum class NetworkReachability { NotReachable = 0, ReachableViaCarrierDataNetwork = 1, ReachableViaLocalAreaNetwork = 2 };

class Application {
public:
    // The player's data folder: --data-dir, else $XDG_DATA_HOME/tolvane-drive, else
    // ~/.local/share/tolvane-drive. Created on first use.
    static const std::string& persistentDataPath();
    static void persistentDataPath(std::string dir);
    static std::string defaultDataPath();

    static bool headless();
    static void headless(bool value);

    // The application pause notification: raised on a change only (desktop: window
    // minimised or focus lost; headless: a scenario command). Every live component's
    // onApplicationPause runs.
    static bool isPaused();
    static void pause(bool paused);

    // Opens a link with the desktop's handler (http, https and market links only;
    // never through a shell). Headless runs record it instead. Every link is logged.
    static void openURL(const std::string& url);
    static const std::vector<std::string>& openedURLs();

    // Reachability: measured from the machine's network interfaces unless overridden.
    static NetworkReachability internetReachability();
    static void internetReachability(NetworkReachability forced);
    static void clearReachabilityOverride();

    static void quit();
    static bool quitRequested();
};

// The quality levels of the build: 0 "Very Low", 1 "Low", 2 "Medium", 3 "High".
// What each level means to the renderer (resolution, shadows, particles, draw
// distance) is read from the level by the front-end.
class QualitySettings {
public:
    static int level();
    static void setQualityLevel(int level);
    static const std::vector<std::string>& names();
    static Event<int>& changed();
};

class Random {
public:
    static void seed(std::uint32_t seed);
    static float value();                   // [0, 1)
    static float range(float min, float max); // [min, max]
    static int range(int min, int max);     // [min, max), max excluded; min when max <= min
    static std::mt19937& generator();
};

} // namespace Tolvane::Platform
