// The free-driving session on the game's real Game world: set-up, the driving page,
// the pause panel, the car reset window, the dashboard and the countdown.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/AdditiveSceneManager.h"
#include "core/GameManager.h"
#include "core/WorldManager.h"
#include "platform/app/Application.h"
#include "platform/engine/Core.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/store/StoredSettings.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Sprite.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleKit.h"
#include "profile/CarData.h"
#include "core/GameData.h"
#include "profile/PlayerModel.h"
#include "session/GameScript.h"
#include "session/ui/CountDownTimerScript.h"
#include "session/ui/DashboardScript.h"
#include "session/ui/GameMenuManager.h"
#include "session/ui/GameUIController.h"
#include "session/ui/OnlineLosePopupScript.h"
#include "session/ui/PausePanelScript.h"
#include "support/test_support.h"
#include "ui/LoaderPageScript.h"
#include "input/bicycle/BicyclePositionScript.h"
#include "platform/bicycle/Bicycle.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"

#include <cmath>

namespace Tolvane::Testing {
namespace {

using namespace Tolvane::Platform;
using Enums::GameType;
using UI::GameUI::GameMenuManager;
using UI::GameUI::GameUIController;
using UI::GameUI::PausePanelScript;

// Runs the game in-process, one hand-stepped frame of 1/60 s at a time, and checks the session's
// objects between frames. A test sets its preconditions (game type, selected car, units), calls
// enter() to load the Game world, then presses buttons through ui and menu and steps on with
// frames(), seconds() or framesUntil(). The two pointers are filled by enter() and belong to the
// world loaded then, so a test that skips enter() or restarts the world has to fetch the instances
// again.
class SessionTest : public ::testing::Test {
protected:
    // The data path is set before the engine is created, so that stored data already goes to this
    // test's own directory when the engine comes up.
    void SetUp() override {
        Application::persistentDataPath(dir.path());
        engine = std::make_unique<Engine>();
    }
    // Runs while the temporary directory still exists, since the fixture's members are destroyed
    // only after TearDown. The raw ui and menu pointers must not be used past this point.
    void TearDown() override { engine.reset(); }

    // Returns the number of the frame after which the condition first held, counted from 1, or -1
    // when the limit runs out; callers therefore test for a result above 0. The condition is
    // looked at only after a frame, so one frame runs even if it held from the start. The default
    // of 900 frames is 15 s of game time at normal time scale.
    int framesUntil(const std::function<bool()>& condition, int limit = 900) {
        for (int i = 1; i <= limit; ++i) {
            engine->frame(1.0f / 60.0f);
            if (condition()) return i;
        }
        return -1;
    }
    void frames(int n) { engine->runFrames(n, 1.0f / 60.0f); }
    // Adding 0.5 before the cast rounds to the nearest frame, because a product such as 71.99
    // would otherwise be cut to 71. For example, 1.2 s gives 72 frames and 3.9 s gives 234.
    void seconds(float s) { frames(static_cast<int>(s * 60.0f + 0.5f)); }

    // Enters the Game world with the given type and runs until the car stands there.
    void enter(GameType type = GameType::Local) {
        // The type is set before the load begins, so that the set-up of the new world finds it in
        // place.
        GameManager::instance().gameType = type;
        WorldManager::instance().loadPreloader(Enums::MainWorlds::Game);
        // A failed ASSERT leaves only this helper, not the test that called it. The test then goes
        // on with ui and menu still null.
        ASSERT_GT(framesUntil([] { return GameManager::instance().carController != nullptr; }), 0)
            << "the session creates the player's car";
        ui = GameUIController::instance();
        menu = GameMenuManager::instance();
        ASSERT_NE(ui, nullptr);
        ASSERT_NE(menu, nullptr);
        // The driving page replaces the loader page in a frame after the car appears, so the tests
        // start a little later, with that page up.
        frames(2);
    }
    // Read from the manager at each call and not kept, so it gives the new car after a restart,
    // and null while there is none.
    CarController* car() { return GameManager::instance().carController.get(); }
    // An object of the driving page by its path below the page (inactive ones too).
    GameObject* child(const char* path) {
        // The full path is accepted for readability, but the search begins at the page's own
        // object, so a leading "Canvas/Pages/GameUI/" is cut off: "Canvas/Pages/GameUI/Money" is
        // looked up as "Money". A path without that prefix is used as it is.
        std::string_view p(path);
        const std::string_view prefix = "Canvas/Pages/GameUI/";
        if (p.rfind(prefix, 0) == 0) p.remove_prefix(prefix.size());
        return GameUIController::instance()->gameObject().findChild(p);
    }

