// A broken pursuit level data file: each fault is named with its file and field, and
// a car whose table cannot be played is refused instead of run on it.

#include <gtest/gtest.h>

#include <fstream>

#include "modes/pursuit/PolicePursuitManager.h"
#include "core/PursuitLevelData.h"
#include "platform/base/Log.h"
#include "platform/engine/Resources.h"
#include "profile/PlayerModel.h"
#include "pursuit_fixture.h"

namespace Tolvane::Testing {
namespace {

using Platform::LogCapture;

TEST_F(PursuitTest, BadLevelDataIsNamedByFieldAndItsCarsAreRefused) {
    TempDir assets;
    // The stream is a temporary that closes at the end of this statement, so the whole file is on
    // disk before the resource root points to it. Each of the first three cars has one fault, the
    // fourth has none, and the scene list is one world short.
    std::ofstream(assets.file("PursuitLevelData.json")) << R"({"type": "PursuitLevelData",
        "levels": [
          {"carName": "short", "car": "BMW3", "level": {"levelTimes": [40, 45, 50], "moneyBonuses": [1, 2, 3, 4, 5, 6]}},
          {"carName": "negative time", "car": "I8", "level": {"levelTimes": [40, 45, -50, 55, 60, 65, 70],
                                                            "moneyBonuses": [1, 2, 3, 4, 5, 6]}},
          {"carName": "negative bonus", "car": "X5M", "level": {"levelTimes": [40, 45, 50, 55, 60, 65, 70],
                                                              "moneyBonuses": [1, 2, 3, -4, 5, 6]}},
          {"carName": "good", "car": "X5", "level": {"levelTimes": [40, 45, 50, 55, 60, 65, 70],
                                                   "moneyBonuses": [1, 2, 3, 4, 5, 6]}}],
        "scenes": ["TheLightHighland", "DosserdWest"]})";
    Platform::Resources::root(assets.path());
    // The capture starts before the manager is asked for, because the load messages are expected
    // straight after that call.
    LogCapture log;
    PolicePursuitManager& run = PolicePursuitManager::Instance();
    EXPECT_TRUE(log.contains("PursuitLevelData.json: PursuitLevelData: field 'scenes' needs 3 worlds"));
    // Indexes in the messages count from 0: the third time of the second car is levels[1] and
    // levelTimes[2].
    EXPECT_TRUE(log.contains("field 'levels[0].level.levelTimes' needs 7 entries, has 3"));
    EXPECT_TRUE(log.contains("field 'levels[1].level.levelTimes[2]' is -50"));
    EXPECT_TRUE(log.contains("field 'levels[2].level.moneyBonuses[3]' is -4"));
    struct Case {
        // BMW850 has no entry in the file at all, unlike the three cars whose entries are faulty.
        Enums::Cars car;
        bool playable;
    } cases[] = {{Enums::Cars::BMW3, false}, {Enums::Cars::I8, false}, {Enums::Cars::X5M, false}, {Enums::Cars::X5, true}, {Enums::Cars::BMW850, false}};
    for (const Case& c : cases) {
        // init() works on the selected car, so the selection comes first. The same manager serves
        // all cases: BMW850 follows the playable X5 and must not keep its table.
        PlayerModel::instance().selectedCar(c.car);
        run.init();
        EXPECT_EQ(run.hasLevels(), c.playable) << Enums::enumName(c.car);
    }
    EXPECT_TRUE(log.contains("no pursuit levels for car BMW850"));
}

} // namespace
} // namespace Tolvane::Testing
