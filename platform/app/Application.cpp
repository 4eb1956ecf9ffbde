/*
 * Holds the process-wide application state: data folder, pause and quit flags, opened links,
 * network reachability, quality level and random generator. The static methods of Application,
 * QualitySettings and Random all work on one record created at first use. Pause and quality
 * changes are stored first and then passed on, to the engine or to the subscribers of the quality
 * event. Quitting only raises a flag that the caller has to poll.
 */
#include "platform/app/Application.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ifaddrs.h>
#include <net/if.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "platform/base/Log.h"
#include "platform/engine/Engine.h"

extern char** environ;

namespace Tolvane::Platform {

namespace {

struct AppState {
    // Empty means not chosen yet; the first read then sets the default folder.
    std::string dataPath;
    // Starts true, so no link program is launched until headless is switched off.
    bool headless = true;
    bool paused = false;
    bool quit = false;
    std::vector<std::string> opened;
    std::optional<NetworkReachability> forcedReachability;
    int quality = 2;
    Event<int> qualityChanged;
    // The fixed seed repeats the same sequence in each run unless Random::seed is called.
    std::mt19937 rng{20201u};
};

AppState& st() {
    static AppState s;
    return s;
}

bool safeUrl(const std::string& url) {
    if (url.empty() || url.size() > 2048) return false;
    // As unsigned char, bytes of 0x80 and above pass; as a signed char they would be negative and
    // count as control characters.
    for (unsigned char c : url)
        if (c < 0x21 || c == 0x7f) return false; // no spaces or control characters
    return url.starts_with("http://") || url.starts_with("https://") || url.starts_with("market://");
}

} // namespace

std::string Application::defaultDataPath() {
    namespace fs = std::filesystem;
    // A relative XDG_DATA_HOME is ignored and HOME is tried next. With XDG_DATA_HOME set to /data
    // the result is /data/tolvane-drive.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x && fs::path(x).is_absolute())
        return (fs::path(x) / "tolvane-drive").string();
    if (const char* h = std::getenv("HOME"); h && *h) return (fs::path(h) / ".local/share/tolvane-drive").string();
    return (fs::temp_directory_path() / "tolvane-drive").string();
}

const std::string& Application::persistentDataPath() {
    auto& s = st();
    if (s.dataPath.empty()) persistentDataPath(defaultDataPath());
    return s.dataPath;
}

void Application::persistentDataPath(std::string dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // A failure is only logged; the path is kept all the same, so later writes there can fail.
    if (ec) Log::error("Cannot create the data folder " + dir + ": " + ec.message());
    st().dataPath = std::move(dir);
}

bool Application::headless() { return st().headless; }
void Application::headless(bool v) { st().headless = v; }

bool Application::isPaused() { return st().paused; }

void Application::pause(bool paused) {
    if (st().paused == paused) return;
    // Stored before the dispatch, so callbacks that read isPaused see the new value.
    st().paused = paused;
    Log::info(paused ? "Application paused" : "Application resumed");
    if (Engine::exists()) Engine::instance().dispatchApplicationPause(paused);
}

void Application::openURL(const std::string& url) {
    if (!safeUrl(url)) {
        Log::warning("Refused to open link \"" + url.substr(0, 200) + "\"");
        return;
    }
    // Recorded before the headless check, so openedURLs also lists accepted links that were never
    // launched.
    st().opened.push_back(url);
    Log::info("Open link: " + url);
    if (headless() || url.starts_with("market://")) return; // nothing on this desktop handles store links
    // xdg-open with the link as its only argument; no shell is involved.
    pid_t pid = 0;
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    // posix_spawnp returns an error number instead of setting errno; the child inherits this
    // process's environment.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        Log::warning("No program to open links (xdg-open) on this machine");
        return;
    }
    // Reap it in the background so it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}

const std::vector<std::string>& Application::openedURLs() { return st().opened; }

NetworkReachability Application::internetReachability() {
    if (st().forcedReachability) return *st().forcedReachability;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    bool up = false;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // Some interfaces carry no address, so the null test must come before the family is read.
        if (!a->ifa_addr || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
        if (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6) up = true;
    }
    freeifaddrs(list);
    // Tells only that a non-loopback interface is up with an IPv4 or IPv6 address, not that a
    // server answers.
    return up ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

void Application::internetReachability(NetworkReachability forced) { st().forcedReachability = forced; }
void Application::clearReachabilityOverride() { st().forcedReachability.reset(); }

void Application::quit() {
    if (!st().quit) Log::info("Quit requested");
    st().quit = true;
}
bool Application::quitRequested() { return st().quit; }

int QualitySettings::level() { return st().quality; }

void QualitySettings::setQualityLevel(int level) {
    // The size is cast to int so the bounds stay signed. With four names, 7 becomes 3 and -1
    // becomes 0.
    int clamped = std::clamp(level, 0, static_cast<int>(names().size()) - 1);
    if (clamped != level) Log::warning("Quality level " + std::to_string(level) + " out of range; using " + std::to_string(clamped));
    if (st().quality == clamped) return;
    st().quality = clamped;
    st().qualityChanged.invoke(clamped);
}

const std::vector<std::string>& QualitySettings::names() {
    // The position in this list is the level, so its length also sets the highest level accepted.
    static const std::vector<std::string> n{"Very Low", "Low", "Medium", "High"};
    return n;
}

Event<int>& QualitySettings::changed() { return st().qualityChanged; }

void Random::seed(std::uint32_t s) { st().rng.seed(s); }
std::mt19937& Random::generator() { return st().rng; }
float Random::value() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(st().rng); }
float Random::range(float min, float max) {
    // Reversed bounds are swapped here, while the integer version returns min for them. Between 2
    // and 6, a drawn 0.25 gives 3.
    if (max < min) std::swap(min, max);
    return min + (max - min) * value();
}
int Random::range(int min, int max) {
    // max itself is excluded: range(0, 3) gives 0, 1 or 2. An empty range returns min without
    // advancing the generator.
    if (max <= min) return min;
    return std::uniform_int_distribution<int>(min, max - 1)(st().rng);
}

} // namespace Tolvane::Platform
