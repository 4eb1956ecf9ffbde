// The game binary run end to end with scenarios, as the demo and CI run it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>

#include "platform/runner/Runner.h"
#include "platform/runner/Scenario.h"
#include "support/test_support.h"

namespace Tolvane::Testing {
namespace {

class RunnerTest : public ::testing::Test {
protected:
    std::string script(const std::string& text) {
        std::string path = dir.file(++scripts == 1 ? "scenario.txt" : "scenario" + std::to_string(scripts) + ".txt");
        std::ofstream(path) << text;
        return path;
    }
    std::string common() { return "--headless --data-dir " + dir.file("data") + " "; }
    TempDir dir;
    int scripts = 0;
};

TEST_F(RunnerTest, DemoScenarioRunsToTheEnd) {
    RunResult r = runGame(common() + "--script " + std::string(TOLVANE_DEFAULT_ASSETS) + "/scenarios/demo.txt");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("all "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("steps passed"), std::string::npos) << r.output;
}

TEST_F(RunnerTest, SettingsPersistAcrossRunsAndExpectationsFailWithMessage) {
    RunResult first = runGame(common() + "--script " + script("set coins int 1250\nset name string \"Red Car\"\n"));
    ASSERT_EQ(first.exitCode, 0) << first.output;
    RunResult second = runGame(common() + "--script " +
                               script("expect setting coins == 1250\nexpect setting name == \"Red Car\"\nprint setting coins\n"));
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("setting coins = int 1250"), std::string::npos) << second.output;
    RunResult failing = runGame(common() + "--script " + script("wait 0.1\nexpect setting coins > 5000\n"));
    EXPECT_EQ(failing.exitCode, 1);
    EXPECT_NE(failing.output.find(".txt:2: expect: setting coins is int 1250, expected > 5000"), std::string::npos)
        << failing.output;
}

TEST_F(RunnerTest, WaitsTimeOutAndBoundsEndTheRun) {
    RunResult timeout = runGame(common() + "--script " + script("wait-world Garage 0.5\n"));
    EXPECT_EQ(timeout.exitCode, 1);
    EXPECT_NE(timeout.output.find("timed out after 0 s waiting for world Garage"), std::string::npos) << timeout.output;
    RunResult bounded = runGame(common() + "--frames 30 --script " + script("wait 5\n"));
    EXPECT_EQ(bounded.exitCode, 1);
    EXPECT_NE(bounded.output.find("did not finish"), std::string::npos) << bounded.output;
    RunResult plain = runGame(common() + "--frames 30");
    EXPECT_EQ(plain.exitCode, 0) << plain.output;
}

TEST_F(RunnerTest, PauseReachesTheGameAndValuesPrint) {
    RunResult r = runGame(common() + "--script " +
                          script("wait-frames 3\npause on\nexpect paused == true\npause off\nexpect paused == false\n"
                                 "expect frame >= 3\nexpect loaded Intro\nwait-log \"Application resumed\" 1\n"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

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
        RunResult r = runGame(common() + c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
    }
}

TEST(ScenarioCompare, NumbersAndText) {
    using Platform::Scenario;
    struct Case {
        const char *actual, *op, *expected;
        bool result;
    };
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
