// scripts/check-layers on small source trees (and on this one): an include from the
// platform into a game folder, one up the game's layers, a cycle between folders and
// JSON seen by game code each fail it, naming the include lines.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>

#include "support/test_support.h"

namespace {

using Tolvane::Testing::TempDir;

// Runs the check-layers script as a separate process and judges it by its exit code and printed
// text. The first test writes a small source tree per case into a temporary folder, runs the
// script on it and looks for the expected message. The second runs it without arguments on the
// real tree, so a forbidden include anywhere in the sources fails here. The script is found from
// this path, two levels above the test data folder.
const std::string kSourceRoot = std::string(TOLVANE_TEST_DATA) + "/../..";

struct ScriptRun {
    // Stays -1 when the process could not be started or did not exit normally, which matches
    // neither the 0 nor the 1 that the cases expect.
    int exitCode = -1;
    std::string output;
};

ScriptRun checkLayers(const std::string& args) {
    // popen() reads only standard output, so 2>&1 adds the error stream; messages are found
    // whichever stream the script uses.
    std::string cmd = "python3 " + kSourceRoot + "/scripts/check-layers " + args + " 2>&1";
    ScriptRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    // Longer lines arrive in pieces and are joined again by the append, so the buffer size does
    // not limit a line.
    std::array<char, 4096> buf;
    while (std::fgets(buf.data(), buf.size(), p)) r.output += buf.data();
    // pclose() waits for the script and returns a wait status, not the exit code; the macros on
    // the next line extract it.
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A tree with the game folders shared, core and profile, bottom to top; files: path -> text.
void writeTree(const TempDir& dir, const std::map<std::string, std::string>& files) {
    // Written before the files, so that a case can replace it with its own CMakeLists.txt, as the
    // one with core ahead of shared does.
    std::ofstream(dir.file("CMakeLists.txt")) << "set(TOLVANE_GAME_DIRS shared core profile)\n";
    for (const auto& [path, text] : files) {
        // An ofstream does not create missing folders, so without this the file would silently not
        // be written.
        std::filesystem::create_directories(std::filesystem::path(dir.file(path)).parent_path());
        std::ofstream(dir.file(path)) << text;
    }
}

TEST(CheckLayersTest, TreesPassOrFailWithTheOffendingLine) {
    // The base tree that has to pass. It also holds what is allowed: JSON inside a platform .cpp,
    // and an include of a neighbour by its bare name. Its include of core/Game.h from profile is
    // the half that the game folder cycle case completes.
    const std::map<std::string, std::string> clean = {
        {"platform/base/Log.h", "#pragma once\n#include <string>\n"},
        {"platform/engine/Engine.h", "#pragma once\n#include \"platform/base/Log.h\"\n"},
        {"platform/engine/Json.cpp", "#include <nlohmann/json.hpp>\n#include \"platform/engine/Engine.h\"\n"},
        {"shared/Enums.h", "#pragma once\n#include \"platform/base/Log.h\"\n"},
        {"core/Game.h", "#pragma once\n#include \"platform/engine/Engine.h\"\n#include \"shared/Enums.h\"\n"},
        {"profile/Player.cpp", "#include \"core/Game.h\"\n#include \"Near.h\"\n"},
        {"profile/Near.h", "#pragma once\n"},
    };
    struct Case {
        const char* what;
        // Laid over the clean tree: a new path adds a file and an existing path replaces it.
        std::map<std::string, std::string> extra;
        int exitCode;
        // Only a part of the output. One include can break two rules: core/Uses.cpp reaches up the
        // layers and also closes a cycle, and its case looks for the cycle alone.
        std::string says;
    };
    // The line numbers in the messages count from 1 and include blank lines: an include after one
    // line and an empty one is reported at 3.
    const std::vector<Case> cases = {
        {"clean", {}, 0, "no include from the platform into the game"},
        {"the platform includes the game", {{"platform/engine/Engine.cpp", "#include \"platform/engine/Engine.h\"\n\n#include \"core/Game.h\"\n"}}, 1,
         "platform/engine/Engine.cpp:3: includes core/Game.h: the platform does not include game folders"},
        {"shared includes the game", {{"shared/Time.h", "#pragma once\n#include \"core/Game.h\"\n"}}, 1,
         "shared/Time.h:2: includes core/Game.h: shared/ is below core/ in the layers"},
        {"an include up the game's layers", {{"core/Rules.cpp", "#include <string>\n#include \"profile/Near.h\"\n"}}, 1,
         "core/Rules.cpp:2: includes profile/Near.h: core/ is below profile/ in the layers"},
        {"the ground types not at the bottom", {{"CMakeLists.txt", "set(TOLVANE_GAME_DIRS core shared profile)\n"}}, 1,
         "TOLVANE_GAME_DIRS starts with shared"},
        {"JSON in game code", {{"core/Save.cpp", "#include <string>\n#include <nlohmann/json.hpp>\n"}}, 1,
         "core/Save.cpp: sees the JSON library (core/Save.cpp:2 -> nlohmann/json.hpp)"},
        {"JSON through a platform header",
         {{"platform/engine/Loader.h", "#pragma once\n#include <nlohmann/json.hpp>\n"},
          {"profile/Cars.cpp", "#include \"core/Game.h\"\n#include \"platform/engine/Loader.h\"\n"}},
         1, "profile/Cars.cpp: sees the JSON library (profile/Cars.cpp:2 -> platform/engine/Loader.h:2 -> nlohmann/json.hpp)"},
        {"a cycle between game folders", {{"core/Uses.cpp", "#include \"profile/Near.h\"\n"}}, 1,
         "check-layers: folders include each other in a cycle: core, profile; for example core -> profile -> core\n"
         "  core/Uses.cpp:1 includes profile/Near.h\n  profile/Player.cpp:1 includes core/Game.h"},
        // Platform modules have no order, only no cycles.
        {"a cycle between platform modules",
         {{"platform/base/Trace.cpp", "#include \"platform/engine/Engine.h\"\n"}}, 1,
         "check-layers: folders include each other in a cycle: platform/base, platform/engine; for example "
         "platform/base -> platform/engine -> platform/base\n"
         "  platform/base/Trace.cpp:1 includes platform/engine/Engine.h\n"
         "  platform/engine/Engine.h:2 includes platform/base/Log.h"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        auto files = clean;
        // Assigns rather than inserts, since insert() would keep the clean version of a path that
        // both maps have.
        for (const auto& [k, v] : c.extra) files[k] = v;
        writeTree(dir, files);
        ScriptRun r = checkLayers("--root " + dir.path());
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.what << "\n" << r.output;
    }
}

// This source tree keeps its layers.
TEST(CheckLayersTest, ThisTreePasses) {
    // Without --root the script picks the tree itself, so this also covers its default.
    ScriptRun r = checkLayers("");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

} // namespace
