// The pursuit run: police counts, the level advance and its pay, the top level
// repeating, a second run, the records kept per car and difficulty, and the formats.

#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "core/GameManager.h"
#include "modes/pursuit/PolicePursuitManager.h"
#include "core/PursuitLevelData.h"
#include "modes/pursuit/PursuitLevelInfoScript.h"
#include "modes/pursuit/RecordsScript.h"
#include "platform/engine/GameObject.h"
#include "platform/store/StoredSettings.h"
#include "platform/ui/Graphic.h"
#include "profile/PlayerModel.h"
#include "pursuit_fixture.h"
#include "vehicles/DamageCollisionScript.h"

namespace Tolvane::Testing {
namespace {

using Enums::PursuitType;
using Platform::StoredSettings;
using R = RecordsScript::RecordType;

// Each test gets a fresh run with the BMW3 selected. The run is one shared instance, so the init()
// in SetUp is what clears the level, pay, health, distance and time an earlier test left in it.
// Expected times and bonuses are read from the level table the run itself uses, so retuning that
// data doesn't break the tests.
class RunStateTest : public PursuitTest {
protected:
    void SetUp() override {
        PursuitTest::SetUp();
        PlayerModel::instance().selectedCar(Enums::Cars::BMW3);
        run.init();
        // With no levels currentPursuitLevel() is null and time() and bonus() would dereference
        // it. A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(run.hasLevels());
    }
    PolicePursuitManager& run = PolicePursuitManager::Instance();
    // The index is a zero-based level, as in CurrentLevel(), and isn't checked here.
    float time(int i) const { return run.currentPursuitLevel()->levelTimes[static_cast<std::size_t>(i)]; }
    int bonus(int i) const { return run.currentPursuitLevel()->moneyBonuses[static_cast<std::size_t>(i)]; }
};

TEST_F(RunStateTest, PoliceCountsFollowTheDifficultyAndTheLevel) {
    // The rows fit level + 1 on Easy, 2 * level + 1 on Normal and 3 * level + 4 on Hard: Hard at
    // level 6 gives 18 + 4 = 22 cars.
    struct Case {
        PursuitType type;
        int level, police;
    } cases[] = {{PursuitType::Easy, 0, 1}, {PursuitType::Easy, 6, 7},  {PursuitType::Normal, 0, 1},
                 {PursuitType::Normal, 3, 7}, {PursuitType::Hard, 0, 4}, {PursuitType::Hard, 6, 22}};
    for (const Case& c : cases) {
        GameManager::instance().pursuitType = c.type;
        // The level is set directly instead of being reached through passedLevel(), so a row
        // doesn't depend on the one before it.
        run.CurrentLevel(c.level);
        EXPECT_EQ(run.CurrentPoliceCarsCount(), c.police) << Enums::enumName(c.type) << " level " << c.level;
    }
}

TEST_F(RunStateTest, PassingLevelsPaysEachBonusOnceThroughTheProfileAndSumsTheTimes) {
    const int start = PlayerModel::instance().money();
    // Three passes from level 0 pay the bonuses of levels 0, 1 and 2 and end on level 3. The
    // countdown is then that of level 3, which isn't yet part of the passed time.
    for (int i = 0; i < 3; ++i) run.passedLevel();
    EXPECT_EQ(run.CurrentLevel(), 3);
    EXPECT_EQ(run.earnedMoney, bonus(0) + bonus(1) + bonus(2));
    // Comparing the balance with its starting value catches a bonus paid twice, or one counted in
    // earnedMoney without reaching the profile.
    EXPECT_EQ(PlayerModel::instance().money(), start + bonus(0) + bonus(1) + bonus(2));
    EXPECT_FLOAT_EQ(run.PassedTime(), time(0) + time(1) + time(2));
    EXPECT_FLOAT_EQ(run.TimerTime(), time(3));
    EXPECT_EQ(run.CurrentStarCount(), 3);
}

TEST_F(RunStateTest, TheTopLevelRepeatsWithTheLastBonusAndItsOwnCountdown) {
    // Six passes lead from level 0 to level 6, the top one.
    for (int i = 0; i < 6; ++i) run.passedLevel();
    ASSERT_EQ(run.CurrentLevel(), PursuitLevelData::maxLevel);
    // The totals are noted at the top level, so the checks below measure the seventh pass alone.
    // That pass stays on level 6 and adds the time and bonus of index 5 again, while the countdown
    // restarts from index 6.
    const int money = PlayerModel::instance().money();
    const int earned = run.earnedMoney;
    const float passed = run.PassedTime();
    run.passedLevel();
    EXPECT_EQ(run.CurrentLevel(), 6);
    EXPECT_FLOAT_EQ(run.PassedTime(), passed + time(5));
    EXPECT_EQ(run.earnedMoney, earned + bonus(5));
    EXPECT_EQ(PlayerModel::instance().money(), money + bonus(5));
    EXPECT_FLOAT_EQ(run.TimerTime(), time(6));
}

TEST_F(RunStateTest, ASecondRunStartsFromScratch) {
    run.passedLevel();
    // Every value checked below is first moved away from its starting value, or the test would
    // pass even if init() reset nothing.
    run.carHealth = 30;
    run.PassedDistance(900);
    run.init();
    EXPECT_EQ(run.CurrentLevel(), 0);
    EXPECT_FLOAT_EQ(run.carHealth, 100);
    EXPECT_FLOAT_EQ(run.PassedDistance(), 0);
    EXPECT_FLOAT_EQ(run.PassedTime(), 0);
    EXPECT_EQ(run.earnedMoney, 0);
    EXPECT_FLOAT_EQ(run.TimerTime(), time(0));
}

TEST_F(RunStateTest, ACarWithoutALevelEntryIsRefusedNotRunOnAnEmptyTable) {
    // The level data is cached: put it back for whatever runs next in this process.
    const auto kept = run.levelData->levels;
    run.levelData->levels.clear();
    run.init();
    // These checks are EXPECT and not ASSERT: they carry on after a failure, so the table is still
    // put back at the end.
    EXPECT_FALSE(run.hasLevels());
    EXPECT_EQ(run.currentPursuitLevel(), nullptr);
    run.passedLevel(); // reads nothing outside the table
    EXPECT_FLOAT_EQ(run.TimerTime(), 0);
    run.levelData->levels = kept;
}

// Fractions are cut off, not rounded: 59.9 stays 00:59 and 125.7 is two minutes and 5.7 seconds,
// shown as 02:05. A negative time shows as zero.
TEST_F(RunStateTest, TimesAreMinutesAndSeconds) {
    struct Case {
        float t;
        const char* text;
    } cases[] = {{125.7f, "02:05"}, {600, "10:00"}, {59.9f, "00:59"}, {0, "00:00"}, {-3, "00:00"}};
    for (const Case& c : cases) EXPECT_EQ(PolicePursuitManager::formatTime(c.t), c.text) << c.t;
}

// For 65.5 the minute leaves 5.5 seconds, which round to 06, and the fraction gives 50 hundredths.
// The colons belong to the minute and second texts. The times used are exact in binary, so no
// float error disturbs the hundredths.
TEST_F(RunStateTest, TheCountdownShowsMinutesRoundedSecondsAndHundredths) {
    struct Case {
        float t;
        const char *mm, *ss, *ms;
    } cases[] = {{65.5f, "01:", "06:", "50"}, {0, "00:", "00:", "00"}, {125.25f, "02:", "05:", "25"}};
    for (const Case& c : cases) {
        std::string mm, ss, ms;
        PursuitLevelInfoScript::timerTexts(c.t, mm, ss, ms);
        EXPECT_EQ(mm, c.mm) << c.t;
        EXPECT_EQ(ss, c.ss) << c.t;
        EXPECT_EQ(ms, c.ms) << c.t;
    }
}

// ---------------------------------------------------------------- records

TEST_F(RunStateTest, RecordsAreStoredOnlyWhenStrictlyGreaterEachOnItsOwn) {
    GameManager::instance().pursuitType = PursuitType::Normal;
    RecordsScript& records = RecordsScript::Instance();
    // The arguments are passed time, level, police cars, distance in kilometres and money, in that
    // order.
    records.registerRecords(100, 4, 9, 2.5f, 3000);
    // A key is made of the car, the record and the difficulty, which is why changing pursuitType
    // is enough to reach another set of records.
    EXPECT_EQ(StoredSettings::getInt("BMW3_Max_Passed_Level_Normal"), 4);
    EXPECT_FLOAT_EQ(StoredSettings::getFloat("BMW3_Max_Passed_Time_Normal"), 100);
    // A shorter run at a lower level may still raise the distance.
    records.registerRecords(90, 2, 5, 3.0f, 3000);
    // get() returns a variant, and std::get throws on the wrong type: level, police cars and money
    // are int, time and distance are float.
    EXPECT_EQ(std::get<int>(records.get(R::level, "BMW3")), 4);
    EXPECT_FLOAT_EQ(std::get<float>(records.get(R::passedTime, "BMW3")), 100);
    EXPECT_EQ(std::get<int>(records.get(R::policeCarsCount, "BMW3")), 9);
    EXPECT_FLOAT_EQ(std::get<float>(records.get(R::passedDistance, "BMW3")), 3.0f);
    EXPECT_EQ(std::get<int>(records.get(R::money, "BMW3")), 3000);
    // The other difficulties keep their own (default) records.
    GameManager::instance().pursuitType = PursuitType::Hard;
    EXPECT_EQ(std::get<int>(records.get(R::level, "BMW3")), 0);
    // The default police count isn't zero but what level 0 of that difficulty sends: 4 on Hard, 1
    // on Easy.
    EXPECT_EQ(std::get<int>(records.get(R::policeCarsCount, "BMW3")), 4);
    GameManager::instance().pursuitType = PursuitType::Easy;
    EXPECT_EQ(std::get<int>(records.get(R::policeCarsCount, "BMW3")), 1);
}

TEST_F(RunStateTest, AnEqualValueLeavesTheStoredRecordUntouched) {
    GameManager::instance().pursuitType = PursuitType::Easy;
    StoredSettings::setInt("BMW3_Max_Earned_Money_Easy", 500);
    StoredSettings::setInt("BMW3_Max_Police_Cars_Count_Easy", 1);
    // Each argument equals what is stored or, for the time and level, the default of 0. A
    // comparison with >= would write the two missing keys.
    RecordsScript::Instance().registerRecords(0, 0, 1, 0, 500);
    // Nothing was written: a default-valued record stays absent.
    EXPECT_FALSE(StoredSettings::hasKey("BMW3_Max_Passed_Time_Easy"));
    EXPECT_FALSE(StoredSettings::hasKey("BMW3_Max_Passed_Level_Easy"));
    EXPECT_EQ(StoredSettings::getInt("BMW3_Max_Earned_Money_Easy"), 500);
}

TEST_F(RunStateTest, ARecordStoredWithAnotherTypeReadsAsItsDefault) {
    GameManager::instance().pursuitType = PursuitType::Hard;
    StoredSettings::setString("BMW3_Max_Passed_Level_Hard", "lots");
    StoredSettings::setInt("BMW3_Max_Passed_Time_Hard", 77);
    RecordsScript& records = RecordsScript::Instance();
    EXPECT_EQ(std::get<int>(records.get(R::level, "BMW3")), 0);
    EXPECT_FLOAT_EQ(std::get<float>(records.get(R::passedTime, "BMW3")), 0);
    // 12 s only becomes the record because the stored int 77 reads as 0; were it taken as a time,
    // 12 would not beat it. The new values replace the wrongly typed ones.
    records.registerRecords(12, 1, 4, 0, 0);
    EXPECT_EQ(std::get<int>(records.get(R::level, "BMW3")), 1);
    EXPECT_FLOAT_EQ(std::get<float>(records.get(R::passedTime, "BMW3")), 12);
}

TEST_F(RunStateTest, TheStartPagePanelShowsTheBestsInThePlayersUnit) {
    GameManager::instance().pursuitType = PursuitType::Hard;
    auto* panelObject = Platform::GameObject::create("Records");
    auto* panel = panelObject->addComponent<Records>();
    auto makeText = [&](const char* name) {
        auto* t = Platform::GameObject::create(name)->addComponent<Platform::Text>();
        return t;
    };
    panel->level = makeText("L");
    panel->passedTime = makeText("T");
    panel->policeCarsCount = makeText("P");
    panel->passedDistance = makeText("D");
    panel->earnedMoney = makeText("M");
    // A car that never ran a pursuit.
    RecordsScript::Instance().initRecordsPopUp(panel);
    EXPECT_EQ(panel->level->text(), "0");
    EXPECT_EQ(panel->earnedMoney->text(), "0");
    EXPECT_EQ(panel->passedTime->text(), "00:00");
    EXPECT_EQ(panel->passedDistance->text(), "0.0 km");
    // Without a record this shows the Hard default, unlike the zeros of the other texts.
    EXPECT_EQ(panel->policeCarsCount->text(), "4");
    // 754 s shows as whole hours and minutes; the mile unit converts the kilometres.
    StoredSettings::setFloat("BMW3_Max_Passed_Time_Hard", 754);
    StoredSettings::setFloat("BMW3_Max_Passed_Distance_Hard", 3.24f);
    RecordsScript::Instance().initRecordsPopUp(panel);
    // 754 s are 12 whole minutes and 34 s; the seconds are dropped and the hours are 0.
    EXPECT_EQ(panel->passedTime->text(), "00:12");
    EXPECT_EQ(panel->passedDistance->text(), "3.2 km");
    PlayerModel::instance().kmMile(Enums::SpeedType::MILE);
    // The texts are written by this call, so the panel is filled again after the unit changes.
    RecordsScript::Instance().initRecordsPopUp(panel);
    EXPECT_EQ(panel->passedDistance->text(), "2.0 mi") << "3.24 km are 2.0 mi; the store keeps kilometres";
    EXPECT_FLOAT_EQ(StoredSettings::getFloat("BMW3_Max_Passed_Distance_Hard"), 3.24f);
    RecordsScript::Instance().initRecordsPopUp(nullptr); // no panel: nothing happens
}

TEST_F(RunStateTest, TheEndOfARunOffersKilometresToTheRecordsOfItsCar) {
    GameManager::instance().pursuitType = PursuitType::Normal;
    run.passedLevel();
    run.PassedDistance(1000); // world units: 2.5 km
    run.finishGame();         // no session running: only a log line besides the records
    EXPECT_FLOAT_EQ(StoredSettings::getFloat("BMW3_Max_Passed_Distance_Normal"), 2.5f);
    EXPECT_EQ(StoredSettings::getInt("BMW3_Max_Passed_Level_Normal"), 1);
    // One pass leads to level 1, and Normal sends 2 * 1 + 1 = 3 cars there.
    EXPECT_EQ(StoredSettings::getInt("BMW3_Max_Police_Cars_Count_Normal"), 3);
    EXPECT_EQ(StoredSettings::getInt("BMW3_Max_Earned_Money_Normal"), bonus(0));
}

// ---------------------------------------------------------------- damage bands

TEST(DamageBands, PoliceSpeedDecidesTheDamageAndASlowContactRepeatsThePrevious) {
    // Below 10 the previous damage is returned. From 10 it is 5, from 30 it is 10, from 80 it is
    // 15 and from 100 it is 20, each limit belonging to the higher band. The row 29.9 after 20
    // gives 5, so from 10 upwards the previous damage no longer counts.
    struct Case {
        float speed;
        int previous, damage;
    } cases[] = {{9, 0, 0},   {9, 15, 15}, {0, 10, 10},  {10, 0, 5},   {29.9f, 20, 5}, {30, 0, 10},
                 {79.9f, 0, 10}, {80, 0, 15}, {99.9f, 0, 15}, {100, 0, 20}, {240, 5, 20}};
    for (const Case& c : cases)
        EXPECT_EQ(DamageCollisionScript::damageFor(c.speed, c.previous), c.damage) << c.speed << " after " << c.previous;
}

TEST_F(RunStateTest, AnObjectTouchesOnceWhateverNumberOfColliderPairsTouch) {
    auto* police = Platform::GameObject::create("Police");
    auto* other = Platform::GameObject::create("Other");
    // The counter keeps a count per object. enter() is true only when the count leaves zero, and
    // exit() only when it returns to zero.
    TouchCounter t;
    EXPECT_TRUE(t.enter(police));
    EXPECT_FALSE(t.enter(police)) << "a second collider of the same car";
    EXPECT_TRUE(t.enter(other));
    // Two pairs were entered, so one is still touching after this exit; the next exit ends the
    // contact.
    EXPECT_FALSE(t.exit(police));
    EXPECT_TRUE(t.touching(police));
    EXPECT_TRUE(t.exit(police));
    EXPECT_FALSE(t.touching(police));
    EXPECT_TRUE(t.enter(police)) << "a new contact after the car left";
    // Leaving without having entered is no end of a contact.
    EXPECT_FALSE(t.exit(Platform::GameObject::create("Never")));
}

} // namespace
} // namespace Tolvane::Testing
