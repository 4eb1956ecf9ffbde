// The pursuit in the game's real Game world and pursuit worlds: the police of the
// start held back until the intro ends, the police of each level, the countdown's
// end, the repair sets and the level-failed sequence.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "modes/pursuit/PoliceDashboardUI.h"
#include "modes/pursuit/PolicePursuitManager.h"
#include "modes/pursuit/PursuitScreens.h"
#include "modes/pursuit/RealTimePursuitLevelsManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/store/StoredSettings.h"
#include "platform/vehicle/AICarController.h"
#include "platform/vehicle/CarController.h"
#include "profile/PlayerModel.h"
#include "pursuit_fixture.h"
#include "session/GameScript.h"
#include "session/ui/GameMenuManager.h"
#include "vehicles/DamageCollisionScript.h"

namespace Tolvane::Testing {
namespace {

using namespace Tolvane::Platform;
using Enums::PursuitType;
using UI::GameUI::GameMenuManager;

// Runs real pursuits and steers them from outside: the tests write health, level and countdown
// straight into the run and then let frames pass or call the level manager. Both manager
// references are bound when the fixture is constructed, before SetUp builds the engine, and serve
// every pursuit within a test.
class PursuitSessionTest : public PursuitTest {
protected:
    // Starts a pursuit and runs until its start police stand on the road and the
    // player's car is out (the countdown begins).
    void start(PursuitType type) {
        // loadPoliceMode() takes no arguments, so the car and the difficulty have to be set before
        // it is called.
        PlayerModel::instance().selectedCar(Enums::Cars::BMW3);
        gm.pursuitType = type;
        gm.loadPoliceMode();
        // The checks run from the session outward because each pointer may still be null while the
        // world loads. The limit of 1800 frames is 30 s of game time.
        ASSERT_GT(framesUntil([this] {
                      return session() && session()->policeHolder && police().size() > 0 && gm.carController &&
                             gm.carController->gameObject().activeInHierarchy();
                  }, 1800), 0);
        frames(2);
    }
    GameScript* session() { return gm.gameScript.get(); }
    // The list keeps the order of the holder's children, which the tests rely on: on hard, 0 to 3
    // are the start cars and 4 to 6 those of the first passed level. Cars that are no longer alive
    // are left out even if the holder still lists them.
    std::vector<GameObject*> police() {
        std::vector<GameObject*> out;
        if (session() && session()->policeHolder)
            for (GameObject* c : session()->policeHolder->children())
                if (c->alive()) out.push_back(c);
        return out;
    }
    // Drops the height, so a car settling on its wheels does not count as having moved.
    static Vector3 flat(Vector3 v) { return {v.x, 0, v.z}; }
    GameManager& gm = GameManager::instance();
    PolicePursuitManager& run = PolicePursuitManager::Instance();
};

TEST_F(PursuitSessionTest, AHardChaseStartsWithFourPoliceHeldBackUntilTheIntroEnds) {
    start(PursuitType::Hard);
    std::vector<GameObject*> cars = police();
    ASSERT_EQ(cars.size(), 4u);
    GameObject* positions = session()->policePositionsHolder.get();
    ASSERT_NE(positions, nullptr);
    std::vector<Vector3> startAt;
    for (std::size_t i = 0; i < cars.size(); ++i) {
        EXPECT_TRUE(cars[i]->compareTag("Police"));
        // The name carries the level and the car's number within it: the third start car contains
        // "_0_ 2".
        EXPECT_NE(cars[i]->name().find("_0_ " + std::to_string(i)), std::string::npos) << cars[i]->name();
        EXPECT_LT((flat(cars[i]->position()) - flat(positions->child(i)->position())).magnitude(), 1.0f) << i;
        EXPECT_FALSE(cars[i]->getComponent<AICarController>()->enabled()) << "held back until the intro ends";
        startAt.push_back(cars[i]->position());
    }
    auto* intro = session()->policePursuitCameraScript.get();
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->target.get(), cars[0]) << "the first police car is the intro camera's target";
    EXPECT_FALSE(GameScript::inputsOpen());
    // This flag marks the end of the intro, and the other tests wait for it too. The wait below
    // takes about 4.8 s, or 288 frames, well inside its limit of 600.
    EXPECT_FALSE(gm.pursuitLevelTimer);