    TempDir dir;
    std::unique_ptr<Engine> engine;
    GameUIController* ui = nullptr;
    GameMenuManager* menu = nullptr;
};

// Goes through the steps of enter() by hand, because it has to stop between them: once when the
// menu exists but the car does not, and again when the car has just been created.
TEST_F(SessionTest, FreeDrivingCreatesTheSelectedCarOnTheStartPositionAndShowsItsPage) {
    PlayerModel::instance().selectedCar(Enums::Cars::X5);
    GameManager::instance().gameType = GameType::Local;
    WorldManager::instance().loadPreloader(Enums::MainWorlds::Game);
    // The loader page is up while the game world loads; no car before it is active.
    ASSERT_GT(framesUntil([] { return GameMenuManager::instance() != nullptr; }), 0);
    frames(1);
    EXPECT_TRUE(GameMenuManager::instance()->isPageActive<UI::LoaderPageScript>());
    EXPECT_FALSE(GameManager::instance().carController);
    ASSERT_GT(framesUntil([] { return GameManager::instance().carController != nullptr; }), 0);
    EXPECT_TRUE(GameManager::instance().additiveSceneManager->canStart);

    CarController* c = car();
    // The X5's own template: its mass tells it apart from the other models.
    auto* x5 = Resources::load<Template>("Vehicles/X5");
    ASSERT_NE(x5, nullptr);
    // The template is instantiated only to read its mass, and the copy is destroyed again before
    // the world is examined further.
    GameObject* reference = x5->instantiate();
    EXPECT_FLOAT_EQ(c->rigid()->mass, reference->getComponent<Rigidbody>()->mass);
    EXPECT_NE(Resources::load<Template>("Vehicles/BMW3")->instantiate()->getComponent<Rigidbody>()->mass,
              c->rigid()->mass);
    GameObject::destroy(reference);
    EXPECT_EQ(VehicleKit::activePlayerVehicle(), c);
    GameObject* start = Worlds::findWithTag("StartPosition");
    ASSERT_NE(start, nullptr);
    EXPECT_LT((c->gameObject().position() - start->position()).magnitude(), 3.0f);
    EXPECT_TRUE(GameScript::inputsOpen()) << "free driving starts at once";

    frames(1);
    // This test did not call enter(), so the fixture's menu is still null and is filled here.
    menu = GameMenuManager::instance();
    EXPECT_TRUE(menu->isPageActive<GameUIController>());
    EXPECT_FALSE(menu->isPageActive<UI::LoaderPageScript>());
    // Free-driving elements only; the money shows the balance.
    EXPECT_TRUE(child("Canvas/Pages/GameUI/Money")->activeSelf());
    EXPECT_FALSE(child("Canvas/Pages/GameUI/Timer")->activeSelf());
    auto* money = child("Canvas/Pages/GameUI/Money/Value")->getComponent<Text>();
    EXPECT_EQ(money->text(), std::to_string(PlayerModel::instance().money()));
}

// The set of elements depends on the type passed in, not on the running session, which stays a
// Local one throughout. Going to Online and back to Local shows that elements are switched both on
// and off.
TEST_F(SessionTest, InitUIElementsShowsExactlyTheElementsOfTheGameType) {
    enter();
    ui->initUIElements(GameType::Online);
    EXPECT_TRUE(child("Canvas/Pages/GameUI/Timer")->activeSelf());
    EXPECT_FALSE(child("Canvas/Pages/GameUI/Money")->activeSelf());
    EXPECT_FALSE(child("Canvas/Pages/GameUI/Controls/MainUI/Walk")->activeSelf());
    EXPECT_TRUE(child("Canvas/Pages/GameUI/Drift")->activeSelf());
    // An element whose object is gone is left alone.
    GameObject::destroy(child("Canvas/Pages/GameUI/Timer"));
    ui->initUIElements(GameType::Local);
    EXPECT_TRUE(child("Canvas/Pages/GameUI/Money")->activeSelf());
}

TEST_F(SessionTest, ButtonsCycleLightsSlowMotionAndDrift) {
    enter();
    auto* lights = child("Canvas/Pages/GameUI/Lights/Text")->getComponent<Text>();
    // The lights begin switched off, so three presses go once round the cycle and end where they
    // began; both beam flags must then be clear.
    const char* expected[] = {"Low", "High", "Off"};
    for (const char* label : expected) {
        ui->onLights();
        EXPECT_EQ(lights->text(), label);
    }
    EXPECT_FALSE(car()->lowBeamHeadLightsOn);
    EXPECT_FALSE(car()->highBeamHeadLightsOn);

    // One button toggles between a scale of 0.2 and the normal 1, so the second press has to
    // restore full speed.
    ui->onSlowMotion();
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.2f);
    ui->onSlowMotion();
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);

    auto* drift = child("Canvas/Pages/GameUI/Drift/Text")->getComponent<Text>();
    // The first drift press is only meaningful from a known preset, hence this check before it.
    EXPECT_EQ(VehicleKit::handlingPreset(), HandlingPreset::Racing) << "the session sets the racing preset";
    ui->onDriftMode();
    EXPECT_EQ(VehicleKit::handlingPreset(), HandlingPreset::Drift);
    EXPECT_EQ(drift->text(), "ON");
    ui->onDriftMode();
    EXPECT_EQ(VehicleKit::handlingPreset(), HandlingPreset::Racing);
    EXPECT_EQ(drift->text(), "OFF");
}

TEST_F(SessionTest, RaceTimerTextsAreMinutesSecondsAndHundredths) {
    enter();
    struct Case {
        float seconds;
        // The minutes and seconds texts carry their own colon, so the three texts side by side
        // read as one time. Hundredths are cut, not rounded: 65.437 s is 1 min, 5 s and 43.7
        // hundredths, shown as 43. Likewise 600.999 s stays at 10:00:99 and does not roll over to
        // the next second.
        const char *mm, *ss, *ms;
    } cases[] = {{65.437f, "01:", "05:", "43"}, {600.999f, "10:", "00:", "99"}, {0, "00:", "00:", "00"}};
    for (const Case& c : cases) {
        ui->setTimer(c.seconds);
        EXPECT_EQ(ui->timerMM->text(), c.mm) << c.seconds;
        EXPECT_EQ(ui->timerSS->text(), c.ss) << c.seconds;
        EXPECT_EQ(ui->timerMS->text(), c.ms) << c.seconds;
    }
}

TEST_F(SessionTest, PauseStopsTimeInFreeDrivingAndTheGarageButtonRestoresIt) {
    enter();
    ui->onPause();
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    // Pages change when a frame runs, and frames still run at time scale 0; only game time stops.
    frames(1);
    EXPECT_TRUE(menu->isPageActive<PausePanelScript>());
    const double t = Time::time();
    // Half a second of frames at normal scale, in which the game clock must not move at all.
    frames(30);
    EXPECT_DOUBLE_EQ(Time::time(), t) << "game time stands still behind the pause panel";

    menu->pageEngine->getPage<PausePanelScript>()->onContinue();
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    frames(1);
    EXPECT_TRUE(menu->isPageActive<GameUIController>());

    // No frame runs between pausing and pressing the garage button, so the scale read below is
    // what the handler itself set, not something the world change did later.
    ui->onPause();
    menu->pageEngine->getPage<PausePanelScript>()->onGarage();
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f) << "before the world changes";
    ASSERT_GT(framesUntil([] { return Worlds::isLoaded("Garage"); }), 0);
}

// Counterpart of the free-driving pause: the same button opens the same panel, but the time scale
// has to stay at 1.
TEST_F(SessionTest, PauseInOnlinePlayKeepsTimeRunning) {
    enter(GameType::Online);
    ui->onPause();
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    frames(1);
    EXPECT_TRUE(menu->isPageActive<PausePanelScript>());
}

