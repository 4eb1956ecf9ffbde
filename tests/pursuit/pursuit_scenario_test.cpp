// The kept pursuit scenario, played by the game binary headless: a passed level, a
// repair and a death, to the stored records.

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace Tolvane::Testing {
namespace {

TEST(PursuitScenarioTest, APursuitWithAPassedLevelARepairAndADeathStoresItsRecords) {
    TempDir data;
    RunResult r = runGame("--headless --seconds 240 --data-dir " + data.path() + " --script " +
                          std::string(TOLVANE_DEFAULT_ASSETS) + "/scenarios/pursuit.txt");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("steps passed"), std::string::npos) << r.output;
}

} // namespace
} // namespace Tolvane::Testing