    // The countdown (4 s) and the intro move (0.8 s) with everyone standing.
    ASSERT_GT(framesUntil([this] { return gm.pursuitLevelTimer; }, 600), 0);
    for (std::size_t i = 0; i < cars.size(); ++i)
        EXPECT_LT((flat(cars[i]->position()) - flat(startAt[i])).magnitude(), 0.5f) << "police " << i << " stood still";
    EXPECT_TRUE(GameScript::inputsOpen());
    auto* counter = Worlds::findObjectOfType<PoliceDashboardUI>();
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->posIndex->text(), "4x") << "the police counter shortly after the start";
    EXPECT_FALSE(session()->policePursuitCameraScript) << "the intro camera is gone";
    EXPECT_TRUE(session()->vehicleCamera->activeSelf());
    frames(1); // the held police look at the flag once a frame
    for (GameObject* c : cars) EXPECT_TRUE(c->getComponent<AICarController>()->enabled());
    EXPECT_TRUE(session()->policeAudio->enabled()) << "the siren sounds once the chase runs";

    // The police really come for the player's car, not only along waypoints.
    GameObject& player = gm.carController->gameObject();
    // The test gives no driving input, so the police have to close the gap themselves. From 40 m
    // away, for example, the car must be nearer than 35 m after 3 s.
    const float before = (flat(cars[1]->position()) - flat(player.position())).magnitude();
    seconds(3);
    EXPECT_LT((flat(cars[1]->position()) - flat(player.position())).magnitude(), before - 5.0f);
    EXPECT_EQ(cars[0]->getComponent<AICarController>()->currentTarget(), &player);
}

TEST_F(PursuitSessionTest, APassedLevelBringsMorePoliceThatChaseAtOnce) {
    start(PursuitType::Hard);
    ASSERT_GT(framesUntil([this] { return gm.pursuitLevelTimer; }, 600), 0);
    auto* levels = RealTimePursuitLevelsManager::Instance();
    ASSERT_NE(levels, nullptr);
    // A countdown at exactly 0 has not run out.
    run.TimerTime(0);
    // checkGame() is called by hand with no frame in between, so it sees exactly the value just
    // set and not one lowered by a frame's time.
    levels->checkGame();
    EXPECT_EQ(run.CurrentLevel(), 0);
    run.TimerTime(-0.01f);
    levels->checkGame();
    EXPECT_EQ(run.CurrentLevel(), 1);
    // The level-passed message grows in 0.3 s, shrinks in the next 0.3 s and goes 4 s later.
    auto* message = GameMenuManager::instance()->messageEngine->getPage<UI::GameUI::PolicePassLevelMessageScript>();
    ASSERT_NE(message, nullptr);
    GameObject& background = message->background->gameObject();
    EXPECT_EQ(message->level->text(), "1");
    seconds(0.3f);
    EXPECT_NEAR(background.localScale().x, 1.0f, 0.05f);
    EXPECT_TRUE(GameMenuManager::instance()->isMessageActive<UI::GameUI::PolicePassLevelMessageScript>());
    seconds(0.3f);
    // The message is shrunk to nothing here but its object is still active; switching it off is a
    // separate, later step.
    EXPECT_NEAR(background.localScale().x, 0.0f, 0.05f);
    // This brings the time since opening to 0.3 + 0.3 + 3.6 = 4.2 s, just before the switch-off at
    // 4.3 s. The next half second goes past it, to 4.7 s.
    seconds(3.6f);
    EXPECT_TRUE(message->gameObject().activeSelf());
    seconds(0.5f);
    EXPECT_FALSE(message->gameObject().activeSelf()) << "switched off 4.3 s after it opened";
    ASSERT_EQ(police().size(), 7u) << "3 more on hard";
    // The list is fetched anew because the new cars joined the holder after the pass.
    std::vector<GameObject*> cars = police();
    for (std::size_t i = 4; i < 7; ++i) {
        // Numbering starts again at 0 for each level, so the cars at 4, 5 and 6 are numbers 0, 1
        // and 2 of level 1.
        EXPECT_NE(cars[i]->name().find("_1_ " + std::to_string(i - 4)), std::string::npos) << cars[i]->name();
        EXPECT_TRUE(cars[i]->getComponent<AICarController>()->enabled()) << "no wait for an intro";
        EXPECT_TRUE(cars[i]->getComponent<AudioSource>()->enabled());
    }
    EXPECT_EQ(run.CurrentPoliceCarsCount(), 7);
}