TEST_F(SessionTest, ThePausePanelShowsTheSettingsWithoutFiringItsHandlers) {
    // Both settings are stored before the world loads, and the two car flags are set to different
    // values after it, so each toggle has a definite state to show.
    PlayerModel::instance().controlType(Enums::ControlType::Wheel);
    PlayerModel::instance().kmMile(Enums::SpeedType::MILE);
    enter();
    car()->ABS = false;
    car()->TCS = true;
    // Each toggle starts in the opposite state, so that a handler fired by showing
    // the panel would store or change something.
    auto* panel = menu->pageEngine->getPage<PausePanelScript>();
    ASSERT_NE(panel, nullptr);
    // These setters change a toggle without telling its listeners, so preparing the panel cannot
    // itself store a setting or alter the car.
    panel->wheelToggle->setIsOnWithoutNotify(false);
    panel->lrToggle->setIsOnWithoutNotify(true);
    panel->mileToggle->setIsOnWithoutNotify(false);
    panel->kmToggle->setIsOnWithoutNotify(true);
    panel->AbsToggle->setIsOnWithoutNotify(true);
    panel->TcToggle->setIsOnWithoutNotify(false);
    // Taken after the preparation and just before the panel opens, so a difference can only come
    // from showing it. The keys alone would not reveal an overwritten value, which is why the
    // settings and car flags are compared one by one further down.
    const auto keysBefore = StoredSettings::keys();
    ui->onPause();
    frames(1);
    EXPECT_TRUE(panel->wheelToggle->isOn());
    EXPECT_FALSE(panel->lrToggle->isOn());
    EXPECT_TRUE(panel->mileToggle->isOn());
    EXPECT_FALSE(panel->kmToggle->isOn());
    EXPECT_FALSE(panel->AbsToggle->isOn());
    EXPECT_TRUE(panel->TcToggle->isOn());
    EXPECT_EQ(StoredSettings::keys(), keysBefore) << "showing the panel stores nothing";
    EXPECT_EQ(PlayerModel::instance().controlType(), Enums::ControlType::Wheel);
    EXPECT_EQ(PlayerModel::instance().kmMile(), Enums::SpeedType::MILE);
    EXPECT_FALSE(car()->ABS);
    EXPECT_TRUE(car()->TCS);

    // The handlers are attached: the toggles now act.
    panel->AbsToggle->isOn(true);
    EXPECT_TRUE(car()->ABS);
    // Control type was Wheel until here, so reading LR afterwards shows that the handler stored
    // it.
    panel->lrToggle->isOn(true);
    EXPECT_EQ(PlayerModel::instance().controlType(), Enums::ControlType::LR);
    // Showing it twice attaches each handler once: one toggle change, one store.
    panel->hide();
    panel->show();
    panel->kmToggle->isOn(true);
    EXPECT_EQ(PlayerModel::instance().kmMile(), Enums::SpeedType::KMH);
}

// The slider has three meaningful positions: 2 is front-wheel, 1 all-wheel and 0 rear-wheel drive.
// Each change must arrive in two places, in the running car at once and in the settings record of
// the current car.
TEST_F(SessionTest, EngineBalanceSetsTheDriveLayoutAndIsStoredForTheCar) {
    enter();
    ui->onPause();
    frames(1);
    auto* panel = menu->pageEngine->getPage<PausePanelScript>();
    CarData* data = GameData::instance().getCurrentCarData();
    struct Case {
        float value;
        WheelType layout;
    } cases[] = {{2, WheelType::FWD}, {1, WheelType::AWD}, {0, WheelType::RWD}};
    for (const Case& c : cases) {
        panel->engineBalanceSlider->value(c.value);
        EXPECT_EQ(car()->_wheelTypeChoise, c.layout) << c.value;
        EXPECT_FLOAT_EQ(data->getCarSettingsSliderValue(Enums::Sliders::EngineBalance), c.value);
    }
    // The loop left the slider at 0, so moving it to 1 is a change, and the 1 found after
    // reopening the panel cannot be a leftover of the last case.
    panel->engineBalanceSlider->value(1);
    panel->onContinue();
    ui->onPause();
    frames(1);
    EXPECT_FLOAT_EQ(panel->engineBalanceSlider->value(), 1.0f) << "the next pause shows the stored value";
}

TEST_F(SessionTest, TheFifthResetInAWindowMovesTheCarToTheRepairPoint) {
    enter();
    // The world's own repair point, moved far away from the start.
    GameObject* repair = Worlds::findWithTag("RepairPoint");
    ASSERT_NE(repair, nullptr);
    // Far from the start, so the car's distance tells the two outcomes apart: more than 50 while
    // it is reset in place, less than 5 once it has been taken to the repair point.
    repair->position({300, 5, 300});
    for (int press = 1; press <= 4; ++press) {
        ui->onRefresh();
        EXPECT_TRUE(ui->isRepairing());
        EXPECT_FALSE(ui->refreshButton->activeSelf()) << "hidden for a second after each press";
        // A little more than the second for which the button is hidden, so it is back before the
        // next press. The fifth press comes 4 x 1.2 = 4.8 s after the first, later than the window
        // of a single press lasts, so the presses in between have to keep the window open.
        seconds(1.2f);
        EXPECT_TRUE(ui->refreshButton->activeSelf());
        EXPECT_GT((car()->gameObject().position() - repair->position()).magnitude(), 50.0f) << press;
    }
    ui->onRefresh();
    // The position is read after one frame, not straight after the press.
    frames(1);
    EXPECT_LT((car()->gameObject().position() - repair->position()).magnitude(), 5.0f)
        << "the fifth press takes the car to the repair point";
    // The move uses up the window: the count and the wait time return to their resting values of 0
    // and 2, and the next press would be a first one again.
    EXPECT_FLOAT_EQ(ui->refreshButtonClickedCount, 0.0f);
    EXPECT_FLOAT_EQ(ui->changeWaitTime, 2.0f);
}

TEST_F(SessionTest, TheResetWindowClosesAfterItsTime) {
    enter();
    ui->onRefresh();
    EXPECT_FLOAT_EQ(ui->refreshButtonClickedCount, 1.0f);
    // The wait rests at 2 and stands at 4 after the first press.
    EXPECT_FLOAT_EQ(ui->changeWaitTime, 4.0f);
    // Just over those 4 s with no further press, after which both values must be back at rest.
    seconds(4.2f);
    EXPECT_FLOAT_EQ(ui->refreshButtonClickedCount, 0.0f);
    EXPECT_FLOAT_EQ(ui->changeWaitTime, 2.0f);
}

