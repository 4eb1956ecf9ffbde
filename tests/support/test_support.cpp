/*
 * Links the game's layers for each test program and gives tests temporary folders and a way to run
 * the game binary. A scenario run goes through the shell: playKeptScenario makes a data folder and
 * the arguments, runGame runs the command and collects its output, and passedEveryStep judges the
 * result. The folder lives until the run has returned.
 */
#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <array>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/GameLinks.h"

namespace Tolvane::Testing {

namespace {

// Every test process links the game's layers as the start-up does (app/Startup.cpp).
class LinkedGameLayers : public ::testing::Environment {
public:
    void SetUp() override { App::linkGameLayers(); }
};

// Registered during static initialisation, before the tests run. GoogleTest owns the object and
// deletes it, so nothing here may.
[[maybe_unused]] ::testing::Environment* const kLinkedGameLayers =
    ::testing::AddGlobalTestEnvironment(new LinkedGameLayers);

} // namespace

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("tolvane-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::error_code ec;
        // Gives false when the name is already taken, so two tests never share a folder; the next
        // attempt draws a new number.
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate.string();
            return;
        }
    }
    std::abort();
}

TempDir::~TempDir() {
    // With an error code, a failed removal doesn't throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

// The shell splits args at spaces, so a path with spaces needs quotes from the caller.
RunResult runGame(const std::string& args, const std::string& environment) {
    std::string cmd = environment + (environment.empty() ? "" : " ") + std::string(TOLVANE_BIN_DIR) +
                      "/tolvane-drive " + args + " 2>&1";
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    int status = pclose(p);
    // pclose returns a wait status, not an exit code. Anything but a normal exit stays -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

RunResult playKeptScenario(const std::string& file, int seconds) {
    TempDir data;
    return runGame("--headless --seconds " + std::to_string(seconds) + " --data-dir " + data.path() + " --script " +
                   std::string(TOLVANE_DEFAULT_ASSETS) + "/scenarios/" + file);
}

bool passedEveryStep(const RunResult& r) {
    return r.exitCode == 0 && r.output.find("steps passed") != std::string::npos;
}

} // namespace Tolvane::Testing
