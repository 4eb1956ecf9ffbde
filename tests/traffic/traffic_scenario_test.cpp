// The kept scenario of a highway run, played by the game binary headless.

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace Tolvane::Testing {
namespace {

TEST(TrafficScenarioTest, AHighwayRunFromTheGarageThroughACrashAndThePayoutBackPasses) {
    TempDir data;
    RunResult r = runGame("--headless --seconds 120 --data-dir " + data.path() + " --script " +
                          std::string(TOLVANE_DEFAULT_ASSETS) + "/scenarios/traffic.txt");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("steps passed"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Traffic: paid"), std::string::npos) << r.output;
}

} // namespace
} // namespace Tolvane::Testing