TEST_F(SessionTest, DashboardShowsTheSpeedInTheChosenUnitAndTurnsTheNeedle) {
    // The unit is chosen before the world loads, so the dashboard already has the right label when
    // it is first looked at.
    PlayerModel::instance().kmMile(Enums::SpeedType::MILE);
    enter();
    auto* dash = Worlds::findObjectOfType<UI::GameUI::DashboardScript>();
    ASSERT_NE(dash, nullptr);
    EXPECT_EQ(dash->kmOrMiPerhour->text(), "Ml/h");
    // The speed is written straight into the car and the dashboard updated by hand. No frame runs
    // in between, so the vehicle simulation cannot replace the value. 100 km/h is 62.1 mph, shown
    // as 62.
    car()->speed = 100;
    dash->update();
    EXPECT_EQ(dash->speedometer->text(), "62");

    // The needle's angle follows the engine speed between the range's ends.
    car()->engineRPM = 0;
    dash->update();
    // The needle stands at 3.5 degrees with the engine at 0 and at -6 degrees at the car's maximum
    // engine speed.
    EXPECT_NEAR(dash->arrow->localEulerAngles().z, 3.5f, 1e-3f);
    car()->engineRPM = car()->maxEngineRPM;
    dash->update();
    float z = dash->arrow->localEulerAngles().z;
    // Angles are read back in the range 0 to 360, so -6 arrives as 354 and is brought back below
    // zero before the comparison.
    if (z > 180) z -= 360;
    EXPECT_NEAR(z, -6.0f, 1e-3f);
    dash->update();
    EXPECT_EQ(dash->arrayIndex, 49);
}

// The bar is put together by hand from bare objects, so the test needs an engine but no Game
// world.
TEST_F(SessionTest, HealthBarTextAndColour) {
    GameObject* o = GameObject::create("Health");
    auto* bar = o->addComponent<HealthSlider>();
    bar->healthText = o->addComponent<Text>();
    GameObject* fill = GameObject::create("Fill");
    bar->fillImage = fill->addComponent<Image>();
    // The sprites are held by these locals until the end of the test, while the bar is only given
    // plain pointers to them.
    auto green = Sprite::create(2, 2, Color{0, 1, 0, 1});
    auto red = Sprite::create(2, 2, Color{1, 0, 0, 1});
    bar->greenSprite = green.get();
    bar->redSprite = red.get();
    bar->setValue(7.9f);
    // The value is cut to a whole number and padded to two digits: 7.9 becomes 07, not 08.
    EXPECT_EQ(bar->healthText->text(), "07%");
    // The limit itself belongs to red: exactly 20 is still red, and 20.5 is already green.
    bar->setValue(20);
    EXPECT_EQ(bar->fillImage->sprite.get(), bar->redSprite.get());
    bar->setValue(20.5f);
    EXPECT_EQ(bar->fillImage->sprite.get(), bar->greenSprite.get());
}

TEST_F(SessionTest, OnlineCountdownKeepsTheControlsLockedForFourSecondsThenStartsTheRaceTimer) {
    enter(GameType::Online);
    // Closed by hand, because the countdown's visible effect is to open the inputs at its end; if
    // they were open already, the checks below would say nothing about it.
    GameScript::closeInputs();
    ASSERT_TRUE(menu->showMessage<UI::GameUI::CountDownTimerScript>());
    auto* countdown = menu->messageEngine->getPage<UI::GameUI::CountDownTimerScript>();
    seconds(3.9f);
    EXPECT_FALSE(GameScript::inputsOpen());
    EXPECT_FALSE(menu->onlineTimerRunning());
    // Showing it again starts it over rather than running a second count.
    menu->showMessage<UI::GameUI::CountDownTimerScript>();
    // By now 7.8 s have passed since the first showing and 3.9 s since the second. Had the first
    // count gone on, it would have opened the inputs 0.1 s into this wait.
    seconds(3.9f);
    EXPECT_FALSE(GameScript::inputsOpen());
    // Brings the second count to 4.2 s, just past its end.
    seconds(0.3f);
    EXPECT_TRUE(GameScript::inputsOpen());
    EXPECT_TRUE(menu->onlineTimerRunning());
    EXPECT_FALSE(countdown->isVisible());
    // The race timer has just started, and a frame later its minutes text must read zero minutes.
    frames(1);
    EXPECT_EQ(ui->timerMM->text(), "00:");
    menu->stopInvokeonlineTimer();
    EXPECT_FALSE(menu->onlineTimerRunning());
    menu->stopInvokeonlineTimer(); // stopping with none running does nothing
}

TEST_F(SessionTest, TheOnlineStartSequenceWaitsForTheHoldFlagThenRaisesStartTimer) {
    enter(GameType::Online);
    auto* session = GameManager::instance().gameScript.get();
    ASSERT_NE(session, nullptr);
    // The count begins at -1, a number the sequence is not expected to pass, so the final check
    // shows that the handler received the 1.
    int raised = 0, count = -1;
    auto handler = GameScript::startTimer.add([&](int n) {
        ++raised;
        count = n;
    });
    // Set before the sequence is started, so it is held from its first look at the flag. The
    // inputs stay open for as long as it is held.
    session->startGameStatus = true;
    session->checkGameStartStatus(0);
    seconds(5);
    EXPECT_EQ(raised, 0) << "held while startGameStatus is true";
    EXPECT_TRUE(GameScript::inputsOpen());
    session->startGameStatus = false;
    // Once released, the sequence first closes the inputs and raises the event only later: not yet
    // after 1 s, but exactly once by 3.2 s.
    seconds(1);
    EXPECT_FALSE(GameScript::inputsOpen()) << "the sequence closes the inputs first";
    EXPECT_EQ(raised, 0);
    seconds(2.2f);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(count, 1);

}

} // namespace
} // namespace Tolvane::Testing

