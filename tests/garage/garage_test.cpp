// The garage and the character choice on the game's real world files: the character
// and the car on the stand, the car ring and the purchase on the home page, the garage
// camera's orbit, glides and taps, the circle sensor, the settings and the free page,
// and the character choice's row, taps, swipes and start.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/GameData.h"
#include "core/GameManager.h"
#include "core/WorldManager.h"
#include "garage/ChooseCharacter.h"
#include "garage/Garage.h"
#include "garage/GarageScenario.h"
#include "input/InputManager.h"
#include "input/test.h"
#include "modes/traffic/TrafficPageScript.h"
#include "platform/app/Application.h"
#include "platform/character/ThirdPerson.h"
#include "platform/engine/Core.h"
#include "platform/input/Input.h"
#include "platform/joystick/Joystick.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/RenderComponents.h"
#include "platform/runner/Scenario.h"
#include "platform/store/StoredSettings.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Selectable.h"
#include "platform/vehicle/CarController.h"
#include "profile/PlayerModel.h"
#include "support/test_support.h"
#include "services/SoundEffects.h"
#include "services/TolvaneData.h"
#include "platform/ui/Sprite.h"
#include "ui/LoaderPageScript.h"
#include "ui/MainMenu.h"

namespace Tolvane::Testing {
namespace {

using namespace Tolvane::Platform;
using Enums::Cars;

// Plays the garage and the character choice on a real engine, one fixed frame at a time, and
// checks what the player would find there. A fresh fixture per test points the game at a temporary
// data folder, and tests put stored choices in place before they load a world. They then call page
// handlers directly or feed pointer, key and pad events, and step frames where the answer needs
// time. Results are read back from the pages, the camera and the stored settings. Input, the
// settings and the managers are reached through statics, so the order of set-up and tear-down
// matters.
class GarageTest : public ::testing::Test {
protected:
    // The data folder and the screen size are set before the engine exists, so a world loaded
    // later works with this test's folder and a 1280 by 720 screen.
    void SetUp() override {
        Application::persistentDataPath(dir.path());
        Input::screenSize(1280, 720);
        engine = std::make_unique<Engine>();
        // The engine gets a pointer to the fixture's own member, so `input` has to outlive it.
        // TearDown drops the engine explicitly, and the member order would do the same.
        engine->addSystem(&input);
    }
    // The engine goes first, while the store is still open and the data folder still exists.
    void TearDown() override {
        engine.reset();
        StoredSettings::close(); // the next test starts with an empty store
    }

    // Runs a frame and then tests the condition, so a condition that already holds gives 1, not 0.
    // The default limit of 900 frames is 15 seconds of game time. Running out gives -1, which is
    // why callers assert a result greater than 0.
    int framesUntil(const std::function<bool()>& condition, int limit = 900) {
        for (int i = 1; i <= limit; ++i) {
            engine->frame(1.0f / 60.0f);
            if (condition()) return i;
        }
        return -1;
    }
    // A fixed step of 1/60 second keeps distances and slides repeatable: frames(120) is two
    // seconds of game time however fast the machine is.
    void frames(int n) { engine->runFrames(n, 1.0f / 60.0f); }

    // Stored choices such as the menu car must be set before this call, because the garage reads
    // them as it opens. The function returns void since the ASSERT macros need that. It fills the
    // three pointers that the tests use afterwards.
    void openGarage() {
        Worlds::load("Garage");
        frames(3);
        garage = GarageController::instance();
        ASSERT_NE(garage, nullptr);
        menu = UI::MainMenuManager::instance();
        ASSERT_NE(menu, nullptr);
        home = menu->pageEngine->getPage<UI::HomePageScript>();
        ASSERT_NE(home, nullptr);
    }
    // Returns the pointer unchecked, and null if the world has no such object, so callers assert
    // it themselves.
    ChooseCharacter* openChoice() {
        Worlds::load("ChooseCharacter");
        frames(2);
        return Worlds::findObjectOfType<ChooseCharacter>();
    }
    // Follows a path of child names down from the home page's object: "Lock/Price" is the child
    // Price of the child Lock. `home` has to be set first.
    GameObject* homeChild(const char* path) { return home->gameObject().findChild(path); }

