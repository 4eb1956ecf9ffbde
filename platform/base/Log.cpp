/*
 * Sends each line of text to standard error, an optional append-mode file, a bounded ring and
 * every registered capture, all while holding one process-wide mutex. Captures add themselves to
 * the shared state when built and leave it when destroyed, and each guards its own lines with a
 * second mutex. Writing takes the global lock first and a capture's lock second, while a capture's
 * readers take only its own, so that order has to be kept.
 */
#include "platform/base/Log.h"

#include <algorithm>
#include <cstdio>
#include <deque>

namespace Tolvane::Platform {

namespace {

struct LogState {
    std::mutex mutex;
    LogLevel consoleLevel = LogLevel::Debug;
    std::FILE* file = nullptr;
    std::deque<LogLine> ring;
    std::size_t total = 0;
    std::vector<LogCapture*> captures;
};

LogState& state() {
    static LogState* s = new LogState(); // never destroyed: logging works during static teardown
    return *s;
}

constexpr std::size_t kRingSize = 1000;

} // namespace

std::string_view logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "?";
}

void Log::write(LogLevel level, std::string_view text) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    static constexpr const char* tags[] = {"[D] ", "[I] ", "[W] ", "[E] "};
    // The level's number picks the tag, so Warning (2) gives "[W] "; a new level needs its own
    // entry at the matching place.
    const char* tag = tags[static_cast<int>(level)];
    if (level >= s.consoleLevel) {
        // A string_view need not end in a null, so the length is passed through %.*s.
        std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
    }
    if (s.file) {
        std::fprintf(s.file, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
        // Flushing per line keeps text from sitting in the stdio buffer if the process dies.
        std::fflush(s.file);
    }
    s.ring.push_back(LogLine{level, std::string(text)});
    if (s.ring.size() > kRingSize) s.ring.pop_front();
    // Counts lines already dropped from the ring as well.
    ++s.total;
    for (LogCapture* c : s.captures) {
        std::lock_guard clock(c->mutex_);
        c->lines_.push_back(LogLine{level, std::string(text)});
    }
}

void Log::consoleLevel(LogLevel level) {
    std::lock_guard lock(state().mutex);
    state().consoleLevel = level;
}

LogLevel Log::consoleLevel() {
    std::lock_guard lock(state().mutex);
    return state().consoleLevel;
}

bool Log::openFile(const std::string& path) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    // closeFile() relies on this: an empty path only closes, and that counts as success.
    if (path.empty()) return true;
    s.file = std::fopen(path.c_str(), "a");
    return s.file != nullptr;
}

void Log::closeFile() { openFile(""); }

std::vector<LogLine> Log::recent(std::size_t count) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // Keeps the start iterator inside the ring: asking for 50 with 3 held returns 3.
    count = std::min(count, s.ring.size());
    return std::vector<LogLine>(s.ring.end() - static_cast<std::ptrdiff_t>(count), s.ring.end());
}

std::size_t Log::totalLines() {
    std::lock_guard lock(state().mutex);
    return state().total;
}

LogCapture::LogCapture() {
    std::lock_guard lock(state().mutex);
    state().captures.push_back(this);
}

LogCapture::~LogCapture() {
    std::lock_guard lock(state().mutex);
    auto& v = state().captures;
    // Once this has run under the global lock, write() can no longer reach the capture.
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

// Takes no lock here, because count() locks the non-recursive mutex itself.
bool LogCapture::contains(std::string_view fragment) const { return count(fragment) > 0; }

bool LogCapture::containsExact(std::string_view line) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == line; });
}

std::size_t LogCapture::count(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) {
        return l.text.find(fragment) != std::string::npos;
    }));
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

} // namespace Tolvane::Platform