TEST_F(PursuitSessionTest, RepairSetsComeOnTheMinuteTicksFromLevelOneAndOnePickupClearsThem) {
    start(PursuitType::Easy);
    auto* levels = RealTimePursuitLevelsManager::Instance();
    ASSERT_NE(levels, nullptr);
    GameObject* holder = Worlds::findWithTag("RepairHolder");
    ASSERT_NE(holder, nullptr);
    // Items lie two steps below the holder: its children are the places, and an item is a child of
    // its place. Only living objects with a HealthItemScript count, so other children of a place
    // do not disturb the number.
    auto items = [&] {
        std::vector<GameObject*> out;
        for (GameObject* place : holder->children())
            for (GameObject* c : place->children())
                if (c->alive() && c->getComponent<HealthItemScript>()) out.push_back(c);
        return out;
    };
    EXPECT_FALSE(Worlds::findWithTag("RepairPoint")) << "the pursuit removes the world's repair point";
    // The placement is called directly, which spares the test waiting for the minute ticks.
    levels->initRepairItem(); // level 0: nothing
    frames(2);
    EXPECT_TRUE(items().empty());
    // Writing the level directly opens the repair sets without running down a countdown.
    run.CurrentLevel(1);
    levels->initRepairItem();
    frames(2);
    ASSERT_EQ(items().size(), 5u);
    // A second set is not stacked on the first: the five items stay and the request is only
    // counted, to be served once the map is clear.
    levels->initRepairItem(); // a set lies on the map: this one waits
    frames(2);
    EXPECT_EQ(items().size(), 5u);
    EXPECT_EQ(levels->waitingPlacements(), 1);

    GameObject& player = gm.carController->gameObject();
    ASSERT_TRUE(player.compareTag("Player"));
    Collider* body = player.getComponentInChildren<Collider>();
    ASSERT_NE(body, nullptr);
    // At full health an item stays where it is.
    run.carHealth = 100;
    // The pointers are kept to tell the next set from this one. After the pickup they are only
    // compared, not followed.
    std::vector<GameObject*> set = items();
    set[2]->getComponent<HealthItemScript>()->onTriggerEnter(*body);
    frames(1);
    EXPECT_EQ(items().size(), 5u);
    // At 95 it repairs 5 (never past 100) and takes the others with it.
    run.carHealth = 95;
    // The trigger is called with the player's own collider, so the car does not have to drive to
    // the place. Health is checked before the next frame, which shows that the repair happens
    // within the call.
    set[2]->getComponent<HealthItemScript>()->onTriggerEnter(*body);
    EXPECT_FLOAT_EQ(run.carHealth, 100);
    frames(1);
    // The waiting placement lays the next set out at once.
    std::vector<GameObject*> next = items();
    ASSERT_EQ(next.size(), 5u);
    for (GameObject* g : next)
        for (GameObject* old : set) EXPECT_NE(g, old);
    // The waiting request was used up by the new set, so the count falls from 1 to 0.
    EXPECT_EQ(levels->waitingPlacements(), 0);
}