    // Declared first, so it is destroyed last, after the input system and the engine.
    TempDir dir;
    InputSystem input;
    std::unique_ptr<Engine> engine;
    // Borrowed from the loaded world and not owned here. They stay null until openGarage or the
    // test itself sets them.
    GarageController* garage = nullptr;
    UI::MainMenuManager* menu = nullptr;
    UI::HomePageScript* home = nullptr;
};

// The two stored cars differ on purpose. The garage has to show the menu's car, BMW850, and make
// it the selected car in place of X5.
TEST_F(GarageTest, TheStoredCharacterStandsAtTheStartAndTheMenuCarIsADisplayPieceOnTheStand) {
    StoredSettings::setString(PlayerModel::kCharacterKey, "Kestra");
    PlayerModel::instance().selectedCarIndexInMenu(Cars::BMW850);
    PlayerModel::instance().selectedCar(Cars::X5);
    GameManager::instance().blockRaycast = true; // as a game leaves it
    SoundEffects::pauseAllSounds(true);          // as the loader page leaves them
    openGarage();
    EXPECT_FALSE(GameManager::instance().blockRaycast) << "taps on the garage's items count again";
    EXPECT_FALSE(SoundEffects::isPaused) << "the garage's sounds play";

    GameObject* start = Worlds::findWithTag("StartPosition");
    ASSERT_NE(start, nullptr);
    ASSERT_NE(garage->person, nullptr);
    EXPECT_EQ(garage->person->gameObject().name(), "Kestra");
    // Vadive is the character the choice falls back on when nothing is stored, so finding it here
    // would mean that the stored name was passed over.
    EXPECT_EQ(Worlds::find("Vadive"), nullptr) << "only the stored character walks in the garage";
    Vector3 feet = garage->person->gameObject().position();
    // Height is left out, since only the place on the floor matters. The two differences are
    // added: 0.03 in x and 0.03 in z make 0.06 and fail.
    EXPECT_LT(std::abs(feet.x - start->position().x) + std::abs(feet.z - start->position().z), 0.05f);

    GameObject* car = garage->currentCar();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->name(), "BMW850");
    EXPECT_LT((car->position() - Worlds::find("CarStand")->position()).magnitude(), 0.01f);
    EXPECT_EQ(PlayerModel::instance().selectedCar(), Cars::BMW850);
    // What makes the car a display piece: it cannot be driven, its engine is off and its body has
    // a mass of 10000.
    CarController* controller = garage->currentCarController();
    ASSERT_NE(controller, nullptr);
    EXPECT_FALSE(controller->canControl);
    EXPECT_FALSE(controller->engineRunning);
    EXPECT_FLOAT_EQ(car->getComponent<Rigidbody>()->mass, 10000.0f);
    EXPECT_EQ(garage->currentCarName->text(), GameData::instance().getCarData(Cars::BMW850)->carName);
    EXPECT_EQ(CameraController::Instance()->target(), car);

    // The character starts in the circle, so the home page shows, with its joystick layer.
    ASSERT_GT(framesUntil([&] { return garage->isPlayerInCirlce(); }, 60), 0);
    EXPECT_TRUE(home->isVisible());
    EXPECT_TRUE(menu->pageEngine->getPage<UI::JoystickPageScript>()->isVisible());
    EXPECT_EQ(CameraController::Instance()->state(), "follow");
}

TEST_F(GarageTest, TheJoystickHidesTheHomePageInTheCircleAndTheReleaseBringsItBackOnlyThere) {
    // This test comes in through the preloader instead of openGarage, so it has to wait for the
    // garage and fetch the pointers itself.
    WorldManager::instance().loadPreloader(Enums::MainWorlds::Garage);
    // The instance is tested before it is used because there is none until the garage has loaded.
    ASSERT_GT(framesUntil([] { return GarageController::instance() && GarageController::instance()->isPlayerInCirlce(); }), 0);
    frames(2);
    garage = GarageController::instance();
    menu = UI::MainMenuManager::instance();
    home = menu->pageEngine->getPage<UI::HomePageScript>();
    ASSERT_TRUE(home->isVisible());
    // The joystick's events act at once: no frame runs between the call and the check of the page.
    FloatingJoystick::onPointerDownEvent();
    EXPECT_FALSE(home->isVisible()) << "walking hides it";
    FloatingJoystick::onPointerUpEvent();
    EXPECT_TRUE(home->isVisible()) << "stopping in the circle shows it";
    GameObject* circle = Worlds::find("HomeCircle");
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->layer(), kGarageCircleLayer);
    // The character does not walk out. It is handed the circle's collider as if it had just left
    // it, which is enough to change the answer to the next release.
    garage->person->onTriggerExit(*circle->getComponent<Collider>());
    FloatingJoystick::onPointerUpEvent();
    EXPECT_FALSE(home->isVisible()) << "stopping outside leaves it hidden";
}

TEST_F(GarageTest, BackToTheCharactersShowsTheLoaderAndOpensTheCharacterChoice) {
    openGarage();
    home->onBackToCharacters();
    // Checked before a frame has run, so the loader has to replace the home page within the click
    // itself and cover the wait for the next world.
    EXPECT_TRUE(menu->pageEngine->getPage<UI::LoaderPageScript>()->isVisible());
    EXPECT_FALSE(home->isVisible());
    ASSERT_GT(framesUntil([] { return Worlds::findObjectOfType<ChooseCharacter>() != nullptr; }), 0);
    EXPECT_EQ(WorldManager::instance().currentMainWorld(), Enums::MainWorlds::ChooseCharacter);
}

TEST_F(GarageTest, TheModeButtonsOpenTheirPagesAndTheArenaNeedsTheNetwork) {
    openGarage();
    // Both network states are forced, so the result does not depend on the machine's own
    // connection.
    Application::internetReachability(NetworkReachability::NotReachable);
    home->onDeathMatchPage();
    EXPECT_TRUE(home->isVisible()) << "no arena without the network";
    Application::internetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    home->onDeathMatchPage();
    EXPECT_TRUE(menu->pageEngine->getPage<UI::ArenaPageScript>()->isVisible());
    EXPECT_FALSE(home->isVisible());
    menu->pageEngine->getPage<UI::ArenaPageScript>()->onBack();
    EXPECT_TRUE(home->isVisible());
    home->onTrafficMode();
    EXPECT_TRUE(menu->pageEngine->getPage<UI::TrafficPageScript>()->isVisible());
    // The traffic page is left through the page engine, where the arena page above was left
    // through its own back handler.
    menu->pageEngine->goBack();
    home->onOnlineMode();
    EXPECT_TRUE(menu->pageEngine->getPage<UI::OnlinePageScript>()->isVisible());
    // The override is static and would otherwise carry over into the tests that follow.
    Application::clearReachabilityOverride();
}

