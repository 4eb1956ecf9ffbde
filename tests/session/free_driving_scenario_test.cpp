// The kept scenario of the free-driving road, played by the game binary headless.

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace Tolvane::Testing {
namespace {

TEST(FreeDrivingScenarioTest, TheRoadFromTheGarageThroughFreeDrivingAndBackPasses) {
    TempDir data;
    RunResult r = runGame("--headless --seconds 120 --data-dir " + data.path() + " --script " +
                          std::string(TOLVANE_DEFAULT_ASSETS) + "/scenarios/free-driving.txt");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("steps passed"), std::string::npos) << r.output;
}

} // namespace
} // namespace Tolvane::Testing
