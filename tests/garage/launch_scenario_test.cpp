// The kept scenario of a player's road from launch, played by the game binary headless:
// the character choice, the garage and its home page, a purchase refused and one made,
// the settings, the other games, free driving and back.

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace Tolvane::Testing {
namespace {

TEST(LaunchScenarioTest, FromAFreshStartThroughTheScreensToFreeDrivingAndBackPasses) {
    RunResult r = playKeptScenario("launch-to-free-driving.txt", 150);
    EXPECT_TRUE(passedEveryStep(r)) << r.output;
}

} // namespace
} // namespace Tolvane::Testing