TEST_F(GarageTest, TheCarRingWrapsAtBothEndsAndTheStandShowsOneCar) {
    // One press on the ring: the car shown before it, the side pressed and the car expected after
    // it.
    struct Case {
        Cars from;
        bool right;
        Cars to;
    };
    // The first two rows are the same step in both directions: right from X5 gives BMW3, and left
    // from BMW3 gives X5 again.
    const Case cases[] = {{Cars::X5, true, Cars::BMW3}, {Cars::BMW3, false, Cars::X5}, {Cars::BMW850, true, Cars::BMWTURBO},
                          {Cars::I8, false, Cars::BMWM3E46}};
    PlayerModel::instance().selectedCarIndexInMenu(Cars::X5);
    openGarage();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Enums::enumName(c.from)) + (c.right ? " right" : " left"));
        // Storing the index and showing that car again gives each row its own start, wherever the
        // row before it ended.
        PlayerModel::instance().selectedCarIndexInMenu(c.from);
        garage->setNextCar();
        frames(1);
        c.right ? home->onRightButtonClick() : home->onLeftButtonClick();
        frames(1);
        EXPECT_EQ(PlayerModel::instance().selectedCarIndexInMenu(), c.to);
        EXPECT_EQ(PlayerModel::instance().selectedCar(), c.to);
        ASSERT_NE(garage->currentCar(), nullptr);
        EXPECT_EQ(garage->currentCar()->name(), Enums::enumName(c.to));
        // The lookup goes by name through the whole world, so a car left behind on the stand, or
        // anywhere else, would be found one frame after the press.
        EXPECT_EQ(Worlds::find(Enums::enumName(c.from)), nullptr) << "the car shown before is gone";
    }
}

TEST_F(GarageTest, ACarIsBoughtWithExactlyItsPriceAndOneLessChangesNothing) {
    PlayerModel::instance().selectedCarIndexInMenu(Cars::BMW3);
    openGarage();
    // The price comes from the game's own data, so a new price does not break the test.
    const int price = GameData::instance().getCarData(Cars::BMW3)->price;
    // A price of 0 would make the first case a negative balance and turn the refusal at 0 into a
    // purchase.
    ASSERT_GT(price, 0);
    EXPECT_EQ(homeChild("Lock/Price")->getComponent<Text>()->text(), std::to_string(price) + "$");
    struct Case {
        int money;
        bool bought;
        int moneyAfter;
    };
    // The order matters: both refusals need a car that is still locked, and the last case buys it.
    // With a price of 500, a balance of 499 stays 499, 0 stays 0, and 500 becomes 0.
    for (const Case& c : {Case{price - 1, false, price - 1}, Case{0, false, 0}, Case{price, true, 0}}) {
        SCOPED_TRACE(c.money);
        // The balance is written straight into the store under the model's key, past the page, and
        // the purchase has to read it from there.
        StoredSettings::setInt(PlayerModel::kMoneyKey, c.money);
        home->onBuyFunction();
        EXPECT_EQ(PlayerModel::instance().money(), c.moneyAfter);
        EXPECT_EQ(GameData::instance().getCarData(Cars::BMW3)->isBought(), c.bought);
        // The lock and the buttons behind it are opposites: exactly one of them is active before
        // and after the purchase.
        EXPECT_EQ(home->carLock->activeSelf(), !c.bought);
        EXPECT_EQ(home->lockableButtons->activeSelf(), c.bought);
        if (c.bought) {
            EXPECT_EQ(home->moneyText->text(), "0") << "the balance shown is refreshed";
        }
    }
}

// "car.value:SUFFIX" reads the stored value of the car on the stand under that car's
// own prefix; a key the car does not have fails the scenario's step, naming the key.
TEST_F(GarageTest, TheCarValueReadsTheShownCarsOwnKeysAndAMissingKeyFailsTheStepNamingIt) {
    registerGarageScenario();
    // The two cars get different values under the same suffix, so a read with the wrong car's
    // prefix shows up. One value is an int, to cover both stored kinds.
    StoredSettings::setFloat("X5_tc", 0.3f);
    StoredSettings::setInt("X5_disk_index", 4);
    StoredSettings::setFloat("BMW3_tc", 0.75f);
    // X5_tc is already stored at this point, yet the answer is "none", because the prefix comes
    // from the car on the stand and there is none.
    EXPECT_EQ(Scenario::value("car.value:_tc"), std::optional<std::string>("none")) << "no car is shown yet";

    PlayerModel::instance().selectedCarIndexInMenu(Cars::X5);
    openGarage();
    // The key is the car's name with the suffix added: X5 and _tc give X5_tc, whose 0.3 is read
    // back as text.
    EXPECT_EQ(Scenario::value("car.value:_tc"), std::optional<std::string>("0.3"));
    EXPECT_EQ(Scenario::value("car.value:_disk_index"), std::optional<std::string>("4"));
    home->onRightButtonClick();
    frames(1);
    ASSERT_EQ(garage->currentCar()->name(), "BMW3");
    EXPECT_EQ(Scenario::value("car.value:_tc"), std::optional<std::string>("0.75")) << "the next car's own key";

    std::string error;
    // The name given here is the one that failure messages start with; no such file is needed.
    auto scenario = Scenario::parse("expect car.value:_tc == 0.75\nexpect car.value:_notAKey == 1\n", "kept.txt", error);
    ASSERT_TRUE(scenario) << error;
    EXPECT_EQ(scenario->tick(), Scenario::Status::Failed);
    EXPECT_EQ(scenario->failure(), "kept.txt:2: expect: the car BMW3 has no stored value under \"BMW3_notAKey\"");
}

