// A game killed at any moment loses no write that had returned: a child process
// writes keys in a loop and reports each returned write over a pipe, the test kills
// it with SIGKILL mid-stream, reopens the store and looks for every reported write.

#include "platform/store/StoredSettings.h"

#include "platform/base/Log.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using Tolvane::Platform::LogLevel;
using Tolvane::Platform::StoredSettings;
using Tolvane::Testing::TempDir;

namespace {

// Write number `i` of round `round`: a new key with a value of a type that cycles.
std::string keyFor(int round, std::uint32_t i) { return "r" + std::to_string(round) + ".k" + std::to_string(i); }
float floatFor(std::uint32_t i) { return static_cast<float>(i) * 0.25f + 0.125f; }
std::string stringFor(std::uint32_t i) { return "car '" + std::to_string(i) + "' \"paint\""; }

void writeNumber(int round, std::uint32_t i) {
    const std::string key = keyFor(round, i);
    switch (i % 3) {
    case 0: StoredSettings::setInt(key, static_cast<int>(i)); break;
    case 1: StoredSettings::setFloat(key, floatFor(i)); break;
    default: StoredSettings::setString(key, stringFor(i)); break;
    }
    // One key is overwritten on every step, with a type that changes too.
    if (i % 2 == 0) {
        StoredSettings::setInt("progress", static_cast<int>(i));
    } else {
        StoredSettings::setString("progress", std::to_string(i));
    }
}

bool holdsNumber(int round, std::uint32_t i) {
    const std::string key = keyFor(round, i);
    switch (i % 3) {
    case 0: return StoredSettings::getInt(key, -1) == static_cast<int>(i);
    case 1: return StoredSettings::getFloat(key, -1.0f) == floatFor(i);
    default: return StoredSettings::getString(key) == stringFor(i);
    }
}

long long progress() {
    if (auto d = StoredSettings::describe("progress")) {
        if (d->starts_with("int ")) return std::stoll(d->substr(4));
        if (d->starts_with("string ")) return std::stoll(d->substr(7));
    }
    return -1;
}

// Makes sure a failed check never leaves the writer running.
struct ChildGuard {
    pid_t pid;
    ~ChildGuard() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

[[noreturn]] void writerChild(const std::string& path, int round, int reportFd) {
    Tolvane::Platform::Log::consoleLevel(LogLevel::Error);
    if (!StoredSettings::open(path)) std::_Exit(3);
    for (std::uint32_t i = 0; i < 2000000; ++i) {
        writeNumber(round, i);
        // Reported only once both writes have returned.
        if (::write(reportFd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) std::_Exit(4);
    }
    std::_Exit(5); // ran out of writes without being killed
}

TEST(StoreKill, NoReturnedWriteIsLostWhenTheProcessIsKilled) {
    TempDir dir;
    const std::string path = dir.file("settings.db");
    std::mt19937 rng(20240611);
    std::vector<std::int64_t> reported; // the last reported write of each round

    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            writerChild(path, round, fds[1]);
        }
        ::close(fds[1]);
        ChildGuard guard{child};

        // Kill at a different point each round, while the child is writing flat out.
        const std::uint32_t killAfter = 300 + rng() % 1500;
        std::int64_t lastReported = -1;
        std::uint32_t number = 0;
        bool killed = false;
        for (;;) {
            ssize_t n = ::read(fds[0], &number, sizeof number);
            if (n < 0 && errno == EINTR) continue;
            if (n != static_cast<ssize_t>(sizeof number)) break; // child gone, pipe drained
            ASSERT_EQ(static_cast<std::int64_t>(number), lastReported + 1);
            lastReported = number;
            if (!killed && number >= killAfter) {
                ASSERT_EQ(::kill(child, SIGKILL), 0);
                killed = true;
            }
        }
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        guard.pid = 0;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer ended by itself, status " << status;
        ASSERT_GE(lastReported, static_cast<std::int64_t>(killAfter));

        reported.push_back(lastReported);

        // This round's writes, and every earlier round's, survived the kill.
        ASSERT_TRUE(StoredSettings::open(path));
        for (int r = 0; r <= round; ++r) {
            std::int64_t missing = 0;
            for (std::uint32_t i = 0; i <= static_cast<std::uint32_t>(reported[r]); ++i) {
                if (!holdsNumber(r, i)) ++missing;
            }
            EXPECT_EQ(missing, 0) << "of " << reported[r] + 1 << " reported writes of round " << r;
        }
        // The write in flight at the kill may or may not have landed, nothing beyond it.
        const long long stored = progress();
        EXPECT_TRUE(stored == lastReported || stored == lastReported + 1) << stored << " vs " << lastReported;
        EXPECT_FALSE(StoredSettings::hasKey(keyFor(round, static_cast<std::uint32_t>(lastReported) + 2)));
        StoredSettings::close();
    }
}

} // namespace
