// The kept scenario of a player's road from launch, played by the game binary headless:
// the character choice, the garage and its home page, a purchase refused and one made,
// the settings, the other games, free driving and back.

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace Tolvane::Testing {
namespace {

TEST(LaunchScenarioTest, FromAFreshStartThroughTheScreensToFreeDrivingAndBackPasses) {
    TempDir data;
    RunResult r = runGame("--headless --seconds 150 --data-dir " + data.path() + " --script " +
                          std::string(TOLVANE_DEFAULT_ASSETS) + "/scenarios/launch-to-free-driving.txt");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("steps passed"), std::string::npos) << r.output;
}

} // namespace
} // namespace Tolvane::Testing