// The garage's pages with a game controller: the shoulders browse the cars, the D-pad
// shows a focus on the open page's buttons and A presses the focused one, B goes back.
TEST_F(GarageTest, AGameControllerBrowsesTheCarsPressesTheFocusedButtonAndGoesBack) {
    // Starting at X5 fixes what the shoulders must show: BMW3 to the right, then X5 again.
    PlayerModel::instance().selectedCarIndexInMenu(Cars::X5);
    openGarage();
    ASSERT_GT(framesUntil([&] { return home->isVisible(); }, 60), 0);
    // A press is held for one frame, so that it is seen as down, and its release gets two more
    // frames to take effect.
    auto pad = [&](GamepadButton b) {
        Input::gamepadButtonEvent(b, true);
        frames(1);
        Input::gamepadButtonEvent(b, false);
        frames(2);
    };
    // The D-pad and B are played as the keys they stand for, the arrows and Escape. The shoulders
    // and A go in as real pad buttons.
    auto key = [&](KeyCode k) {
        Input::keyEvent(k, true);
        frames(1);
        Input::keyEvent(k, false);
        frames(2);
    };
    pad(GamepadButton::RightShoulder);
    ASSERT_NE(garage->currentCar(), nullptr);
    EXPECT_EQ(garage->currentCar()->name(), "BMW3") << "the next car round the ring";
    pad(GamepadButton::LeftShoulder);
    EXPECT_EQ(garage->currentCar()->name(), "X5");

    FocusNavigator& nav = EventSystem::current().navigation();
    GameObject& driver = garage->person->gameObject();
    const Vector3 standing = driver.position();
    // The D-pad, held a moment: the focus shows on a button of the home page, and the
    // driver stays put (the stick and WASD walk here).
    Input::keyEvent(KeyCode::DownArrow, true);
    // Half a second of holding is long enough for a walking driver to leave the 0.05 allowed
    // below.
    frames(30);
    Input::keyEvent(KeyCode::DownArrow, false);
    frames(2);
    EXPECT_LT(Vector3::distance(driver.position(), standing), 0.05f) << "the arrows moved the driver";
    ASSERT_NE(nav.focused(), nullptr);
    EXPECT_TRUE(nav.focused()->isChildOf(&home->gameObject())) << nav.focused()->name();
    // Up to the top row and right along it until the settings button has the focus.
    for (int i = 0; i < 4; ++i) key(KeyCode::UpArrow);
    // The number of presses depends on where the focus lands in the top row, so the loop stops at
    // the button or after six. The assertion after it tells the two apart.
    for (int i = 0; i < 6 && nav.focused()->name() != "Settings_Button"; ++i) key(KeyCode::RightArrow);
    ASSERT_EQ(nav.focused()->name(), "Settings_Button");
    pad(GamepadButton::A);
    frames(2);
    auto* settings = menu->pageEngine->getPage<UI::SettingsPageScript>();
    ASSERT_TRUE(settings->isVisible()) << "A pressed the focused button";
    key(KeyCode::Escape); // B
    frames(2);
    EXPECT_FALSE(settings->isVisible());
    EXPECT_TRUE(home->isVisible()) << "B pressed the settings page's back button";
}

TEST_F(GarageTest, TheOrbitHoldsTheVerticalAngleBetweenItsLimitsAndKeepsItsDistance) {
    openGarage();
    CameraController* cam = CameraController::Instance();
    GameObject* car = garage->currentCar();
    ASSERT_NE(car, nullptr);
    // The calls add up to more than the range, so the angle has to stop at its limit. Coming back
    // from 15 to -35 takes 50 degrees out of 50 calls of 10, which needs a `speed` of at least
    // 0.1.
    for (int i = 0; i < 50; ++i) cam->orbit({0, 10});
    EXPECT_FLOAT_EQ(cam->input.y, 15.0f);
    for (int i = 0; i < 50; ++i) cam->orbit({0, -10});
    EXPECT_FLOAT_EQ(cam->input.y, -35.0f);
    for (int i = 0; i < 50; ++i) cam->orbit({10, 0});
    // The horizontal angle is the plain sum of the drags, 500 times `speed`, neither clamped nor
    // wrapped at a full turn.
    EXPECT_FLOAT_EQ(cam->input.x, 50 * 10 * cam->speed) << "the horizontal angle has no limit";
    // Measured after both angles have changed: turning moves the camera around the car on a sphere
    // and must not bring it nearer.
    EXPECT_NEAR((cam->gameObject().position() - car->position()).magnitude(), cam->distance, 1e-3f);
    EXPECT_EQ(cam->state(), "orbit");
    // Dragging stops a glide: the viewpoint is let go.
    garage->setCameraState(Enums::GarageCameraState::Wheel);
    cam->orbit({1, 0});
    EXPECT_EQ(cam->goToTransform, nullptr);
}

