// The kept scenario of a highway run, played by the game binary headless.

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace Tolvane::Testing {
namespace {

TEST(TrafficScenarioTest, AHighwayRunFromTheGarageThroughACrashAndThePayoutBackPasses) {
    RunResult r = playKeptScenario("traffic.txt", 120);
    EXPECT_TRUE(passedEveryStep(r)) << r.output;
    EXPECT_NE(r.output.find("Traffic: paid"), std::string::npos) << r.output;
}

} // namespace
} // namespace Tolvane::Testing
