// The kept scenario of the free-driving road, played by the game binary headless.

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace Tolvane::Testing {
namespace {

TEST(FreeDrivingScenarioTest, TheRoadFromTheGarageThroughFreeDrivingAndBackPasses) {
    RunResult r = playKeptScenario("free-driving.txt", 120);
    EXPECT_TRUE(passedEveryStep(r)) << r.output;
}

} // namespace
} // namespace Tolvane::Testing