TEST_F(GarageTest, DraggingTheOrbitAreaWithTheMouseOrbitsTheCarOnlyWhileTheAreaIsHeld) {
    openGarage();
    CameraController* cam = CameraController::Instance();
    // The pointer is placed before the button goes down, so the drag is measured from 900 and not
    // from an earlier position.
    Input::mouseMoved({900, 300});
    Input::mouseButtonEvent(0, true);
    // Stands in for the orbit area being pressed. The camera goes by this registered name as well
    // as by the mouse.
    InputManager::registerTouch("OrbitCameraSlide");
    frames(1);
    Input::mouseMoved({1000, 300});
    frames(1);
    // The 100 pixels from 900 to 1000, divided by 20, give five times `speed`.
    EXPECT_FLOAT_EQ(cam->input.x, 100 / 20.0f * cam->speed) << "20 pixels turn it by `speed` degrees";
    EXPECT_EQ(cam->state(), "orbit");
    InputManager::unRegisterTouch("OrbitCameraSlide");
    // The button is still down and the pointer moves another 100 pixels. With the area released
    // the angle has to stay at five times `speed`, not ten.
    Input::mouseMoved({1100, 300});
    frames(1);
    EXPECT_FLOAT_EQ(cam->input.x, 100 / 20.0f * cam->speed) << "a drag elsewhere does not orbit";
    // Ends the press, so the test leaves no button held down.
    Input::mouseButtonEvent(0, false);
}

TEST_F(GarageTest, TwoGlidesToTheWheelViewpointBothEndThereAndDefaultGivesTheCameraBack) {
    openGarage();
    CameraController* cam = CameraController::Instance();
    GameObject* wheel = Worlds::find("WheelViewpoint");
    ASSERT_NE(wheel, nullptr);
    garage->setCameraState(Enums::GarageCameraState::Wheel);
    // The second request does not replace the first: both glides run side by side and must agree
    // on where they end.
    garage->setCameraState(Enums::GarageCameraState::Wheel);
    EXPECT_EQ(cam->runningGlides(), 2);
    EXPECT_EQ(cam->state(), "glide");
    // The follow camera is off while the glides move the camera, and comes back with the Default
    // state below.
    EXPECT_FALSE(cam->thirdPersonCamera->enabled());
    // Showing the next car keeps the glide; the orbit centre moves to the new car.
    home->onRightButtonClick();
    EXPECT_EQ(cam->goToTransform.get(), wheel);
    EXPECT_EQ(cam->target(), garage->currentCar());
    // Waits for both glides, not just the first to arrive, with 20 seconds of game time as the
    // limit.
    ASSERT_GT(framesUntil([&] { return cam->runningGlides() == 0; }, 1200), 0);
    // The tolerance is this tight because a glide has to finish on the viewpoint itself, not
    // merely close to it.
    EXPECT_LT((cam->gameObject().position() - wheel->position()).magnitude(), 1e-5f);
    garage->setCameraState(Enums::GarageCameraState::Default);
    EXPECT_TRUE(cam->thirdPersonCamera->enabled());
    EXPECT_EQ(cam->goToTransform, nullptr);
    EXPECT_EQ(cam->state(), "follow");
}

// The garage's own customize items: a tyre rack's wheel and a paint stand's can on
// the items' layer, each turned away from the camera; a tap counts only when the
// pointer goes down and up on the same item.
TEST_F(GarageTest, ATapCountsOnlyWhenThePointerGoesDownAndUpOnTheSameCustomizeItem) {
    openGarage();
    frames(120); // the follow camera settles
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    garage->setCharater(false); // the camera stays put from here on
    frames(2);
    GameObject* paint = Worlds::find("Paint_customize");
    GameObject* wheels = Worlds::find("Wheels_customize");
    ASSERT_TRUE(paint && wheels);
    for (GameObject* item : {paint, wheels}) {
        SCOPED_TRACE(item->name());
        EXPECT_EQ(item->layer(), kGarageItemsLayer);
        EXPECT_NE(item->getComponent<CustomizeItemScript>(), nullptr);
        // The unit vector from the camera to the item. A dot product above 0.999 with the item's
        // forward direction keeps the two within about 2.6 degrees of each other.
        const Vector3 away = (item->position() - cam->gameObject().position()).normalized();
        EXPECT_GT(Vector3::dot(item->forward(), away), 0.999f) << "the item faces away from the camera";
    }
    auto onScreen = [&](GameObject* o) {
        Vector3 p = cam->worldToScreenPoint(o->position());
        // The depth is checked because a point behind the camera can also give x and y values that
        // look usable.
        EXPECT_GT(p.z, 0) << o->name() << " is in front of the camera";
        return Vector2{p.x, p.y};
    };
    const Vector2 a = onScreen(paint), b = onScreen(wheels);
    // The frame in between lets the press be seen at `down`. The move and the release then share
    // the next frame, so the pointer comes up at `up`.
    auto tap = [&](Vector2 down, Vector2 up) {
        Input::mouseMoved(down);
        Input::mouseButtonEvent(0, true);
        frames(1);
        Input::mouseMoved(up);
        Input::mouseButtonEvent(0, false);
        frames(1);
    };
    CameraController* controller = CameraController::Instance();
    struct Case {
        const char* what;
        Vector2 down, up;
    };
    // The three ways to miss: from one item to the other, the same the other way round, and from
    // an item to a place with none.
    for (const Case& c : {Case{"paint, then the wheels", a, b}, Case{"the wheels, then the paint", b, a},
                          Case{"the wheels, then empty floor", b, {640, 700}}}) {
        SCOPED_TRACE(c.what);
        // Cleared so that the "NONE" checked below has to come from this tap and cannot be left
        // from the one before.
        controller->customizeMenuName.clear();
        tap(c.down, c.up);
        EXPECT_EQ(controller->customizeMenuName, "NONE");
        // One more frame gives the items their chance to answer before the test says that none
        // did.
        frames(1);
        EXPECT_FALSE(GameManager::instance().blockRaycast) << "no item took a tap";
        EXPECT_FALSE(InputManager::getTouchBool("Paint_customize") || InputManager::getTouchBool("Wheels_customize"));
    }
    // The target is removed first, so finding the current car there at the end shows that the tap
    // set it again.
    controller->target(nullptr);
    tap(a, a);
    EXPECT_EQ(controller->customizeMenuName, "Paint_customize");
    // The controller has the item's name after the release. One frame later the item has reacted
    // to it and used it up.
    frames(1);
    EXPECT_TRUE(GameManager::instance().blockRaycast) << "the item under the tap took it";
    EXPECT_FALSE(InputManager::getTouchBool("Paint_customize")) << "and consumed it";
    EXPECT_EQ(controller->target(), garage->currentCar());
}

