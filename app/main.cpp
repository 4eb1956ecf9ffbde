// tolvane-drive: the game.
#include <cstdio>

#include "app/Startup.h"
#include "platform/runner/Runner.h"

int main(int argc, char** argv) {
    using namespace Tolvane::Platform;
    std::string error;
    auto options = parseCommandLine(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "tolvane-drive: %s\n%s", error.c_str(), usageText().c_str());
        return 2;
    }
    // Help and version are answered before startup() is called, so neither sets up a system or
    // opens the game. Exit code 2 is kept here for a bad command line.
    if (options->help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::puts("tolvane-drive 0.1.0");
        return 0;
    }
    return runGame(*options, Tolvane::App::startup());
}
