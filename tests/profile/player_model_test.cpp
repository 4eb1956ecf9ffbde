// The player profile over the stored settings: defaults, money rules, caches, the
// traffic high score, the saved world and the install date.
#include <gtest/gtest.h>

#include <chrono>

#include "shared/DateTime.h"
#include "core/GameManager.h"
#include "platform/base/Log.h"
#include "platform/store/StoredSettings.h"
#include "profile/PlayerModel.h"

namespace Tolvane::Testing {
namespace {

using namespace Tolvane::Platform;
using Enums::Currency;

// One shared instance that keeps copies of some values. The tests below count on starting with an
// empty store and unfilled copies, otherwise a value read by an earlier test would show up in a
// later one.
PlayerModel& profile() { return PlayerModel::instance(); }

TEST(PlayerModelTest, AFreshInstallReadsTheDefaults) {
    EXPECT_EQ(profile().money(), 75000);
    EXPECT_EQ(profile().diamond(), 50);
    EXPECT_EQ(profile().selectedCar(), Enums::Cars::X5);
    EXPECT_EQ(profile().selectedCarIndexInMenu(), Enums::Cars::X5);
    EXPECT_EQ(profile().character(), "Vadive");
    EXPECT_EQ(profile().playerName(), "Vudiz");
    EXPECT_EQ(profile().quality(), Enums::Quality::Medium);
    EXPECT_EQ(profile().controlType(), Enums::ControlType::LR);
    EXPECT_EQ(profile().kmMile(), Enums::SpeedType::KMH);
    EXPECT_FLOAT_EQ(profile().soundVolume(), 0.5f);
    EXPECT_FALSE(profile().soundOff());
    EXPECT_EQ(profile().lastChoosedSceneIndex(), 0);
    EXPECT_EQ(profile().lastChoosedTrafficScene(), Enums::TrafficSceneMode::NightTraffic);
    EXPECT_EQ(profile().highScore(), 0);
    // Reading writes nothing but the high score rule and the install date.
    EXPECT_EQ(StoredSettings::keys(), std::vector<std::string>{});
}

// Sets each property through the profile and reads the raw entry behind it. The key, the type and
// the number all matter, because saved profiles are read back by them.
TEST(PlayerModelTest, EveryPropertyIsStoredUnderItsKey) {
    profile().selectedCar(Enums::Cars::BMW850);
    profile().selectedCarIndexInMenu(Enums::Cars::I8);
    profile().playerName("Ana");
    profile().quality(Enums::Quality::High);
    profile().controlType(Enums::ControlType::Wheel);
    profile().kmMile(Enums::SpeedType::MILE);
    profile().lastChoosedSceneIndex(3);
    profile().soundVolume(0.25f);
    profile().soundOff(true);
    profile().lastChoosedTrafficScene(Enums::TrafficSceneMode::SunnyTraffic);
    profile().savedPositionSceneName(Enums::GameWorlds::Arena);
    struct Case {
        const char* key;
        const char* stored;
    };
    // describe() shows the stored type with the value. Enums are saved as their number, so
    // reordering an enum would change the meaning of existing saves: BMW850 is 1, I8 is 4.
    const Case cases[] = {{"selectedCar", "int 1"},      {"carMenuIndex", "int 4"},      {"playerName", "string Ana"},
                          {"quality", "int 3"},          {"controlType", "int 2"},       {"kmmile", "int 1"},
                          {"_scene_index", "int 3"},     {"soundvolume", "float 0.25"},  {"soundoff", "int 1"},
                          {"traffic_scene_index", "int 1"}, {"saved_scene_name_1", "int 4"}};
    for (const Case& c : cases) EXPECT_EQ(StoredSettings::describe(c.key).value_or("none"), c.stored) << c.key;
    StoredSettings::setInt("soundoff", 5); // any non-zero value is on
    EXPECT_TRUE(profile().soundOff());
}

TEST(PlayerModelTest, MoneyNeverGoesNegative) {
    // Spending the exact balance is allowed and leaves 0; one unit more is refused and changes
    // nothing.
    EXPECT_TRUE(profile().spendMoney(75000));
    EXPECT_EQ(profile().money(), 0);
    EXPECT_FALSE(profile().spendMoney(1));
    EXPECT_EQ(profile().money(), 0);
    {
        // The inner block limits the capture to the two negative calls, so each must account for
        // one of the two messages.
        LogCapture log;
        EXPECT_FALSE(profile().spendMoney(-500)); // a negative price is not a gift
        profile().earnCurrency(-500, Currency::Money);
        EXPECT_EQ(profile().money(), 0);
        EXPECT_EQ(log.count("refused a negative amount"), 2u);
    }
    profile().earnCurrency(1200, Currency::Money);
    EXPECT_EQ(profile().money(), 1200);
    // One more than the balance. A refused purchase must not take a part of the money.
    EXPECT_FALSE(profile().spendMoney(1201));
    EXPECT_EQ(profile().money(), 1200);
    EXPECT_TRUE(profile().spendMoney(1200));
    EXPECT_EQ(profile().money(), 0);
    // A balance stops at the largest int rather than wrapping round to a negative one.
    profile().earnCurrency(std::numeric_limits<int>::max(), Currency::Money);
    // The balance is already at the maximum, so the 10 are lost instead of overflowing the int.
    profile().earnCurrency(10, Currency::Money);
    EXPECT_EQ(profile().money(), std::numeric_limits<int>::max());
    // Diamonds go to their own balance; other currencies do nothing.
    profile().earnCurrency(7, Currency::Diamond);
    EXPECT_EQ(profile().diamond(), 57);
    EXPECT_EQ(StoredSettings::getInt("diamond", 0), 57);
    // 9 is neither Money nor Diamond, so both balances must come out unchanged.
    profile().earnCurrency(7, static_cast<Currency>(9));
    EXPECT_EQ(profile().diamond(), 57);
    EXPECT_EQ(profile().money(), std::numeric_limits<int>::max());
}

// The menu car, the diamonds and the traffic scene are read once and then answered from a copy, so
// a later write straight to the store goes unnoticed. The selected car has no copy.
TEST(PlayerModelTest, CachedValuesAreReadFromTheStoreOnce) {
    StoredSettings::setInt("carMenuIndex", 2);
    StoredSettings::setInt("diamond", 9);
    StoredSettings::setInt("traffic_scene_index", 1);
    EXPECT_EQ(profile().selectedCarIndexInMenu(), Enums::Cars::BMWTURBO);
    EXPECT_EQ(profile().diamond(), 9);
    EXPECT_EQ(profile().lastChoosedTrafficScene(), Enums::TrafficSceneMode::SunnyTraffic);
    // These writes bypass the profile. The old answers must remain: menu car 2, 9 diamonds and
    // scene 1.
    StoredSettings::setInt("carMenuIndex", 5);
    StoredSettings::setInt("diamond", 1);
    StoredSettings::setInt("traffic_scene_index", 0);
    EXPECT_EQ(profile().selectedCarIndexInMenu(), Enums::Cars::BMWTURBO);
    EXPECT_EQ(profile().diamond(), 9);
    EXPECT_EQ(profile().lastChoosedTrafficScene(), Enums::TrafficSceneMode::SunnyTraffic);
    // The uncached properties read the store every time.
    StoredSettings::setInt("selectedCar", 3);
    EXPECT_EQ(profile().selectedCar(), Enums::Cars::BMWM3E46);
}

// highScore() returns the larger of the best one-way score and the stored high score, and saves
// the result. With 120 and 80 the record rises to 120, with 50 and 80 it stays at 80.
TEST(PlayerModelTest, HighScoreFollowsTheTrafficBestScore) {
    struct Case {
        int best, stored, expected;
    };
    const Case cases[] = {{120, 80, 120}, {50, 80, 80}, {80, 80, 80}, {0, 0, 0}};
    for (const Case& c : cases) {
        // Both keys change for every case and the result must follow, so the high score may not be
        // answered from a copy.
        StoredSettings::setInt("bestScoreOneWay", c.best);
        StoredSettings::setInt("highScore", c.stored);
        EXPECT_EQ(profile().highScore(), c.expected) << c.best << " / " << c.stored;
        EXPECT_EQ(StoredSettings::getInt("highScore", -1), c.expected);
    }
}

TEST(PlayerModelTest, TheSavedWorldDefaultsToTheManagersChoice) {
    EXPECT_EQ(profile().savedPositionSceneName(), Enums::GameWorlds::DosserdWest);
    // Until a world is saved the getter follows the manager's current choice, so changing that
    // choice changes the answer. A saved world then takes precedence.
    GameManager::instance().choosedSceneName = Enums::GameWorlds::RuzozUvar;
    EXPECT_EQ(profile().savedPositionSceneName(), Enums::GameWorlds::RuzozUvar);
    profile().savedPositionSceneName(Enums::GameWorlds::UrgburgCity);
    EXPECT_EQ(profile().savedPositionSceneName(), Enums::GameWorlds::UrgburgCity);
}

TEST(PlayerModelTest, BadStoredValuesReadAsDefaults) {
    // An entry of the wrong type is not converted but treated as absent: the float 2.0 does not
    // become car 2, nor the int 12 the name "12".
    StoredSettings::setString("money", "lots");
    StoredSettings::setFloat("selectedCar", 2.0f);
    StoredSettings::setInt("playerName", 12);
    EXPECT_EQ(profile().money(), 75000);
    EXPECT_EQ(profile().selectedCar(), Enums::Cars::X5);
    EXPECT_EQ(profile().playerName(), "Vudiz");
    LogCapture log;
    // Here the type is right but the number belongs to no enum member. The default is returned and
    // the log names the key and the value, so that a bad number is not cast to an enum.
    StoredSettings::setInt("selectedCar", 42);
    StoredSettings::setInt("quality", 0);
    EXPECT_EQ(profile().selectedCar(), Enums::Cars::X5);
    EXPECT_EQ(profile().quality(), Enums::Quality::Medium);
    EXPECT_TRUE(log.contains("\"selectedCar\" holds 42"));
    EXPECT_TRUE(log.contains("\"quality\" holds 0"));
}

TEST(PlayerModelTest, TheInstallDateIsStoredOnceInTheFixedForm) {
    // The stored text has whole seconds while the clock has fractions. Without rounding down, a
    // date taken in the same second could appear to lie before this one.
    auto before = std::chrono::floor<std::chrono::seconds>(LocalClock::now());
    DateTime first = profile().getInstallDate();
    std::string stored = StoredSettings::getString("first_installation_datetime_string", "");
    // Has to stop the test on failure, because the next line dereferences the parsed result.
    ASSERT_TRUE(parseDateTime(stored)) << stored;
    EXPECT_EQ(*parseDateTime(stored), std::chrono::floor<std::chrono::seconds>(first));
    EXPECT_GE(std::chrono::floor<std::chrono::seconds>(first), before);
    DateTime second = profile().getInstallDate();
    // The second call answers from the store, so it equals the parsed text exactly, whereas the
    // first result may still carry a fraction of a second.
    EXPECT_EQ(second, *parseDateTime(stored));
    EXPECT_EQ(StoredSettings::getString("first_installation_datetime_string", ""), stored);

    StoredSettings::setString("first_installation_datetime_string", "2020-01-15 08:30:00");
    EXPECT_EQ(formatDateTime(profile().getInstallDate()), "2020-01-15 08:30:00");
    // Another form counts as unparseable: replaced by now, so the day count restarts.
    StoredSettings::setString("first_installation_datetime_string", "15/01/2020 08:30:00");
    DateTime replaced = profile().getInstallDate();
    EXPECT_GE(std::chrono::floor<std::chrono::seconds>(replaced), before);
    // The replacement is written back in the fixed form, so later calls can parse it and the date
    // stays put from then on.
    EXPECT_EQ(StoredSettings::getString("first_installation_datetime_string", ""), formatDateTime(replaced));
}

} // namespace
} // namespace Tolvane::Testing
