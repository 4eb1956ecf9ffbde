/*
 * Records named events in three places: a text file, the debug log and a bounded list in memory.
 * customEvent does all of this in one call, and eventsFile gives the path it appends to. A file
 * that cannot be opened does not stop the event from being logged, kept and counted.
 */
#include "platform/analytics/Analytics.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>

#include "platform/app/Application.h"
#include "platform/base/Log.h"

namespace Tolvane::Platform {

namespace {

constexpr std::size_t kKept = 1000;

struct State {
    std::deque<std::string> recent;
    // Counts beyond the kept names: after 1001 events the list holds 1000 and this is 1001.
    std::size_t total = 0;
    bool reportedWriteFailure = false;
};

State& st() {
    static State s;
    return s;
}

std::string timestamp() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // The remainder keeps just the milliseconds within the current second.
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
    return buf;
}

} // namespace

std::string Analytics::eventsFile() {
    return (std::filesystem::path(Application::persistentDataPath()) / kEventsFileName).string();
}

void Analytics::customEvent(std::string_view name) {
    auto& s = st();
    std::string event(name);
    // One event per line: a name never carries a line break into the file.
    for (char& c : event)
        if (c == '\n' || c == '\r') c = ' ';
    std::ofstream out(eventsFile(), std::ios::app);
    if (out) {
        out << timestamp() << '\t' << event << '\n';
        // Opening the file again rearms the warning, so each run of failures is logged once, not
        // once per event.
        s.reportedWriteFailure = false;
    } else if (!s.reportedWriteFailure) {
        s.reportedWriteFailure = true;
        Log::warning("Analytics: cannot write the events file " + eventsFile());
    }
    Log::debug("Analytics event: " + event);
    // The name is moved away here, so the file and log lines that use it must come before.
    s.recent.push_back(std::move(event));
    if (s.recent.size() > kKept) s.recent.pop_front();
    ++s.total;
}

std::vector<std::string> Analytics::sentEvents() { return {st().recent.begin(), st().recent.end()}; }

std::size_t Analytics::sentCount() { return st().total; }

} // namespace Tolvane::Platform