namespace Tolvane::Testing {
namespace {

// The times 2.5 and 3.5 together pin the rounding down: they pay 200 and 400, where rounding
// halves up would give 300 and 400, and rounding them down 200 and 300. Flights under half a
// second pay nothing. The rule is a static function, so no engine is needed.
TEST(AirTimeRulesTest, FlightsPayAWholeSecondTimesAHundredRoundedHalfToEven) {
    struct Case {
        float seconds;
        int money;
    } cases[] = {{2.5f, 200}, {3.5f, 400}, {0.4f, 0}, {0.6f, 100}, {1.49f, 100}, {7.0f, 700}};
    for (const Case& c : cases) EXPECT_EQ(GameScript::airTimeMoney(c.seconds), c.money) << c.seconds;
}

// The whole name has to match, including its case. "Wheel_Front_Left" is 2 although it is also the
// beginning of "Wheel_Front_Left_Additional", which is 0. A name that is not in the table gives
// -1, which must not be used as an index. The four plain wheels take 2 to 5.
TEST(AirTimeRulesTest, WheelNamesGiveTheirFlagIndices) {
    struct Case {
        const char* name;
        int index;
    } cases[] = {{"Wheel_Front_Left_Additional", 0}, {"Wheel_Front_Right_Additional", 1}, {"Wheel_Front_Left", 2},
                 {"Wheel_Front_Right", 3}, {"Wheel_Back_Left", 4}, {"Wheel_Back_Right", 5},
                 {"Wheel_Back_Left_Additional", 6}, {"Wheel_Back_Right_Additional", 7}, {"Wheel", -1},
                 {"wheel_back_left", -1}};
    for (const Case& c : cases) EXPECT_EQ(GameScript::wheelIndex(c.name), c.index) << c.name;
}

// Adds a platform whose layer the test chooses, so that the ground the car lands on is known and
// does not depend on the world's own. Both helpers need a running session, so enter() has to come
// first.
class AirTimeTest : public SessionTest {
protected:
    // A wide platform on the given layer, 30 m above the world's own ground, with
    // the car put on it.
    void groundUnderTheCar(int layer) {
        GameObject* ground = GameObject::create("TestGround");
        ground->layer(layer);
        GameObject& body = car()->gameObject();
        // Taken from the car's present position, so the platform is centred under the car wherever
        // the world placed it.
        const Vector3 at = body.position() + Vector3{0, 30, 0};
        ground->position(at);
        ground->addComponent<BoxCollider>()->size = {400, 1, 400};
        // The box is 1 high and the car is put 1.2 above its centre, so it makes a short drop onto
        // the surface. Clearing the velocity keeps earlier motion from adding to that drop.
        body.position(at + Vector3{0, 1.2f, 0});
        car()->rigid()->velocity({0, 0, 0});
    }
    GameScript* session() { return GameManager::instance().gameScript.get(); }
};

TEST_F(AirTimeTest, AJumpFromLayerTwelveGroundPaysItsAirTimeOnLanding) {
    enter();
    groundUnderTheCar(GameScript::kFlightEndLayer);
    seconds(2);
    // Indices 2 to 5 are the four plain wheels in the numbering of wheelIndex(). All of them must
    // be down before the jump, or the new flight would not start from a standing car.
    for (int i = 2; i <= 5; ++i) EXPECT_FALSE(session()->_wheelsInAir[static_cast<std::size_t>(i)]) << i;
    EXPECT_FALSE(session()->_airTimerStarted);
    // Read only after the car has settled, because the short drop onto the platform could be
    // measured and paid too.
    const int before = PlayerModel::instance().money();
    // Up 10 m and let go: about 1.4 s of flight.
    GameObject& body = car()->gameObject();
    body.position(body.position() + Vector3{0, 10, 0});
    car()->rigid()->velocity({0, 0, 0});
    // Two waits in order: the measurement must begin within a second of the lift and end within
    // five seconds after that. A single wait for a stopped timer would succeed at once, before the
    // car was noticed in the air.
    ASSERT_GT(framesUntil([&] { return session()->_airTimerStarted; }, 60), 0);
    ASSERT_GT(framesUntil([&] { return !session()->_airTimerStarted; }, 300), 0);
    // A fall of 10 m takes about the square root of 2 x 10 / 9.81, or 1.43 s. The limits leave
    // room for the suspension and for the frame in which each end is noticed.
    EXPECT_GT(session()->_airTime, 1.1f);
    EXPECT_LT(session()->_airTime, 1.8f);
    // The expected sum comes from the time actually measured, since 1.4 s pays 100 but 1.5 s
    // already pays 200.
    EXPECT_EQ(PlayerModel::instance().money(), before + GameScript::airTimeMoney(session()->_airTime));
    auto* money = GameUIController::instance()->moneyTexts[0].get();
    EXPECT_EQ(money->text(), std::to_string(PlayerModel::instance().money())) << "the money texts are refreshed";
}

TEST_F(AirTimeTest, LandingOnAnotherLayerDoesNotEndTheFlight) {
    enter();
    groundUnderTheCar(0);
    seconds(2);
    // Here all eight flags are checked, additional wheels included: contact with layer 0 clears
    // none of them, so the measurement keeps running under a car that is standing still.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(session()->_wheelsInAir[static_cast<std::size_t>(i)]) << i;
    EXPECT_TRUE(session()->_airTimerStarted) << "the car stands, but not on flight-ending ground";
}

TEST_F(AirTimeTest, NoMeasurementWhileTheCarIsBeingReset) {
    enter();
    groundUnderTheCar(GameScript::kFlightEndLayer);
    seconds(2);
    ASSERT_FALSE(session()->_airTimerStarted);
    // The reset must be under way before the car is lifted, otherwise the lift would start an
    // ordinary measurement.
    GameUIController::instance()->onRefresh();
    GameObject& body = car()->gameObject();
    body.position(body.position() + Vector3{0, 3, 0});
    // Falling 3 m takes about 0.78 s, or 47 frames. After 20 frames the car is therefore still in
    // the air and still within the reset's second.
    frames(20);
    // Without this the next check would prove little, since a car on the ground has no measurement
    // either.
    EXPECT_TRUE(session()->allWheelsInAir());
    EXPECT_FALSE(session()->_airTimerStarted) << "no measurement during the reset's second";
}

// Three results are reported one after another with no frame between them. Only the first may
// count: 2500 is paid once, and the later loss neither takes the money back nor replaces the
// winner's page.
TEST_F(SessionTest, TheFirstOnlineResultIsFinalAndPaysOnce) {
    enter(GameType::Online);
    GameScript* s = GameManager::instance().gameScript.get();
    const int before = PlayerModel::instance().money();
    s->showWinPopup(0);
    s->showWinPopup(0);
    s->showLosePopup();
    EXPECT_EQ(PlayerModel::instance().money(), before + 2500);
    frames(1);
    EXPECT_TRUE(menu->isPageActive<UI::GameUI::OnlineWinPopupScript>());
    EXPECT_FALSE(menu->isPageActive<UI::GameUI::OnlineLosePopupScript>());
    EXPECT_FALSE(GameScript::inputsOpen());
    seconds(3.2f);
    ASSERT_GT(framesUntil([] { return Worlds::isLoaded("Garage"); }), 0) << "the garage follows 3 s later";
}

} // namespace
} // namespace Tolvane::Testing

