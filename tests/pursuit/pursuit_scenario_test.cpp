// The kept pursuit scenario, played by the game binary headless: a passed level, a
// repair and a death, to the stored records.

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace Tolvane::Testing {
namespace {

TEST(PursuitScenarioTest, APursuitWithAPassedLevelARepairAndADeathStoresItsRecords) {
    RunResult r = playKeptScenario("pursuit.txt", 240);
    EXPECT_TRUE(passedEveryStep(r)) << r.output;
}

} // namespace
} // namespace Tolvane::Testing
