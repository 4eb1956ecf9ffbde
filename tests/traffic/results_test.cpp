// The results of a run: the money of each counter, the total shown and paid once,
// the panel a second of real time after the crash; the traffic page's day or night.

#include <string>

#include "core/GameManager.h"
#include "core/WorldManager.h"
#include "platform/engine/Resources.h"
#include "modes/traffic/GameOverPanel.h"
#include "modes/traffic/TrafficPageScript.h"
#include "modes/traffic/TrafficPayout.h"
#include "platform/ui/Graphic.h"
#include "profile/PlayerModel.h"
#include "traffic_fixture.h"

namespace Tolvane::Testing {
namespace {

// Each part is cut to a whole number before the sum. In the first row 12.7 x 1, 3 x 10, 4.6 x 2
// and 2.5 x 3 give 12, 30, 9 and 7, so the total is 58, while the uncut products would add up to
// 59.4. In the third row 0.99, 0.8 and 0.9 each become 0 and the total stays 0, though together
// they exceed 2. The last row passes the range of an int in both the part and the total, and both
// must stop at 2147483647 instead of wrapping.
TEST(TrafficPayoutTest, EachCounterEarnsItsMoneyAndTheTotalIsTheSumOfAllFour) {
    struct Case {
        const char* what;
        float d;
        int n;
        float h, o;
        TrafficMultipliers m;
        int distance, nearMiss, highSpeed, opposite, total;
    } cases[] = {
        {"every counter", 12.7f, 3, 4.6f, 2.5f, {1, 10, 2, 3}, 12, 30, 9, 7, 58},
        {"no near miss, no overspeed", 12.7f, 0, 0, 0, {1, 10, 2, 3}, 12, 0, 0, 0, 12},
        {"parts below one round down to nothing", 0.99f, 0, 0.4f, 0.3f, {1, 10, 2, 3}, 0, 0, 0, 0, 0},
        {"zero multipliers", 50, 9, 30, 30, {0, 0, 0, 0}, 0, 0, 0, 0, 0},
        {"a huge run stops at the largest int", 3e9f, 0, 0, 0, {1, 0, 0, 0}, 2147483647, 0, 0, 0, 2147483647},
    };
    // The expectations do not abort, so one wrong row still lets the others run, and the streamed
    // text names the row that failed.
    for (const Case& c : cases) {
        TrafficPayout p = TrafficPayout::of(c.d, c.n, c.h, c.o, c.m);
        EXPECT_EQ(p.distanceMoney, c.distance) << c.what;
        EXPECT_EQ(p.nearMissMoney, c.nearMiss) << c.what;
        EXPECT_EQ(p.highSpeedMoney, c.highSpeed) << c.what;
        EXPECT_EQ(p.oppositeMoney, c.opposite) << c.what;
        EXPECT_EQ(p.total, c.total) << c.what;
    }
}

// Builds a results panel with its texts by hand, under the same multipliers as the first row of
// the table above, so that the run 12.7, 3, 4.6, 2.5 is worth 58 here too.
class ResultsTest : public TrafficTest {
protected:
    void SetUp() override {
        TrafficTest::SetUp();
        manager->distanceMoney = 1;
        manager->nearMissMoney = 10;
        manager->highSpeedMoney = 2;
        manager->oppositeMoney = 3;
        GameObject* g = GameObject::create("Results");
        // The object stays inactive until the content and the texts are assigned, so the panel
        // first becomes active with its references complete.
        g->setActive(false);
        content = GameObject::create("Content");
        content->setParent(g, false);
        // The content starts hidden. Its active flag is how the tests tell whether the results are
        // on show yet.
        content->setActive(false);
        panel = g->addComponent<GameOverPanel>();
        panel->content = content;
        // Pointers to the panel's own references let one loop create and assign all eight texts.
        // The opposite lane has no text in this list; its money is seen only as part of the total.
        Ref<Text>* fields[] = {&panel->totalScore, &panel->totalDistance, &panel->totalNearMiss,
                               &panel->totalOverspeed, &panel->totalDistanceMoney, &panel->totalNearMissMoney,
                               &panel->totalOverspeedMoney, &panel->totalMoney};
        for (Ref<Text>* f : fields) {
            GameObject* t = GameObject::create("Text");
            t->setParent(content, false);
            *f = t->addComponent<Text>();
        }
        g->setActive(true);
    }
    // Puts a player in lane 0 and gives it the counters of a finished run. The frame comes first
    // because the handler records its start in its first step; the counters are written after it,
    // so no step changes them before the caller lets the player die.
    TrafficPlayer* run(float d, int n, float h, float o, float score) {
        TrafficPlayer* p = player({2.1f, 0, 0});
        engine->runFrames(1, 0.02f);
        p->distance = d;
        p->nearMiss = n;
        p->highSpeed = h;
        p->opposite = o;
        p->score = score;
        return p;
    }
    GameOverPanel* panel = nullptr;
    GameObject* content = nullptr;
};

TEST_F(ResultsTest, TheCrashPaysTheTotalOnceAndThePanelShowsItASecondLaterAtTimeScaleZero) {
    // The model's money is compared with its value before the run, since this test does not set
    // it. The stored amount can be compared directly, because the fixture empties the store first.
    const int money = PlayerModel::instance().money();
    TrafficPlayer* p = run(12.7f, 3, 4.6f, 2.5f, 345.8f);
    // With the time scale at 0 scaled time stands still, so a delay counted in game time would
    // never end. The panel has to count real time.
    Time::timeScale(0);
    p->die();
    // Paid at once: leaving now loses nothing.
    EXPECT_EQ(StoredSettings::getInt("Currency", -1), 58);
    EXPECT_EQ(PlayerModel::instance().money(), money + 58);
    engine->runFrames(50, 0.018f); // 0.9 s of real time
    EXPECT_FALSE(content->activeSelf());
    // The 60 frames now add up to 60 x 0.018 = 1.08 s, just past the delay, after 0.9 s had left
    // the content hidden.
    engine->runFrames(10, 0.018f); // past 1 s
    ASSERT_TRUE(content->activeSelf());
    // The score loses its fraction (345.8 shows as 345), the distance shows two decimals and the
    // overspeed time one.
    EXPECT_EQ(panel->totalScore->text(), "345");
    EXPECT_EQ(panel->totalDistance->text(), "12.70");
    EXPECT_EQ(panel->totalNearMiss->text(), "3");
    EXPECT_EQ(panel->totalOverspeed->text(), "4.6");
    EXPECT_EQ(panel->totalDistanceMoney->text(), "12");
    EXPECT_EQ(panel->totalNearMissMoney->text(), "30");
    EXPECT_EQ(panel->totalOverspeedMoney->text(), "9");
    EXPECT_EQ(panel->totalMoney->text(), "58");
    // The same run reported again pays nothing more.
    TrafficPlayer::playerDied().invoke(p);
    // These 80 frames last 1.6 s, longer than the panel's delay, so a second payment made late
    // would show up as well as an immediate one.
    engine->runFrames(80, 0.02f);
    EXPECT_EQ(StoredSettings::getInt("Currency", -1), 58);
    EXPECT_EQ(PlayerModel::instance().money(), money + 58);
    Time::timeScale(1);
}

// Payment depends on the panel being active when the player dies. The first run would earn 5 and
// leaves the 100 alone; the second earns 5 (5.5 cut) plus 10 for one near miss, which gives 115.
TEST_F(ResultsTest, ADisabledPanelPaysNothingAndTheNextRunPaysOnTop) {
    StoredSettings::setInt("Currency", 100);
    panel->gameObject().setActive(false);
    run(5, 0, 0, 0, 10)->die();
    EXPECT_EQ(StoredSettings::getInt("Currency", -1), 100);
    panel->gameObject().setActive(true);
    // This is a new player object, so paying a run once must not stop a later run from being paid.
    run(5.5f, 1, 0, 0, 10)->die();
    EXPECT_EQ(StoredSettings::getInt("Currency", -1), 100 + 5 + 10);
    // The payout kept by the panel is that of the last run alone, without the 100 that was there
    // before.
    EXPECT_EQ(panel->payout().total, 15);
}

// Follows the choice through the store: the page writes it, the model reads it back, and the game
// manager picks the world from it.
TEST_F(TrafficTest, TheTrafficPageStoresTheChoiceAndTheTrafficModeLoadsIt) {
    GameObject* g = GameObject::create("TrafficPage");
    g->setActive(false);
    auto* page = g->addComponent<UI::TrafficPageScript>();
    auto text = [&](const char* name) {
        GameObject* t = GameObject::create(name);
        t->setParent(g, false);
        return t->addComponent<Text>();
    };
    auto image = [&](const char* name) {
        GameObject* t = GameObject::create(name);
        t->setParent(g, false);
        return t->addComponent<Image>();
    };
    page->dayText = text("Day");
    page->nightText = text("Night");
    page->scoreText = text("Score");
    page->dayBorderImage = image("DayBorder");
    page->nightBorderImage = image("NightBorder");
    StoredSettings::setInt("bestScoreOneWay", 1234);
    page->show();
    // First time: night, the stored default.
    EXPECT_EQ(page->scoreText->text(), "High Score : 1234");
    // The chosen side has the page's first colour and its border on; the other side has the second
    // colour and its border off. Pressing the day button has to swap all four.
    EXPECT_EQ(page->nightText->color(), page->color);
    EXPECT_EQ(page->dayText->color(), page->color2);
    EXPECT_TRUE(page->nightBorderImage->enabled());
    EXPECT_FALSE(page->dayBorderImage->enabled());
    page->onSunny();
    // Day is stored as 1. The default of -1 would show that nothing had been written.
    EXPECT_EQ(StoredSettings::getInt(PlayerModel::kTrafficSceneKey, -1), 1);
    EXPECT_EQ(page->dayText->color(), page->color);
    EXPECT_EQ(page->nightText->color(), page->color2);
    EXPECT_TRUE(page->dayBorderImage->enabled());
    EXPECT_FALSE(page->nightBorderImage->enabled());
    // The choice is what the traffic mode loads.
    PlayerModel::instance()._lastChoosedTrafficScene = -1; // as after a restart: read from the store
    // The fixture runs in an empty world. Loading a real one by name needs the asset root and then
    // the build list, in that order.
    Resources::root(TOLVANE_DEFAULT_ASSETS);
    ASSERT_TRUE(Worlds::loadBuildList());
    GameManager::instance().loadTrafficMode();
    // The world may take several frames to load. The loop gives it at most 300 frames, 6 s of game
    // time, and if that is not enough the next expectation fails instead of the test hanging.
    for (int i = 0; i < 300 && !Worlds::isLoaded("SunnyTraffic"); ++i) engine->runFrames(1, 0.02f);
    // The list must hold this one name, so the fixture's Highway world has to be gone, not merely
    // joined by the new one.
    EXPECT_EQ(Worlds::loadedNames(), std::vector<std::string>{"SunnyTraffic"});
    ASSERT_NE(TrafficManager::instance(), nullptr);
    EXPECT_FALSE(TrafficManager::instance()->night);
}

} // namespace
} // namespace Tolvane::Testing