TEST_F(GarageTest, TheCircleSensorAnswersOnlyToTheCircleLayer) {
    // No garage is loaded and no frame runs. The sensor's trigger methods are called directly, and
    // the colliders serve to carry their object's layer.
    Worlds::createEmpty("Sensor");
    GameObject* person = GameObject::create("Person");
    auto* sensor = person->addComponent<GaragePlayerScript>();
    GameObject* circle = GameObject::create("Circle");
    circle->layer(kGarageCircleLayer);
    auto* circleBox = circle->addComponent<BoxCollider>();
    GameObject* wall = GameObject::create("Wall");
    auto* wallBox = wall->addComponent<BoxCollider>();
    struct Step {
        Collider* other;
        bool enter;
        bool inCircle;
    };
    // Each step builds on the state left by the one before. The third is the telling one: leaving
    // the wall while standing in the circle must not count as leaving the circle.
    const Step steps[] = {{wallBox, true, false}, {circleBox, true, true}, {wallBox, false, true},
                          {circleBox, false, false}};
    for (const Step& s : steps) {
        s.enter ? sensor->onTriggerEnter(*s.other) : sensor->onTriggerExit(*s.other);
        EXPECT_EQ(sensor->isInCirlce(), s.inCircle) << s.other->gameObject().name() << (s.enter ? " enters" : " leaves");
    }
}

TEST_F(GarageTest, HighQualityAsksFirstAndTheOtherChoicesAreStoredAtOnce) {
    openGarage();
    menu->pageEngine->change<UI::SettingsPageScript>();
    auto* settings = menu->pageEngine->getPage<UI::SettingsPageScript>();
    ASSERT_TRUE(settings->isVisible());
    // High quality takes two steps: this opens the question, and the setting changes only when the
    // answer accepts it. Declining closes the question and leaves the old setting.
    settings->onHighQuality();
    EXPECT_TRUE(settings->attentionObject->activeSelf());
    EXPECT_FALSE(settings->popupObject->activeSelf());
    EXPECT_NE(PlayerModel::instance().quality(), Enums::Quality::High) << "nothing changes before the answer";
    settings->onDeclineHighQuality();
    EXPECT_FALSE(settings->attentionObject->activeSelf());
    EXPECT_NE(PlayerModel::instance().quality(), Enums::Quality::High);
    settings->onHighQuality();
    settings->onAcceptHighQuality();
    EXPECT_EQ(PlayerModel::instance().quality(), Enums::Quality::High);
    // The choice has to reach both the stored profile and the running game's own copy.
    EXPECT_EQ(GameManager::instance().gameQuality, Enums::Quality::High);
    // The enabled selector marks the choice: index 2 for high and, further down, index 0 for low.
    EXPECT_TRUE(settings->qualitySelectors[2]->enabled());
    EXPECT_FALSE(settings->qualitySelectors[1]->enabled());
    settings->onHighQuality();
    EXPECT_FALSE(settings->attentionObject->activeSelf()) << "high again asks nothing";
    settings->onLowQuality();
    // Read from the store itself and not through the model, which pins the number that low quality
    // is saved as.
    EXPECT_EQ(StoredSettings::getInt(PlayerModel::kQualityKey), 1);
    EXPECT_TRUE(settings->qualitySelectors[0]->enabled());

    // The control type and the unit ask no question: the model and the selectors have changed as
    // soon as the handler returns.
    settings->onControlWheel();
    EXPECT_EQ(PlayerModel::instance().controlType(), Enums::ControlType::Wheel);
    EXPECT_TRUE(settings->controlSelectors[2]->enabled());
    EXPECT_FALSE(settings->controlSelectors[0]->enabled());
    settings->onUnitMile();
    EXPECT_EQ(PlayerModel::instance().kmMile(), Enums::SpeedType::MILE);
    EXPECT_TRUE(settings->unitSelectors[1]->enabled());
}

