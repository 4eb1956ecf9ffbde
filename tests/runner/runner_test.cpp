// The game binary run end to end with scenarios, as the demo and CI run it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>

#include "platform/runner/Runner.h"
#include "platform/runner/Scenario.h"
#include "support/test_support.h"

namespace Tolvane::Testing {
namespace {

// Each test gets its own temporary folder, which holds its scenario files and the game's data, so
// tests cannot see each other's settings.
class RunnerTest : public ::testing::Test {
protected:
    std::string script(const std::string& text) {
        // A new name for each call, because the tables below write many scripts before the first
        // run; with one name they would all run the last text.
        std::string path = dir.file(++scripts == 1 ? "scenario.txt" : "scenario" + std::to_string(scripts) + ".txt");
        // The stream is closed at the end of this statement, so the text is on disk before the
        // game is started.
        std::ofstream(path) << text;
        return path;
    }
    // Runs within one test share the data folder, which is what lets a setting outlive a run. The
    // space at the end lets callers append their options directly.
    std::string common() { return "--headless --data-dir " + dir.file("data") + " "; }
    TempDir dir;
    int scripts = 0;
};

TEST_F(RunnerTest, DemoScenarioRunsToTheEnd) {
    // Runs the scenario from the assets folder itself, so a change to the demo that breaks it
    // fails here.
    RunResult r = runGame(common() + "--script " + std::string(TOLVANE_DEFAULT_ASSETS) + "/scenarios/demo.txt");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("all "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("steps passed"), std::string::npos) << r.output;
}

// Three separate runs on one data folder: the first stores, the second reads back, and the third
// expects something false.
TEST_F(RunnerTest, SettingsPersistAcrossRunsAndExpectationsFailWithMessage) {
    RunResult first = runGame(common() + "--script " + script("set coins int 1250\nset name string \"Red Car\"\n"));
    // Stops the test here on a failure, since the later runs depend on the stored values.
    ASSERT_EQ(first.exitCode, 0) << first.output;
    RunResult second = runGame(common() + "--script " +
                               script("expect setting coins == 1250\nexpect setting name == \"Red Car\"\nprint setting coins\n"));
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("setting coins = int 1250"), std::string::npos) << second.output;
    RunResult failing = runGame(common() + "--script " + script("wait 0.1\nexpect setting coins > 5000\n"));
    EXPECT_EQ(failing.exitCode, 1);
    // Looks for the end of the file name, the number of the failing line and both values, so the
    // message has to lead straight to the step.
    EXPECT_NE(failing.output.find(".txt:2: expect: setting coins is int 1250, expected > 5000"), std::string::npos)
        << failing.output;
}

TEST_F(RunnerTest, WaitsTimeOutAndBoundsEndTheRun) {
    RunResult timeout = runGame(common() + "--script " + script("wait-world Garage 0.5\n"));
    EXPECT_EQ(timeout.exitCode, 1);
    // The limit of 0.5 s appears in the message as a whole number, 0.
    EXPECT_NE(timeout.output.find("timed out after 0 s waiting for world Garage"), std::string::npos) << timeout.output;
    // 30 frames end long before 5 s have passed, so the bound cuts off an unfinished scenario, and
    // that counts as a failure.
    RunResult bounded = runGame(common() + "--frames 30 --script " + script("wait 5\n"));
    EXPECT_EQ(bounded.exitCode, 1);
    EXPECT_NE(bounded.output.find("did not finish"), std::string::npos) << bounded.output;
    // The same bound without a scenario is a normal end, since nothing was left undone.
    RunResult plain = runGame(common() + "--frames 30");
    EXPECT_EQ(plain.exitCode, 0) << plain.output;
}

TEST_F(RunnerTest, PauseReachesTheGameAndValuesPrint) {
    // Checks the state after both switches and then waits for the log line, so the pause has to
    // reach the application and not just the scenario's own record.
    RunResult r = runGame(common() + "--script " +
                          script("wait-frames 3\npause on\nexpect paused == true\npause off\nexpect paused == false\n"
                                 "expect frame >= 3\nexpect loaded Intro\nwait-log \"Application resumed\" 1\n"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

// Exit code 2 means the run was refused because of its input, while 1 means it ran and failed. The
// messages have to name the offending word, since the code alone does not tell the cases apart.
TEST_F(RunnerTest, BadCommandLinesAndScenariosExitWithUsageError) {
    struct Case {
        std::string args;
        std::string message;
    };
    std::vector<Case> cases = {
        {"--bogus", "unknown option \"--bogus\""},
        {"--frames", "--frames needs a number of frames"},
        {"--frames ten", "--frames needs a number of frames, not \"ten\""},
        {"--quality 7", "--quality needs a level from 0 to 3"},
        {"--script " + dir.file("missing.txt"), "missing.txt: cannot be read"},
        {"--script " + script("wait\n"), ":1: usage: wait SECONDS"},
        {"--script " + script("# ok\nfly away\n"), ":2: unknown command \"fly\""},
        {"--script " + script("expect frame ~ 3\n"), "unknown operator \"~\""},
        {"--script " + script("print \"unterminated\n"), "unterminated quote"},
        {"--script " + script("key Hyperdrive\n"), "unknown key \"Hyperdrive\""},
        {"--assets " + dir.file("nowhere"), "does not exist"},
    };
    for (const auto& c : cases) {
        // The options from common() are valid, so the refusal can come only from the case's own
        // arguments.
        RunResult r = runGame(common() + c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
    }
}

// Inputs that used to hang the run or read without bound: each is refused before the
// first world opens, with a line naming what is wrong.
TEST_F(RunnerTest, InputsWithoutABoundAreRefused) {
    const std::string folder = dir.file("a-folder");
    std::filesystem::create_directory(folder);
    const std::string fifo = dir.file("pipe");
    // Opening a pipe for reading normally waits for a writer, and there is none here. The game has
    // to look at the kind of file first, or this test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = dir.file("huge.txt");
    {
        std::ofstream out(huge);
        // 2 characters + 1021 + the line end make 1024 bytes.
        const std::string line = "# " + std::string(1021, 'x') + "\n"; // 1 KiB a line
        // Comes up to the limit without passing it when the limit is a multiple of 1024; the
        // command after the loop then tips the file over.
        for (std::size_t i = 0; i < Platform::Scenario::kMaxFileBytes / line.size(); ++i) out << line;
        // A valid command, so the file can be refused only for its size and not for having no
        // commands. The block around the stream closes it before the game reads the file.
        out << "wait 0\n";
    }
    struct Case {
        std::string args;
        std::string message;
    };
    // The numbers include some that parse well but are far out of range, such as 1e308, beside
    // "inf" and 1e-50. A check for "is it a number" alone would accept several of them.
    std::vector<Case> cases = {
        {"--script " + folder, "a-folder: is a folder, not a scenario"},
        {"--script " + fifo, "pipe: is not a regular file, not a scenario"},
        {"--script /dev/zero", "/dev/zero: is not a regular file"},
        {"--script " + huge, "huge.txt: is larger than 1024 KiB"},
        {"--script " + script(""), ": has no commands"},
        {"--script " + script("# nothing but a comment\n\n"), ": has no commands"},
        {"--script " + script("wait 1e308\n"), ":1: SECONDS must be from 0 to 3600, not 1e308"},
        {"--script " + script("wait -1\n"), ":1: SECONDS must be from 0 to 3600"},
        {"--script " + script("wait-frames 1e12\n"), ":1: N must be from 0 to 1000000"},
        {"--script " + script("wait-world Garage 1e9\n"), ":1: TIMEOUT must be from 0 to 3600"},
        {"--script " + script("time-scale -5\n"), ":1: VALUE must be from 0 to 100, not -5"},
        {"--script " + script("set coins int 1e300\n"), ":1: VALUE must be from -2147483648 to 2147483647"},
        {"--script " + script("set coins int 2.5\n"), ":1: VALUE must be a whole number"},
        {"--script " + script("set ratio float 1e300\n"), ":1: VALUE must be from"},
        {"--script " + script("print log 1e15\n"), ":1: N must be from 0 to 1000"},
        {"--frame-step 1e-50", "--frame-step needs seconds from 0.0001 to 1, not \"1e-50\""},
        {"--frame-step 0", "--frame-step needs seconds from 0.0001 to 1"},
        {"--seconds inf", "--seconds needs a number of seconds, not \"inf\""},
        {"--seconds 1e308", "--seconds needs at most 604800 seconds"},
        {"--world Nowhere", "unknown world \"Nowhere\"; the worlds of this build are: Intro, PreLoader"},
        {"--world ../../x", "unknown world \"../../x\""},
    };
    for (const auto& c : cases) {
        // The run has to end by itself for the loop to go on, so an input that is not refused may
        // show as a hang here instead of a failed check.
        RunResult r = runGame(common() + c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
    }
}

// Waits that cannot end by themselves end the run with a failure instead.
TEST_F(RunnerTest, WaitsThatCannotEndFail) {
    // Game time stands still at time scale 0: the wait gives up after a minute of real frames.
    RunResult still = runGame(common() + "--frame-step 0.5 --script " + script("time-scale 0\nwait 1\n"));
    // At scale 0 the one second of game time is never reached. With half a second a frame, the
    // minute of real time is 120 frames.
    EXPECT_EQ(still.exitCode, 1) << still.output;
    EXPECT_NE(still.output.find(":2: wait: game time has not advanced for 60 s of real time (time scale 0)"),
              std::string::npos)
        << still.output;
    // A very slow clock: each step still ends within its real-time limit.
    RunResult slow = runGame(common() + "--frame-step 1 --script " + script("time-scale 0.001\nwait 3600\n"));
    // Game time does move here, so the check for a standing clock does not apply. 7200 s at a
    // scale of 0.001 give only 7.2 s of game time, far short of the 3600 asked for.
    EXPECT_EQ(slow.exitCode, 1) << slow.output;
    EXPECT_NE(slow.output.find(":2: wait: did not finish within 7200 s of real time"), std::string::npos)
        << slow.output;
    // Time scale 0 that the scenario lifts again: game time moves on and the wait ends.
    RunResult lifted = runGame(common() + "--script " + script("time-scale 0\nwait-frames 5\ntime-scale 1\nwait 0.5\n"));
    // wait-frames counts frames and not game time, so it ends even at time scale 0 and the
    // scenario gets to lift it.
    EXPECT_EQ(lifted.exitCode, 0) << lifted.output;
}

// The whole assets folder checked with the engine's loaders: the build's own assets
// pass, and every broken file of a copy is named on a line of its own.
TEST_F(RunnerTest, CheckAssetsNamesEachBrokenFile) {
    // Run without --assets, so it is the build's own folder that is checked.
    RunResult good = runGame(common() + "--check-assets");
    EXPECT_EQ(good.exitCode, 0) << good.output;
    EXPECT_NE(good.output.find(": all load"), std::string::npos) << good.output;

    const std::string assets = dir.file("assets");
    // The broken files go into a copy, so the assets that other tests run with stay whole.
    std::filesystem::copy(TOLVANE_DEFAULT_ASSETS, assets, std::filesystem::copy_options::recursive);
    struct Case {
        // `file` is relative to the assets folder, `contents` replaces or creates it, and `line`
        // is the start of the report expected for it.
        std::string file, contents, line;
    };
    // Mixes files that break while being parsed with files that parse but make no sense, such as
    // an unknown type or a world that is not listed. The Garage file shows that the loader's whole
    // chain of messages is passed on.
    const std::vector<Case> cases = {
        {"Vehicles/Heavy.json", R"({"objects": [{"name": "Heavy", "components": [{"type": "Rigidbody", "mass": "lots"}]}]})",
         "Vehicles/Heavy.json: object 'Heavy': component 'Rigidbody': field 'mass': expected a number"},
        {"CarsData/Cheap.json", R"({"type": "CarData", "price": "free"})",
         "CarsData/Cheap.json: CarData: field 'price': expected an integer"},
        {"Unknown.json", R"({"type": "NoSuchData"})", "Unknown.json: unknown data asset type \"NoSuchData\""},
        {"Stray.json", R"({"hello": 1})", "Stray.json: neither a template (\"objects\") nor a data asset (\"type\")"},
        {"Cut.json", R"({"type": )", "Cut.json: invalid JSON"},
        {"Sounds/cut.wav", "RIFF", "Sounds/cut.wav: Sound clip \"Sounds/cut\": Sounds/cut.wav: not a RIFF WAVE file"},
        {"Sprites/cut.png", "not a picture", "Sprites/cut.png: Sprite \"Sprites/cut\": Sprites/cut.png: not a readable picture"},
        {"scenarios/typo.txt", "wait 0\nfly away\n", "scenarios/typo.txt:2: unknown command \"fly\""},
        {"Worlds/Lost.json", R"({"objects": []})", "Worlds/Lost.json: a world that is not in the build's list of worlds"},
        {"Worlds/Garage.json", R"({"objects": [{"name": "Lot", "components": [{"type": "NoSuchThing"}]}]})",
         "Worlds/Garage.json: World \"Garage\" not loaded: Worlds/Garage.json: object 'Lot': unknown component type \"NoSuchThing\""},
    };
    // Opening for writing empties a file that is already there, so an asset of the same name is
    // replaced and not added to.
    for (const auto& c : cases) std::ofstream(assets + "/" + c.file, std::ios::binary) << c.contents;

    RunResult bad = runGame(common() + "--check-assets --assets " + assets);
    EXPECT_EQ(bad.exitCode, 1) << bad.output;
    // One run has to report all the broken files, so the check may not stop at the first.
    for (const auto& c : cases) EXPECT_NE(bad.output.find("check-assets: " + c.line), std::string::npos) << c.line << "\n" << bad.output;
    // The files left alone are not blamed.
    for (const char* fine : {"Vehicles/X5.json", "CarsData/X5.json", "Worlds/Intro.json", "Sounds/coinCollected.wav"})
        EXPECT_EQ(bad.output.find(std::string("check-assets: ") + fine), std::string::npos) << fine << "\n" << bad.output;
}

// Covers the comparison behind the "expect" command directly, without starting the game.
TEST(ScenarioCompare, NumbersAndText) {
    using Platform::Scenario;
    struct Case {
        const char *actual, *op, *expected;
        bool result;
    };
    // Two numbers are compared by value: "9.5" is below "10", although as text it would sort after
    // it. A small difference is allowed, so 0.30000001 equals 0.3. Text knows equality and
    // "contains" but no order, so "abc" < "abd" is false, and a word such as "none" is not taken
    // as 0.
    const Case cases[] = {
        {"10", "==", "10.0", true}, {"9.5", "<", "10", true},     {"10", ">=", "10", true},
        {"abc", "==", "abc", true}, {"abc", "!=", "abd", true},   {"Intro,Game", "contains", "Game", true},
        {"abc", "<", "abd", false}, {"none", "==", "0", false},   {"0.30000001", "==", "0.3", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scenario::compare(c.actual, c.op, c.expected), c.result) << c.actual << " " << c.op << " " << c.expected;
}

} // namespace
} // namespace Tolvane::Testing