// ---------------------------------------------------------------- walking and riding

namespace Tolvane::Testing {
namespace {

// Helpers for the tests on foot and on the bicycle. The session holds the walker and the bicycle
// in separate references, and person() is null while the player is driving or riding.
class WalkingTest : public SessionTest {
protected:
    GameScript* session() { return GameManager::instance().gameScript.get(); }
    GameObject* stand(const char* name) {
        // Looks among the roots of the active world only, and gives null when the group or the
        // stand is not there.
        for (GameObject* root : Worlds::active()->rootObjects())
            if (root->name() == "FreeDrivingPieces") return root->findChild(name);
        return nullptr;
    }
    // Asks for the state in the hierarchy, so a control group that is on by itself but lies under
    // a switched-off parent counts as hidden. The path must exist, because the result is used
    // without a check.
    bool pageShown(const char* path) { return child(path)->activeInHierarchy(); }
    GameObject* person() { return session()->currentCharacter.get(); }
};

TEST_F(WalkingTest, LeavingTheCarWalksOnTheGroundAndGettingBackInDrivesAgain) {
    enter();
    GameObject* vehicleCam = session()->vehicleCamera.get();
    GameObject* charCam = session()->charCamera.get();
    ASSERT_TRUE(vehicleCam && charCam);
    EXPECT_FALSE(charCam->activeSelf()) << "the character camera waits";
    GameObject* exitPoint = car()->gameObject().findChild("Walk");
    ASSERT_NE(exitPoint, nullptr);

    // The same button serves both ways: with the player in the car it puts a walker out, and with
    // a walker present it puts the player back in.
    ui->onWalk();
    ASSERT_NE(person(), nullptr) << "out of the car";
    const Vector3 offset = person()->position() - exitPoint->position();
    EXPECT_LT(std::abs(offset.x) + std::abs(offset.z), 0.01f) << "at the car's exit point";
    // The walker's position is about 0.9 above its feet, so it has to be that much above the exit
    // point to stand on it. The same distance is expected to the ground after the walk.
    EXPECT_NEAR(offset.y, 0.9f, 0.05f) << "standing on it: the point is where the feet go";
    EXPECT_FALSE(vehicleCam->activeSelf());
    EXPECT_TRUE(charCam->activeSelf());
    EXPECT_TRUE(pageShown("Canvas/Pages/GameUI/Controls/CharacterUI"));
    EXPECT_FALSE(pageShown("Canvas/Pages/GameUI/Controls/MainUI"));
    EXPECT_FALSE(car()->canControl) << "the walker's keys do not drive the car";

    // The keys walk it, relative to the camera, on the ground.
    seconds(0.5f);
    const Vector3 before = person()->position();
    // The axis stays held until it is cleared, so it is released right after the second of walking
    // and cannot move the walker during the later checks.
    Input::holdAxis("Vertical", -1);
    seconds(1.0f);
    Input::clearHeldAxis("Vertical");
    ASSERT_NE(person(), nullptr);
    const Vector3 moved = person()->position() - before;
    EXPECT_LT(moved.z, -2.0f) << "walked back along the car";
    EXPECT_LT(std::abs(moved.x), 0.5f) << "the camera did not turn the keys with the walker";
    auto ground = Physics::raycast(person()->position(), {0, -1, 0}, 5, Physics::kDefaultRaycastLayers,
                                   QueryTriggerInteraction::Ignore, nullptr);
    ASSERT_TRUE(ground) << "above the ground";
    EXPECT_NEAR(ground->distance, 0.9f, 0.1f) << "standing on it: neither floating nor sunk into it";

    // This reference turns empty when the object is destroyed, which is how the test can tell a
    // destroyed walker from one the session merely let go of.
    Ref<GameObject> walker = person();
    ui->onWalk();
    frames(1);
    EXPECT_FALSE(session()->currentCharacter) << "back in the car";
    EXPECT_FALSE(walker) << "the walker is gone";
    EXPECT_TRUE(vehicleCam->activeSelf());
    EXPECT_FALSE(charCam->activeSelf());
    EXPECT_TRUE(pageShown("Canvas/Pages/GameUI/Controls/MainUI"));
    EXPECT_TRUE(car()->canControl);
}

TEST(CharacterFacingTest, OnlyTheYOfThePlacementsQuaternionIsKept) {
    struct Case {
        float yaw;
        Quaternion expected;
    };
    const Case cases[] = {
        {0, Quaternion::identity()},    // no turn: the engine makes the empty quaternion the identity
        {90, Quaternion{0, 1, 0, 0}},   // any other heading faces half a turn
        {-40, Quaternion{0, -1, 0, 0}},
        {180, Quaternion{0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        const Quaternion q = GameScript::characterFacing(Quaternion::euler(0, c.yaw, 0));
        // A quaternion and its negative are the same rotation, so the sign of the dot product is
        // dropped before comparing with 1.
        EXPECT_NEAR(std::abs(Quaternion::dot(q, c.expected)), 1.0f, 1e-4f) << c.yaw;
    }
}

// Follows one stand through a full round: the walker steps in and becomes the rider, the bicycle
// is ridden off and left, and the stand moves to that place and must be walked out of before it
// hands out another.
TEST_F(WalkingTest, AStandHandsABicycleAndLeavingItMovesTheStandThere) {
    enter();
    GameObject* first = stand("BicycleStand_1");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->activeInHierarchy()) << "on in free driving with a bought car";
    ui->onWalk();
    ASSERT_NE(person(), nullptr);
    person()->position(first->position() + Vector3{0, 1, 0});
    // Putting the walker inside the stand's trigger has no effect by itself; the contact is
    // noticed while frames run.
    frames(3);
    Platform::BicycleController* bike = session()->currentBicycle.get();
    ASSERT_NE(bike, nullptr) << "stepping into the stand takes a bicycle";
    EXPECT_EQ(session()->currentBicyclePosition.get(), first->getComponent<Bicycle::BicyclePositionScript>());
    EXPECT_LT((bike->gameObject().position() - first->position()).magnitude(), 0.5f) << "at the stand";
    EXPECT_FALSE(first->activeSelf()) << "the stand is off while its bicycle is out";
    EXPECT_FALSE(session()->currentCharacter) << "the walker became the rider";
    EXPECT_TRUE(pageShown("Canvas/Pages/GameUI/Controls/BicycleUI"));
    EXPECT_EQ(ui->bicycleJoystick->outsideControls.get(), bike->input()) << "the stick drives this bicycle";

    // Pedal away with the keys, then get off.
    Input::holdAxis("Vertical", 1);
    seconds(3);
    Input::clearHeldAxis("Vertical");
    EXPECT_GT(bike->speed(), 3.0f) << "it rides";
    // Both the place and the reference are taken before getting off, because the bicycle is
    // destroyed by it.
    const Vector3 leftAt = bike->gameObject().position();
    EXPECT_GT((leftAt - first->position()).magnitude(), 3.0f);
    Ref<GameObject> bikeObject = &bike->gameObject();
    ui->onLeaveBicycle();
    frames(1);
    EXPECT_FALSE(bikeObject) << "the bicycle is gone";
    EXPECT_FALSE(session()->currentBicycle);
    EXPECT_TRUE(first->activeSelf());
    EXPECT_LT((first->position() - leftAt).magnitude(), 0.01f) << "the stand stands where the bicycle stood";
    ASSERT_NE(person(), nullptr);
    auto* script = first->getComponent<Bicycle::BicyclePositionScript>();
    // The player point belongs to the stand, so it has already moved to the new place, and the
    // walker must appear there and not where the stand used to be.
    const Vector3 off = person()->position() - script->setPlayerPosition->position();
    EXPECT_LT(std::abs(off.x) + std::abs(off.z), 0.01f) << "off at the stand's player point";
    EXPECT_NEAR(off.y, 0.9f, 0.05f);
    EXPECT_TRUE(pageShown("Canvas/Pages/GameUI/Controls/CharacterUI"));

    // Standing in it again does not take the bicycle; walking out and back in does, there.
    frames(10);
    EXPECT_FALSE(session()->currentBicycle) << "the rider just got off";
    // Eight units to the side is outside the trigger; leaving it sets the flag that getting off
    // had left clear.
    person()->position(first->position() + Vector3{8, 1, 0});
    frames(3);
    EXPECT_TRUE(script->isActive) << "walking out of it sets it again";
    person()->position(first->position() + Vector3{0, 1, 0});
    frames(3);
    ASSERT_TRUE(session()->currentBicycle) << "a new bicycle";
    // Compared with the place where the first bicycle was left, which shows that the moved stand
    // is the one in use.
    EXPECT_LT((session()->currentBicycle->gameObject().position() - leftAt).magnitude(), 0.5f);
}

TEST_F(WalkingTest, AStandIgnoresTheCharacterWhileItsFlagIsClear) {
    enter();
    GameObject* second = stand("BicycleStand_2");
    ASSERT_NE(second, nullptr);
    // Cleared by hand, without a ride before it. The walker is then placed just as in the test
    // above, so the flag is the only reason why no bicycle is handed out.
    second->getComponent<Bicycle::BicyclePositionScript>()->isActive = false;
    ui->onWalk();
    person()->position(second->position() + Vector3{0, 1, 0});
    frames(3);
    EXPECT_FALSE(session()->currentBicycle);
    EXPECT_TRUE(second->activeSelf());
    EXPECT_NE(person(), nullptr);
}

// The stand decides for itself from the game type and the current car's record, so each case makes
// a new one and gives it a frame to do so. The Game world is not needed for this.
TEST_F(WalkingTest, StandsAreOffOutsideFreeDrivingAndForACarNotBought) {
    struct Case {
        GameType type;
        bool bought;
        bool on;
    };
    const Case cases[] = {{GameType::Local, true, true}, {GameType::Local, false, false}, {GameType::Pursuit, true, false}};
    // A car that is not owned from the start.
    PlayerModel::instance().selectedCar(Enums::Cars::BMW850);
    // Guards the case with the car not bought, which would mean little for a car that the player
    // owns from the start.
    ASSERT_FALSE(GameData::instance().getCurrentCarData()->isBoughtByDefault);
    for (const Case& c : cases) {
        // Puts both inputs into one number for the failure message: the type in the tens and the
        // bought flag in the last digit.
        SCOPED_TRACE(static_cast<int>(c.type) * 10 + c.bought);
        GameManager::instance().gameType = c.type;
        GameData::instance().getCurrentCarData()->isBought(c.bought);
        GameObject* s = GameObject::create("Stand");
        s->addComponent<Bicycle::BicyclePositionScript>();
        frames(1);
        EXPECT_EQ(s->activeSelf(), c.on);
        GameObject::destroy(s);
    }
}

} // namespace
} // namespace Tolvane::Testing

namespace Tolvane::Testing {
namespace {

TEST_F(WalkingTest, TheBicycleResetRaisesTheRestartForASecondWithItsButtonHidden) {
    enter();
    ui->onWalk();
    person()->position(stand("BicycleStand_1")->position() + Vector3{0, 1, 0});
    frames(3);
    Platform::BicycleController* bike = session()->currentBicycle.get();
    ASSERT_NE(bike, nullptr);
    GameObject* button = ui->bicyclerefreshButton.get();
    ASSERT_NE(button, nullptr);
    // Knocked over and lifted again: upright where it lies.
    bike->gameObject().rotation(Quaternion::euler(0, 0, 80));
    ui->onBicycleRefresh();
    EXPECT_TRUE(bike->input()->restartBike);
    EXPECT_FALSE(button->activeSelf());
    // The flag is looked at on both sides of its second, at 0.5 s and at 1.1 s. The bicycle must
    // already be upright at the first look, while the flag is still raised.
    seconds(0.5f);
    EXPECT_TRUE(bike->input()->restartBike) << "held for a second";
    EXPECT_LT(std::abs(bike->lean()), 5.0f) << "the bicycle stands up";
    seconds(0.6f);
    EXPECT_FALSE(bike->input()->restartBike);
    EXPECT_TRUE(button->activeSelf());
}

} // namespace
} // namespace Tolvane::Testing

namespace Tolvane::Testing {
namespace {

TEST_F(SessionTest, RestartFromThePausePanelStartsAFreshSessionWithTimeRunning) {
    enter();
    // Kept only to be compared as an address. The object goes away with the old world, so it must
    // not be used for anything else.
    GameObject* firstCar = &car()->gameObject();
    ui->onPause();
    frames(1);
    ASSERT_FLOAT_EQ(Time::timeScale(), 0.0f);
    menu->pageEngine->getPage<PausePanelScript>()->onRestart();
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f) << "a restarted session must not start frozen";
    // The old car may still be there for some frames after the press, so waiting for just any car
    // could end too early. The null check comes first because car() is null between the two
    // worlds.
    ASSERT_GT(framesUntil([&] {
                  return GameManager::instance().carController && &car()->gameObject() != firstCar;
              }),
              0)
        << "a new Game world builds a new car";
    EXPECT_EQ(GameManager::instance().gameType, GameType::Local);
    frames(2);
    // The menu is fetched again, since the fixture's pointer was taken from the world that has
    // been replaced.
    EXPECT_TRUE(GameMenuManager::instance()->isPageActive<GameUIController>());
}

TEST_F(SessionTest, AWorldWithoutAStartPositionKeepsTheLoaderUpAndSaysSo) {
    // Capturing begins before the load, so that no line written during set-up is missed.
    LogCapture log;
    GameManager::instance().gameType = GameType::Local;
    WorldManager::instance().loadPreloader(Enums::MainWorlds::Game);
    // The flag comes up before the session creates its car, which leaves a moment in which the
    // start can still be removed.
    ASSERT_GT(framesUntil([] { return GameManager::instance().additiveSceneManager &&
                                      GameManager::instance().additiveSceneManager->canStart; }),
              0);
    // Take the start away before the set-up sees it.
    for (GameObject* s : Worlds::findAllWithTag("StartPosition")) GameObject::destroy(s);
    // Six seconds of frames, ample time for the car to appear if the set-up were to go on without
    // a start.
    frames(6 * 60);
    EXPECT_FALSE(GameManager::instance().carController);
    EXPECT_TRUE(GameMenuManager::instance()->isPageActive<UI::LoaderPageScript>());
    int lines = 0;
    for (const auto& l : log.lines())
        if (l.text.find("no object tagged StartPosition") != std::string::npos) ++lines;
    // Exactly one line: the message has to appear, but must not be written again in every frame of
    // the wait.
    EXPECT_EQ(lines, 1);
}

} // namespace
} // namespace Tolvane::Testing

