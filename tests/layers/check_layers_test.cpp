// scripts/check-layers on small source trees (and on this one): an include from the
// platform into a game folder and JSON seen by game code fail it; folder cycles are
// reported, and fail it with --strict.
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

const std::string kSourceRoot = std::string(TOLVANE_TEST_DATA) + "/../..";

struct ScriptRun {
    int exitCode = -1;
    std::string output;
};

ScriptRun checkLayers(const std::string& args) {
    std::string cmd = "python3 " + kSourceRoot + "/scripts/check-layers " + args + " 2>&1";
    ScriptRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    while (std::fgets(buf.data(), buf.size(), p)) r.output += buf.data();
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A tree with the game folders shared, core and profile; files: path -> text.
void writeTree(const TempDir& dir, const std::map<std::string, std::string>& files) {
    std::ofstream(dir.file("CMakeLists.txt")) << "set(TOLVANE_GAME_DIRS shared core profile)\n";
    for (const auto& [path, text] : files) {
        std::filesystem::create_directories(std::filesystem::path(dir.file(path)).parent_path());
        std::ofstream(dir.file(path)) << text;
    }
}

TEST(CheckLayersTest, TreesPassOrFailWithTheOffendingLine) {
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
        std::map<std::string, std::string> extra;
        const char* args;
        int exitCode;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"clean", {}, "", 0, "no include from the platform into the game"},
        {"upward include", {{"platform/engine/Engine.cpp", "#include \"platform/engine/Engine.h\"\n\n#include \"core/Game.h\"\n"}}, "", 1,
         "platform/engine/Engine.cpp:3: includes core/Game.h: the platform does not include game folders"},
        {"shared includes the game", {{"shared/Time.h", "#pragma once\n#include \"core/Game.h\"\n"}}, "", 1,
         "shared/Time.h:2: includes core/Game.h: shared/ includes nothing of the game"},
        {"JSON in game code", {{"core/Save.cpp", "#include <string>\n#include <nlohmann/json.hpp>\n"}}, "", 1,
         "core/Save.cpp: sees the JSON library (core/Save.cpp:2 -> nlohmann/json.hpp)"},
        {"JSON through a platform header",
         {{"platform/engine/Loader.h", "#pragma once\n#include <nlohmann/json.hpp>\n"},
          {"profile/Cars.cpp", "#include \"core/Game.h\"\n#include \"platform/engine/Loader.h\"\n"}},
         "", 1, "profile/Cars.cpp: sees the JSON library (profile/Cars.cpp:2 -> platform/engine/Loader.h:2 -> nlohmann/json.hpp)"},
        {"cycle reported", {{"core/Uses.cpp", "#include \"profile/Near.h\"\n"}}, "", 0,
         "warning: folders include each other in a cycle: core, profile; for example core -> profile -> core\n"
         "  core/Uses.cpp:1 includes profile/Near.h\n  profile/Player.cpp:1 includes core/Game.h"},
        {"cycle strict", {{"core/Uses.cpp", "#include \"profile/Near.h\"\n"}}, "--strict", 1,
         "check-layers: folders include each other in a cycle: core, profile"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        auto files = clean;
        for (const auto& [k, v] : c.extra) files[k] = v;
        writeTree(dir, files);
        ScriptRun r = checkLayers(std::string(c.args) + " --root " + dir.path());
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.what << "\n" << r.output;
    }
}

// This source tree keeps its layers.
TEST(CheckLayersTest, ThisTreePasses) {
    ScriptRun r = checkLayers("");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

} // namespace
