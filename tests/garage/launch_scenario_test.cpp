// The kept scenario of a player's road from launch, played by the game binary headless:
// the character choice, the garage and its home page, a purchase refused and one made,
// the settings, the other games, free driving and back; and a customization that
// lasts through a restart of the game process.

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace Tolvane::Testing {
namespace {

TEST(LaunchScenarioTest, FromAFreshStartThroughTheScreensToFreeDrivingAndBackPasses) {
    RunResult r = playKeptScenario("launch-to-free-driving.txt", 150);
    EXPECT_TRUE(passedEveryStep(r)) << r.output;
}

// Two game processes on one data folder: the first buys a car and customizes it, the
// second (a real restart) finds every value on the garage car, on the customize pages
// and on the player's car in free driving.
TEST(LaunchScenarioTest, ACustomizationLastsThroughARestartOfTheGameIntoFreeDriving) {
    TempDir data;
    const std::string scenarios = std::string(TOLVANE_DEFAULT_ASSETS) + "/scenarios/";
    const std::string common = "--headless --seconds 120 --data-dir " + data.path() + " --script " + scenarios;
    RunResult first = runGame(common + "customization-kept.txt");
    ASSERT_TRUE(passedEveryStep(first)) << first.output;
    RunResult second = runGame(common + "customization-kept-after-restart.txt");
    EXPECT_TRUE(passedEveryStep(second)) << second.output;
    EXPECT_NE(second.output.find("opened " + data.path()), std::string::npos);
    EXPECT_EQ(second.output.find("(0 keys)"), std::string::npos) << "the second run starts on the first one's store";
}

} // namespace
} // namespace Tolvane::Testing
