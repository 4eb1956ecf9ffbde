// The game binary on the headless runner: from the intro through the PreLoader and
// the character choice to the garage, and the scenario commands of the game flow.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>

#include "support/test_support.h"

namespace Tolvane::Testing {
namespace {

// Runs the built game as a separate process and judges it from outside. Each test writes a
// scenario text into a temporary directory, starts the game headless with that script and a data
// directory, and looks only at the exit code and the captured output. Runs within one test share
// the data directory and differ in their script file. A scenario that passes exits with 0, while a
// refused command line exits with 2.
class ChainScenarioTest : public ::testing::Test {
protected:
    RunResult run(const std::string& text) {
        // The counter goes up before use, so a test that runs the game twice writes scenario1.txt
        // and scenario2.txt.
        std::string path = dir.file("scenario" + std::to_string(++count) + ".txt");
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the game opens it.
        std::ofstream(path) << text;
        return runGame("--headless --data-dir " + dir.file("data") + " --script " + path);
    }
    TempDir dir;
    int count = 0;
};

TEST_F(ChainScenarioTest, FromTheIntroThroughThePreLoaderToTheGarage) {
    RunResult r = run(
        "wait-world Intro 5\n"
        "expect active IntroVideo\n"
        "expect world.current == 100\n"
        "wait-world PreLoader 10\n"
        "expect world.next == ChooseCharacter\n"
        "wait-world ChooseCharacter 10\n"
        "expect worlds == ChooseCharacter\n"
        "preloader Garage\n"
        "wait-world PreLoader 5\n"
        "wait-world Garage 5\n"
        "expect worlds == Garage\n"
        "expect world.current == Garage\n"
        "expect active AdsController\n"
        "expect active PlayServiceUtilScript\n"
        "expect setting first_installation_datetime_string != none\n"
        "wait-log \"days passed:0\" 1\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The script above has sixteen lines and each counts as a step. Adding or removing a line
    // means changing this number too.
    EXPECT_NE(r.output.find("all 16 steps passed"), std::string::npos) << r.output;
}

TEST_F(ChainScenarioTest, GameTypesAddTheirWorldsAndAdvertsFollowTheirSettings) {
    // The wait for a ready video has to come before the pursuit entry, because the next check
    // expects it on screen at once. Turning the fill off before the traffic entry gives the
    // opposite case: the mode starts with no advert showing.
    RunResult r = run(
        "wait-world ChooseCharacter 20\n"
        "preloader Garage\n"
        "wait-world Garage 5\n"
        "wait-until ads.ready contains video 5\n"
        "game pursuitType Hard\n"
        "game loadPoliceMode\n"
        "expect ads.showing == video\n"
        "ads-close\n"
        "wait-until game.canStart == true 10\n"
        "expect active-world == RuzozUvar\n"
        "game backToGarage\n"
        "wait-world Garage 10\n"
        "expect game.type == Pursuit\n"
        "ads-fill video off\n"
        "game loadTrafficMode\n"
        "expect ads.showing == none\n"
        "expect analytics.last == 2020_android_game_start_traffic\n"
        "wait-world NightTraffic 5\n"
        "expect world.current == 100\n"
        "game setQuality 3\n"
        "expect quality == 3\n"
        "expect setting quality == 3\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(ChainScenarioTest, BadGameCommandsAreRefusedBeforeTheGameStarts) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"game fly\n", "unknown game operation \"fly\""},
        {"game loadArenaMode\n", "usage: game loadArenaMode true|false"},
        {"game setQuality 7\n", "needs a quality 1, 2 or 3, not \"7\""},
        {"preloader Moon\n", "\"Moon\" is not a main world"},
        {"ads-fill video maybe\n", "usage: ads-fill PLACEMENT on|off"},
        {"ads-result banner Finished\n", "unknown placement \"banner\""},
    };
    // Each line gets its own process, so one refusal cannot hide the next.
    for (const Case& c : cases) {
        RunResult r = run(c.line);
        EXPECT_EQ(r.exitCode, 2) << c.line << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.line << r.output;
    }
}

} // namespace
} // namespace Tolvane::Testing