TEST_F(PursuitSessionTest, DeathFreezesEverythingShowsTheLosePopupAfterHalfASecondAndTheGarageThreeLater) {
    start(PursuitType::Normal);
    ASSERT_GT(framesUntil([this] { return gm.pursuitLevelTimer; }, 600), 0);
    // Lets about 2 s of the first level pass, so there is an elapsed time to store that is clearly
    // above the 1.5 checked below.
    seconds(2);
    // Only the health is written; the run notices the death by itself in the next frame.
    run.carHealth = 0;
    frames(1);
    EXPECT_FALSE(gm.pursuitLevelTimer);
    EXPECT_FLOAT_EQ(run.TimerTime(), 0);
    EXPECT_FALSE(GameScript::inputsOpen());
    // The police are examined one frame later than the timer and the inputs, when their drivers
    // are gone from the cars.
    frames(1);
    for (GameObject* c : police()) {
        EXPECT_EQ(c->getComponent<AICarController>(), nullptr) << "the police drivers are removed";
        EXPECT_TRUE(c->getComponent<Rigidbody>()->isKinematic());
    }
    EXPECT_TRUE(gm.carController->rigid()->isKinematic());
    EXPECT_GT(StoredSettings::getFloat("BMW3_Max_Passed_Time_Normal"), 1.5f) << "the elapsed part of the level counts";
    // This is read up to two frames after the death, about 0.033 s late, which the tolerance of
    // 0.05 s on the popup covers.
    const double died = Time::time();
    auto popup = [] { return GameMenuManager::instance()->isPageActive<UI::GameUI::PoliceLosePopupScript>(); };
    ASSERT_GT(framesUntil(popup, 120), 0);
    EXPECT_NEAR(Time::time() - died, 0.5, 0.05);
    ASSERT_GT(framesUntil([] { return Worlds::isLoaded("Garage"); }, 600), 0);
    // Half a second to the popup and three more to the garage make 3.5 s; the wider tolerance
    // leaves room for the world change.
    EXPECT_NEAR(Time::time() - died, 3.5, 0.2);
}

} // namespace
} // namespace Tolvane::Testing

namespace Tolvane::Testing {
namespace {

// Anything left over from the first pursuit that still watched the countdown would react to the
// second one's expiry as well, raising the level to 2, paying twice or adding an extra car.
TEST_F(PursuitSessionTest, ASecondPursuitInTheSameProcessPassesOneLevelPerCountdown) {
    start(PursuitType::Easy);
    ASSERT_GT(framesUntil([this] { return gm.pursuitLevelTimer; }, 600), 0);
    run.carHealth = 0;
    ASSERT_GT(framesUntil([] { return Worlds::isLoaded("Garage"); }, 600), 0);
    frames(5);

    start(PursuitType::Easy);
    ASSERT_GT(framesUntil([this] { return gm.pursuitLevelTimer; }, 600), 0);
    // Level and health start afresh although the first run ended at health 0 and the manager is
    // the same object.
    EXPECT_EQ(run.CurrentLevel(), 0);
    EXPECT_FLOAT_EQ(run.carHealth, 100);
    const int money = PlayerModel::instance().money();
    run.TimerTime(-0.01f);
    // A whole frame runs here instead of a direct checkGame() call, so everything alive in the
    // world gets its chance to react to the expiry.
    frames(1);
    EXPECT_EQ(run.CurrentLevel(), 1) << "one level for one expiry";
    // The bonus index is the level just passed, 0, and not the new level 1.
    EXPECT_EQ(PlayerModel::instance().money(), money + run.moneyBonus(0)) << "paid once";
    // Leaves time for a second addition to show up. On easy one start car and one more make 2.
    seconds(0.5f);
    EXPECT_EQ(police().size(), 2u) << "one more police car on easy, added once";
}

} // namespace
} // namespace Tolvane::Testing

