#pragma once
// The debug log: levels, standard error, an optional log file, a ring of recent
// lines for scenarios, and capture for tests.

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Tolvane::Platform {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

std::string_view logLevelName(LogLevel level);

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void debug(std::string_view text) { write(LogLevel::Debug, text); }
    static void info(std::string_view text) { write(LogLevel::Info, text); }
    static void warning(std::string_view text) { write(LogLevel::Warning, text); }
    static void error(std::string_view text) { write(LogLevel::Error, text); }
    static void write(LogLevel level, std::string_view text);

    // Lines below this level are not written to standard error (they still reach
    // the file, the ring and captures). Default: Debug.
    static void consoleLevel(LogLevel level);
    static LogLevel consoleLevel();

    // Appends every line to this file from now on; empty closes it.
    static bool openFile(const std::string& path);
    static void closeFile();

    // The most recent lines (at most 1000 are kept), oldest first.
    static std::vector<LogLine> recent(std::size_t count);
    static std::size_t totalLines();
};

// Collects every line written while it lives (thread-safe). Tests read lines().
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    bool contains(std::string_view fragment) const;
    bool containsExact(std::string_view line) const;
    std::size_t count(std::string_view fragment) const;
    void clear();

private:
    friend class Log;
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

} // namespace Tolvane::Platform
