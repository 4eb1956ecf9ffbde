#pragma once
// Small helpers shared by the tests.

#include <string>

namespace Tolvane::Testing {

// A fresh temporary folder, removed with everything in it when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const;

private:
    std::string path_;
};

// The game binary of this build, run with arguments (and environment settings put
// before the command, e.g. "SDL_VIDEODRIVER=offscreen"): its exit code and everything
// it printed (standard output and error together).
struct RunResult {
    int exitCode = -1;
    std::string output;
};
RunResult runGame(const std::string& args, const std::string& environment = "");
// Plays a kept scenario of assets/scenarios/ with the game binary headless, in a fresh
// data folder, within `seconds` of frames.
RunResult playKeptScenario(const std::string& file, int seconds);
// True when the run passed every step of its scenario.
bool passedEveryStep(const RunResult& r);

} // namespace Tolvane::Testing
