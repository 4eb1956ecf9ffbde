// The pursuit's menu pages of the template UI/PursuitPages: the difficulty choice, the
// start page's car and bests, and the refusal of a car that cannot be chased in.

#include <gtest/gtest.h>

#include "core/GameManager.h"
#include "modes/pursuit/PolicePursuitManager.h"
#include "core/PursuitLevelData.h"
#include "modes/pursuit/PursuitPages.h"
#include "modes/pursuit/RecordsScript.h"
#include "platform/base/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/store/StoredSettings.h"
#include "profile/CarData.h"
#include "core/GameData.h"
#include "profile/PlayerModel.h"
#include "pursuit_fixture.h"

namespace Tolvane::Testing {
namespace {

using namespace Tolvane::Platform;

class PursuitPagesTest : public PursuitTest {
protected:
    void SetUp() override {
        // The base class builds the engine, which has to exist before the template is loaded and
        // instantiated.
        PursuitTest::SetUp();
        auto* pages = Resources::load<Template>("UI/PursuitPages");
        // A fatal failure in SetUp keeps the test body from running, so the tests use root, type
        // and start without checking them.
        ASSERT_NE(pages, nullptr);
        root = pages->instantiate();
        ASSERT_NE(root, nullptr);
        type = root->getComponentInChildren<UI::PoliceTypePageScript>(true);
        start = root->getComponentInChildren<UI::PoliceStartPageScript>(true);
        ASSERT_NE(type, nullptr);
        ASSERT_NE(start, nullptr);
    }
    GameObject* root = nullptr;
    UI::PoliceTypePageScript* type = nullptr;
    UI::PoliceStartPageScript* start = nullptr;
};

TEST_F(PursuitPagesTest, TheStartPageShowsTheSelectedCarAndItsBestsAtTheChosenDifficulty) {
    PlayerModel::instance().selectedCar(Enums::Cars::I8);
    // Starting from Local makes the switch to Pursuit visible as the work of show().
    GameManager::instance().gameType = Enums::GameType::Local;
    type->show();
    EXPECT_EQ(GameManager::instance().gameType, Enums::GameType::Pursuit);
    GameManager::instance().pursuitType = Enums::PursuitType::Hard;
    // The keys join car, record and difficulty. The two levels differ, 3 and 5, so a page that
    // read the wrong difficulty would show the wrong number.
    StoredSettings::setInt("I8_Max_Passed_Level_Hard", 3);
    StoredSettings::setInt("I8_Max_Passed_Level_Easy", 5);
    start->show();
    ASSERT_TRUE(start->currentRecords);
    EXPECT_EQ(start->currentRecords->level->text(), "3");
    // This test stores no police count, so the 4 is what the page shows on hard without one.
    EXPECT_EQ(start->currentRecords->policeCarsCount->text(), "4");
    EXPECT_EQ(start->carName->text(), GameData::instance().getCurrentCarData()->carName);
    GameManager::instance().pursuitType = Enums::PursuitType::Easy;
    // The page is shown again after the difficulty changes, since showing it is what fills in the
    // records.
    start->show();
    EXPECT_EQ(start->currentRecords->level->text(), "5") << "each difficulty shows its own bests";
    GameManager::instance().blockRaycast = true;
    start->onBack();
    EXPECT_FALSE(GameManager::instance().blockRaycast) << "leaving releases the menu's raycast block";
}

TEST_F(PursuitPagesTest, ACarWithoutALevelTableIsRefusedWithALogLine) {
    PlayerModel::instance().selectedCar(Enums::Cars::BMW850);
    // Emptying the loaded tables makes the refusal independent of what the data file holds for
    // this car.
    PolicePursuitManager::Instance().levelData->levels.clear();
    LogCapture log;
    start->onStartGame();
    EXPECT_TRUE(log.contains("has no complete pursuit level table; the pursuit is refused"));
    // The type page is not shown in this test, so only onStartGame() could have switched the game
    // to Pursuit.
    EXPECT_NE(GameManager::instance().gameType, Enums::GameType::Pursuit) << "no pursuit was started";
}

} // namespace
} // namespace Tolvane::Testing
