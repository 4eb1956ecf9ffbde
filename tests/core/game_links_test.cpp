// The calls that go up the layers: a link the start-up never filled in is one error
// line naming it and the caller's fallback, never a throw.
#include <gtest/gtest.h>

#include "core/GameLinks.h"
#include "core/GameManager.h"
#include "platform/base/Log.h"
#include "spine_fixture.h"

namespace Tolvane::Testing {
namespace {

using Platform::LogCapture;

TEST(GameLinksTest, AnUnlinkedCallLogsItsNameAndFallsBack) {
    GameLinks empty;
    LogCapture log;
    EXPECT_EQ(askLink(empty.pursuitWorldName, "pursuitWorldName", std::string("none"), Enums::PursuitType::Hard), "none");
    callLink(empty.startPursuitRun, "startPursuitRun");
    EXPECT_TRUE(log.contains("game links: pursuitWorldName is not linked"));
    EXPECT_TRUE(log.contains("game links: startPursuitRun is not linked"));

    // Linked, the call goes through with its arguments.
    empty.pursuitWorldName = [](Enums::PursuitType t) { return std::string(Enums::enumName(t)); };
    EXPECT_EQ(askLink(empty.pursuitWorldName, "pursuitWorldName", std::string("none"), Enums::PursuitType::Hard), "Hard");
}

// The game manager with its links taken away: the pursuit entry still records the
// game type and goes to the preloader, and says which link is missing.
TEST_F(SpineTest, TheGameManagerWithoutItsLinksSaysSoAndGoesOn) {
    GameLinks saved = GameLinks::get();
    GameLinks::get() = GameLinks{};
    LogCapture log;
    GameManager::instance().loadPoliceMode();
    EXPECT_EQ(GameManager::instance().gameType, Enums::GameType::Pursuit);
    EXPECT_TRUE(log.contains("game links: startPursuitRun is not linked"));
    EXPECT_TRUE(log.contains("game links: pursuitWorldName is not linked"));
    GameLinks::get() = saved;
}

} // namespace
} // namespace Tolvane::Testing