TEST_F(GarageTest, TheVolumeAtZeroMutesAndUnmutingLeavesTheSliderAtZero) {
    openGarage();
    menu->pageEngine->change<UI::SettingsPageScript>();
    auto* sound = Worlds::findObjectOfType<UI::SoundSlider>();
    ASSERT_NE(sound, nullptr);
    // The store is new for this test, so the slider shows the default and not an earlier choice.
    EXPECT_FLOAT_EQ(sound->volumeSlider->value(), 0.5f) << "the stored volume's default";
    // Setting the slider's value runs the same change handling as a drag, so the model holds 0.8
    // without a separate save.
    sound->volumeSlider->value(0.8f); // a player's drag
    EXPECT_FLOAT_EQ(PlayerModel::instance().soundVolume(), 0.8f);
    EXPECT_FALSE(PlayerModel::instance().soundOff());
    // Zero does two things: it stores the volume 0 and turns the sound off, and the toggle
    // follows.
    sound->volumeSlider->value(0.0f);
    EXPECT_TRUE(PlayerModel::instance().soundOff());
    EXPECT_TRUE(sound->muteToggle->isOn());
    EXPECT_FLOAT_EQ(PlayerModel::instance().soundVolume(), 0.0f);
    // Unmuting clears the off flag alone. The earlier 0.8 does not come back, so the sound is on
    // at a volume of 0 until the slider moves.
    sound->muteToggle->isOn(false);
    EXPECT_FALSE(PlayerModel::instance().soundOff());
    EXPECT_FLOAT_EQ(sound->volumeSlider->value(), 0.0f);
}

TEST_F(GarageTest, TheFreePageWrapsRoundTheWorldListAndChoosesTheWorld) {
    openGarage();
    const int n = static_cast<int>(GameData::instance().gameWorlds.size());
    // With a single world, a step either way would stay at 0 and the wrap would prove nothing.
    ASSERT_GT(n, 1);
    PlayerModel::instance().lastChoosedSceneIndex(0);
    home->onFreeMode();
    auto* free = menu->pageEngine->getPage<UI::FreePageScript>();
    ASSERT_TRUE(free->isVisible());
    // From 0 a step back lands on the last world: with three worlds the index goes from 0 to 2,
    // and the next step forward returns it to 0.
    free->onPrev();
    EXPECT_EQ(PlayerModel::instance().lastChoosedSceneIndex(), n - 1);
    // The index, the name the game will load and the label on the page have to move together.
    EXPECT_EQ(GameManager::instance().choosedSceneName, GameData::instance().gameWorlds.back().world);
    EXPECT_EQ(free->worldNameText->text(), GameData::instance().gameWorlds.back().showName);
    free->onNext();
    EXPECT_EQ(PlayerModel::instance().lastChoosedSceneIndex(), 0);
    EXPECT_EQ(PlayerModel::instance().savedPositionSceneName(), GameData::instance().gameWorlds.front().world);
    free->onBack();
    EXPECT_TRUE(home->isVisible());
}

TEST_F(GarageTest, TheOtherGamesShowOurLogosAndOpenTheirStorePages) {
    openGarage();
    menu->pageEngine->change<UI::OtherGamesPageScript>();
    auto* page = menu->pageEngine->getPage<UI::OtherGamesPageScript>();
    ASSERT_TRUE(page->isVisible());
    ASSERT_FALSE(page->gameItems.empty());
    // Each slot is checked by itself, and the trace names the product whose logo is absent.
    for (auto& item : page->gameItems) {
        SCOPED_TRACE(item->gameData.androidProductName);
        EXPECT_FALSE(item->gameData.androidProductName.empty()) << "every slot gets a game";
        ASSERT_NE(item->gameLogoImage->sprite, nullptr) << "the logo of OtherGameLogos/<product>";
    }
    UI::OtherGamesItemScript* first = page->gameItems[0].get();
    first->onClick();
    ASSERT_FALSE(Application::openedURLs().empty());
    // The list of opened links can hold more than one, so the newest is compared with the link
    // built from the first game's product name.
    EXPECT_EQ(Application::openedURLs().back(), TolvaneData::storeLink(first->gameData.androidProductName));
}

TEST_F(GarageTest, TheCharacterChoiceStartsAtTheStoredOrMiddleCharacter) {
    struct Case {
        const char* stored;
        const char* chosen;
    };
    // The order matters: the first case needs a store without a character, and opening the choice
    // stores one. The second then overwrites it with Tobiah.
    for (const Case& c : {Case{"", "Vadive"}, Case{"Tobiah", "Tobiah"}}) {
        SCOPED_TRACE(c.chosen);
        // An empty name means that the key is left unset, not that an empty text is stored.
        if (*c.stored) StoredSettings::setString(PlayerModel::kCharacterKey, c.stored);
        ChooseCharacter* choice = openChoice();
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(StoredSettings::getString(PlayerModel::kCharacterKey), c.chosen) << "stored at once";
        // The characters stand in a row along z, so the marker and the camera rig take their z
        // from the chosen one and keep x at 2.
        float z = Worlds::find(c.chosen)->position().z;
        // Set through the parent's inverse (and the rig's glide): equal to a hair.
        EXPECT_NEAR(choice->glowPanel->position().x, 2.0f, 1e-4f);
        EXPECT_NEAR(choice->glowPanel->position().z, z, 1e-4f);
        EXPECT_NEAR(choice->gameObject().position().x, 2.0f, 1e-4f);
        EXPECT_NEAR(choice->gameObject().position().z, z, 1e-4f);
    }
}