namespace Tolvane::Testing {
namespace {

// The player's car thrown off the world during a chase, in each difficulty's world.
class PursuitFallTest : public PursuitSessionTest, public ::testing::WithParamInterface<PursuitType> {
protected:
    // Puts the car far outside the world below its ground, upside down and moving.
    void throwOff(Vector3 beside) {
        // The roll of 180 degrees and the sideways and downward speed matter as much as the place:
        // a recovery that only moved the car would leave it on its roof or still sliding.
        GameObject& car = gm.carController->gameObject();
        car.position(beside + Vector3{60, -25, 0});
        car.rotation(Quaternion::euler(0, 30, 180));
        car.getComponent<Rigidbody>()->velocity({15, -20, 5});
    }
    // The ray starts 1 m above the car and is 2.5 m long, so it finds ground down to 1.5 m below
    // the car's origin. Triggers are ignored, so a trigger zone does not pass for road. A
    // kinematic body is still being held and does not count as landed.
    bool onTheRoad() {
        GameObject& car = gm.carController->gameObject();
        // Released, with the road right under it, and still.
        auto hit = Physics::raycast(car.position() + Vector3{0, 1, 0}, Vector3{0, -1, 0}, 2.5f, Physics::groundLayers(),
                                    QueryTriggerInteraction::Ignore);
        return hit && !gm.carController->rigid()->isKinematic() && gm.carController->rigid()->velocity().magnitude() < 1.0f;
    }
};

TEST_P(PursuitFallTest, ACarOffTheWorldComesBackOnTheRoadLevelAndAtRest) {
    start(GetParam());
    ASSERT_GT(framesUntil([this] { return gm.pursuitLevelTimer; }, 600), 0);
    GameObject* pieces = Worlds::findIncludingInactive(GameScript::kPursuitPieces);
    ASSERT_NE(pieces, nullptr);
    ASSERT_NE(pieces->findChild("FallCatcher"), nullptr) << "the pursuit world carries its own fall catcher";
    auto* levels = RealTimePursuitLevelsManager::Instance();
    ASSERT_NE(levels, nullptr);
    // The list is copied before the fall, so the landing is measured against the places as they
    // were then.
    const std::vector<Vector3> points = levels->repositionPoints();
    ASSERT_EQ(points.size(), 6u) << "the removed repair point's place and five repair places";
    GameObject& car = gm.carController->gameObject();
    const float health = run.carHealth;

    throwOff(points[3]);
    // Beside a place at height 0 the car starts at -25 and falls, so it can rise above -5 only by
    // being lifted back. The limit of 300 frames is 5 s.
    ASSERT_GT(framesUntil([&] { return car.position().y > -5.0f; }, 300), 0) << "the fall catcher took the car";
    float nearest = 1e9f;
    // Any of the six places is accepted, not just the one the car was thrown from.
    for (Vector3 p : points) nearest = std::min(nearest, (flat(car.position()) - flat(p)).magnitude());
    EXPECT_LT(nearest, 0.5f) << "on one of the run's places";
    ASSERT_GT(framesUntil([&] { return onTheRoad(); }, 300), 0) << "dropped onto the road and came to rest";
    // The height of the car's own up direction is the cosine of its tilt: 1 is level, -1 is on the
    // roof, and 0.95 allows about 18 degrees.
    EXPECT_GT((car.rotation() * Vector3::up()).y, 0.95f) << "wheels down";
    // The chase goes on during the fall, so health may drop through police contacts, but it must
    // not rise.
    EXPECT_LE(run.carHealth, health) << "the fall repairs nothing";
}

// The test runs once for each difficulty, and the difficulty's name ends the test name, so a
// failure tells which world it was in.
INSTANTIATE_TEST_SUITE_P(EachWorld, PursuitFallTest,
                         ::testing::Values(PursuitType::Easy, PursuitType::Normal, PursuitType::Hard),
                         [](const auto& info) { return std::string(Enums::enumName(info.param)); });

TEST_F(PursuitSessionTest, AFallenCarIsNotPutOnALyingRepairItem) {
    start(PursuitType::Easy);
    ASSERT_GT(framesUntil([this] { return gm.pursuitLevelTimer; }, 600), 0);
    auto* levels = RealTimePursuitLevelsManager::Instance();
    ASSERT_NE(levels, nullptr);
    // The removed repair point's place comes first in the list. It is read now, while all six
    // places are free, to compare with after the fall.
    const Vector3 repairPoint = levels->repositionPoints().front();
    run.CurrentLevel(1);
    levels->initRepairItem();
    frames(2);
    // The five places with an item drop out of the list, and 6 - 5 leaves the repair point.
    ASSERT_EQ(levels->repositionPoints().size(), 1u) << "every repair place holds an item";
    // At full health an item does nothing, so the car is damaged first; otherwise landing on an
    // item would go unnoticed.
    run.carHealth = 50;
    GameObject* holder = Worlds::findWithTag("RepairHolder");
    ASSERT_NE(holder, nullptr);
    GameObject& car = gm.carController->gameObject();
    // The car starts 30 m straight below a place that holds an item, so the nearest place is a
    // taken one and the recovery has to pass it over.
    car.position(holder->child(0)->position() + Vector3{0, -30, 0});
    ASSERT_GT(framesUntil([&] { return car.position().y > -5.0f; }, 300), 0);
    EXPECT_LT((flat(car.position()) - flat(repairPoint)).magnitude(), 0.5f) << "the repair point, the only free place";
    // Gives an item under the car a second to be touched. Health may still fall through the
    // police, hence at most 50 and not exactly 50.
    seconds(1);
    EXPECT_LE(run.carHealth, 50) << "no repair from falling";
}

} // namespace
} // namespace Tolvane::Testing