namespace Tolvane::Testing {
namespace {

// The index is the player count less one, held to the last position: 3 players and 2 positions
// give 1. In the arena a kept index of 0 or more is used instead, also held inside the world, so 9
// with 4 positions gives 3 while the kept value stays 9. With nothing kept, at -1, the arena
// stores the index it gave; outside the arena the kept value is untouched.
TEST(StartPositionRulesTest, PlayersTakeTheirPositionInJoinOrderAndTheLastOneBeyondIt) {
    struct Case {
        int players, positions;
        bool arena;
        int kept, index, keptAfter;
    } cases[] = {
        {1, 2, false, -1, 0, -1}, // the first player takes position 0
        {2, 2, false, -1, 1, -1},
        {3, 2, true, -1, 1, 1},   // a third player in a world of two takes the last
        {2, 4, true, 0, 0, 0},    // the arena keeps the position of the last game
        {1, 4, true, 9, 3, 9},    // a kept index beyond the world is held inside it
        {2, 0, false, -1, -1, -1}, // no positions: nothing to take (never index -1 into them)
    };
    for (const Case& c : cases) {
        // The function may write to this argument, so each case works on its own copy and the
        // table stays as written.
        int kept = c.kept;
        EXPECT_EQ(GameScript::startPositionFor(c.players, c.positions, c.arena, kept), c.index)
            << c.players << " players, " << c.positions << " positions";
        EXPECT_EQ(kept, c.keptAfter);
    }
}

TEST_F(SessionTest, AWorldWithoutStartPositionsSpawnsNoNetworkCardAndSaysSo) {
    enter(GameType::Online);
    GameScript* s = GameManager::instance().gameScript.get();
    LogCapture log;
    // The list is emptied in a session that has already started properly, so only the spawning of
    // the network car meets the missing positions. It has to answer -1 and not index into an empty
    // list.
    s->startPositionArray.clear();
    EXPECT_EQ(s->spawnNetworkCard(1), -1);
    bool said = false;
    for (const auto& l : log.lines()) said = said || l.text.find("no start positions") != std::string::npos;
    EXPECT_TRUE(said);
}

} // namespace
} // namespace Tolvane::Testing

namespace Tolvane::Testing {
namespace {

TEST_F(SessionTest, ACarThatFallsOffTheWorldIsPutBackOnTheRepairPoint) {
    enter();
    EXPECT_TRUE(car()->gameObject().compareTag("Player"));
    GameObject* repair = Worlds::findWithTag("RepairPoint");
    ASSERT_NE(repair, nullptr);
    // Off the edge of the city: far out and below the ground.
    GameObject& body = car()->gameObject();
    body.position({3000, -10, 3000});
    car()->rigid()->velocity({0, -20, 0});
    // The car has up to 5 s to come within 5 units of the repair point. From where it was dropped
    // it cannot get there by falling.
    ASSERT_GT(framesUntil([&] { return (body.position() - repair->position()).magnitude() < 5.0f; }, 300), 0)
        << "the fall catcher under the world takes the car to the repair point";
}

} // namespace
} // namespace Tolvane::Testing