TEST_F(GarageTest, ATapChoosesASwipeOrADifferentReleaseDoesNot) {
    ChooseCharacter* choice = openChoice();
    ASSERT_NE(choice, nullptr);
    const float kestraZ = Worlds::find("Kestra")->position().z;
    // Pressed on one, released on another: nothing.
    choice->pointerDown("Orrin");
    choice->pointerUp("Mabeth");
    EXPECT_EQ(choice->ChoosedCharacter(), "Vadive");
    // A refused release leaves the name from the press in place; it does not take the name it was
    // released on.
    EXPECT_EQ(choice->characterName, "Orrin");
    // Down on a character, then the finger swipes 11 pixels before it lifts: nothing.
    choice->pointerDown("Kestra");
    test::TouchDist = {11, 0};
    choice->pointerUp("Kestra");
    EXPECT_EQ(choice->ChoosedCharacter(), "Vadive");
    // The same swipe the other way: the length of the drag counts, not its sign.
    test::TouchDist = {-11, 0};
    choice->pointerUp("Kestra");
    EXPECT_EQ(choice->ChoosedCharacter(), "Vadive");
    // A tap right after that swipe (the drag distance still tells of it when the finger
    // goes down, and reads 0 once it is measured for the new press): stored at once,
    // and the marker and the rig slide there at constant speed.
    choice->characterName = "noname";
    choice->pointerDown("Kestra");
    test::TouchDist = {0, 0};
    choice->pointerUp("Kestra");
    EXPECT_EQ(StoredSettings::getString(PlayerModel::kCharacterKey), "Kestra");
    // An accepted tap puts the name back to "noname", so no press is left waiting for a release.
    EXPECT_EQ(choice->characterName, "noname");
    const float z0 = choice->glowPanel->position().z;
    frames(1);
    // One frame covers a sixtieth of the speed: at a speed of 6 that would be 0.1. Kestra stands
    // at a lower z than Vadive, so the old position minus the new one is positive.
    EXPECT_NEAR(z0 - choice->glowPanel->position().z, choice->transitionSpeed / 60.0f, 1e-4f);
    // Exact equality is meant: the slide ends on the character's own z and does not just come
    // closer and closer to it.
    ASSERT_GT(framesUntil([&] { return choice->glowPanel->position().z == kestraZ; }, 600), 0);
    frames(1);
    EXPECT_EQ(choice->gameObject().position().z, kestraZ);
    EXPECT_EQ(choice->glowPanel->position().x, 2.0f);
}

TEST_F(GarageTest, APointerTappingACharacterOnScreenChoosesItEvenRightAfterASwipe) {
    ChooseCharacter* choice = openChoice();
    ASSERT_NE(choice, nullptr);
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    auto screenOf = [&](const char* name) {
        // The middle of the character's tap box.
        GameObject* person = Worlds::find(name);
        BoxCollider* box = person->getComponent<BoxCollider>();
        // The box's centre is in the character's own space and has to be turned into a world point
        // first. Without a box, a point 1 above the feet is used.
        Vector3 s = cam->worldToScreenPoint(person->transformPoint(box ? box->center : Vector3{0, 1.0f, 0}));
        return Vector2{s.x, s.y};
    };
    struct Case {
        const char* down;
        const char* up;
        float staleDrag; // left from the last gesture when the finger goes down
        float drag;      // measured for this press when it lifts
        const char* chosen;
    };
    // The cases run in turn on one choice. The first two choose Orrin and then Mabeth; the swipe
    // and the mismatched release that follow must leave Mabeth stored.
    const Case cases[] = {
        {"Orrin", "Orrin", 0, 0, "Orrin"},
        {"Mabeth", "Mabeth", 40, 0, "Mabeth"},
        {"Kestra", "Kestra", 0, 11, "Mabeth"},
        {"Tobiah", "Kestra", 0, 0, "Mabeth"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.down) + " to " + c.up);
        // The old drag is in place when the finger goes down. The 40 of the second case would
        // refuse the tap if it were judged then and not at the release.
        test::TouchDist = {c.staleDrag, 0};
        Input::mouseMoved(screenOf(c.down));
        Input::mouseButtonEvent(0, true);
        frames(1);
        // Replaced between the press and the release, as a new measurement would be, so the
        // release sees this press's own drag.
        test::TouchDist = {c.drag, 0};
        Input::mouseMoved(screenOf(c.up));
        Input::mouseButtonEvent(0, false);
        frames(1);
        EXPECT_EQ(StoredSettings::getString(PlayerModel::kCharacterKey), c.chosen);
        frames(120); // the slide ends; the camera rests
    }
}

TEST_F(GarageTest, TheStartLocksTheChoiceAndLoadsTheGarageWithTheChosenCharacter) {
    ChooseCharacter* choice = openChoice();
    ASSERT_NE(choice, nullptr);
    choice->pointerDown("Mabeth");
    choice->pointerUp("Mabeth");
    // Stands in for a press on the start button; the choice picks the name up during the next
    // frame.
    InputManager::registerTouch("Choose_character");
    frames(1);
    EXPECT_TRUE(choice->locked);
    EXPECT_TRUE(choice->loaderPanel->activeSelf());
    EXPECT_FALSE(choice->startButton->interactable);
    // A full tap on another character, which would have chosen Orrin a moment earlier.
    choice->pointerDown("Orrin");
    choice->pointerUp("Orrin");
    EXPECT_EQ(choice->ChoosedCharacter(), "Mabeth") << "taps are ignored once started";
    // From here on the checks go through the garage's controller, as the choice belongs to the
    // world being left.
    ASSERT_GT(framesUntil([] { return GarageController::instance() != nullptr; }, 900), 0);
    frames(2);
    ASSERT_NE(GarageController::instance()->person, nullptr);
    // Shows that the choice was carried over by the stored name, the one thing the garage needs to
    // place the right character.
    EXPECT_EQ(GarageController::instance()->person->gameObject().name(), "Mabeth");
}

} // namespace
} // namespace Tolvane::Testing
