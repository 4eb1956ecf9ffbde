/*
 * Follows a press from a touch in Input through the event system to ClickableItem or the drag
 * tracker, which leave a record in InputManager's static map for scripts to poll by object name.
 * The first tests work on that map directly, PressTest drives it with fingers and a scenario, and
 * the last test covers the control layouts, which publish their pedals through statics of their
 * own. A single poll takes the entry out, while the other polls leave it. Since the map outlives a
 * test, sizes are compared with a count taken beforehand.
 */
#include <gtest/gtest.h>

#include <memory>

#include "input/ClickableItem.h"
#include "input/InputManager.h"
#include "input/MobileController.h"
#include "input/test.h"
#include "platform/engine/Core.h"
#include "platform/input/Input.h"
#include "platform/runner/Scenario.h"
#include "platform/ui/UiScenario.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Selectable.h"

namespace Tolvane::Testing {
namespace {

using namespace Tolvane::Platform;

// A press is reported until something takes it: here the first single poll does, and only a new
// registration makes the name answer again. The closing poll also leaves no entry behind.
TEST(TouchRegistry, ASinglePollReportsAHeldPressOnceAndAHoldPollKeepsIt) {
    InputManager::registerTouch("Start_Button");
    EXPECT_TRUE(InputManager::getTouchBool("Start_Button"));
    EXPECT_TRUE(InputManager::getTouchBool("Start_Button")) << "getTouchBool leaves the entry";
    EXPECT_TRUE(InputManager::getSingleTouchBool("Start_Button"));
    EXPECT_FALSE(InputManager::getSingleTouchBool("Start_Button")) << "consumed";
    EXPECT_FALSE(InputManager::getTouchBool("Start_Button"));
    InputManager::registerTouch("Start_Button"); // pressed again
    EXPECT_TRUE(InputManager::getSingleTouchBool("Start_Button"));
}

TEST(TouchRegistry, EmptyNamesAreNeverRegisteredNorReported) {
    std::size_t before = InputManager::touches.size();
    InputManager::registerTouch(std::string());
    EXPECT_EQ(InputManager::touches.size(), before);
    EXPECT_EQ(InputManager::touches.count(""), 0u);
    EXPECT_FALSE(InputManager::getSingleTouchBool(""));
    EXPECT_FALSE(InputManager::getTouchBool(""));
    EXPECT_EQ(InputManager::getTouchData(""), nullptr);
    EXPECT_FALSE(InputManager::unRegisterTouch("never"));
}

TEST(TouchRegistry, RegisteringANamePresentReplacesTheRecord) {
    auto first = std::make_shared<InputManager::ClickInfo>("LowQuality");
    first->pointerId = 1;
    auto second = std::make_shared<InputManager::ClickInfo>("LowQuality");
    second->pointerId = 2;
    std::size_t before = InputManager::touches.size();
    InputManager::registerTouch(first);
    InputManager::registerTouch(second);
    // The second record takes the place of the first, so two registrations add one entry. The
    // replaced record lives on in first and is registered again below.
    EXPECT_EQ(InputManager::touches.size(), before + 1);
    EXPECT_EQ(InputManager::getTouchData("LowQuality")->pointerId, 2);
    // Under a key of the caller's choice.
    InputManager::registerTouch("Customize", first);
    // The key given by the caller wins over the record's own name, LowQuality, and the shared
    // record itself is stored, since the pointers compare equal.
    EXPECT_EQ(InputManager::getTouchData("Customize"), first);
    // A record passed by value is stored as a copy.
    InputManager::ClickInfo byValue("Wheel");
    byValue.type = InputManager::Type::Holdable;
    InputManager::registerTouch(byValue);
    EXPECT_EQ(InputManager::getTouchData("Wheel")->type, InputManager::Type::Holdable);
    // Data polls: one keeps the entry, the other takes it.
    EXPECT_EQ(InputManager::getTouchData("Customize"), first);
    EXPECT_EQ(InputManager::getSingleTouchData("Customize"), first);
    EXPECT_EQ(InputManager::getSingleTouchData("Customize"), nullptr);
    EXPECT_TRUE(InputManager::unRegisterTouch("LowQuality"));
    EXPECT_FALSE(InputManager::unRegisterTouch("LowQuality"));
    EXPECT_EQ(InputManager::getGyroRoll(), 1.0f);
}

TEST(TouchRegistry, TheRegistryObjectClearsPauseAndFrontLightsWhenItStarts) {
    Engine engine;
    Worlds::createEmpty("W");
    // The flags are static, so all three are raised before the object exists and its first frame
    // shows which ones it resets. The hand brake is the one that has to survive.
    InputManager::pause = InputManager::frontLights = InputManager::handBrake = true;
    GameObject::create("Input")->addComponent<InputManager>();
    engine.frame(0.016f);
    EXPECT_FALSE(InputManager::pause);
    EXPECT_FALSE(InputManager::frontLights);
    EXPECT_TRUE(InputManager::handBrake);
}

// Screens with pressable items on a canvas, pressed by fingers.
class PressTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input::screenSize(800, 400);
        Input::setTouches({});
        engine = std::make_unique<Engine>();
        engine->addSystem(&input);
        EventSystem::install();
        registerUiScenario();
        Worlds::createEmpty("Menu");
        canvas = GameObject::create("Canvas");
        canvas->addComponent<RectTransform>();
        canvas->addComponent<Canvas>();
    }
    void TearDown() override { engine.reset(); }
    // A pressable item at (x, y) from the centre; with a button it can be selected.
    GameObject* item(const std::string& name, Vector2 at, bool withButton, float sizeChange = 1.0f) {
        // The canvas centre is {400, 200} on this 800 x 400 screen, so an item at {0, 0} covers x
        // 350..450 and y 175..225.
        GameObject* o = GameObject::create(name);
        o->setParent(canvas, false);
        auto* r = o->addComponent<RectTransform>();
        r->sizeDelta({100, 50});
        r->anchoredPosition(at);
        o->addComponent<Image>();
        if (withButton) o->addComponent<Button>();
        auto* c = o->addComponent<ClickableItem>();
        c->sizeChange = sizeChange;
        return o;
    }
    // The list is replaced by this one touch, so a test has one finger down at a time; the frame
    // then lets the event system deliver it before the caller checks anything.
    void finger(int id, Vector2 p, TouchPhase phase) {
        Touch t;
        t.fingerId = id;
        t.position = p;
        t.phase = phase;
        Input::setTouches({t});
        engine->frame(1.0f / 60);
    }
    // The engine holds a pointer to this system, so it is declared first and destroyed last.
    InputSystem input;
    std::unique_ptr<Engine> engine;
    GameObject* canvas = nullptr;
};

TEST_F(PressTest, APressedItemIsRegisteredUnderItsNameUntilTheFingerLifts) {
    GameObject* o = item("Start_Button", {0, 0}, true, 1.2f);
    engine->frame(1.0f / 60); // start: sizes taken
    finger(4, {410, 205}, TouchPhase::Began);
    auto info = InputManager::getTouchData("Start_Button");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->pointerId, 4);
    EXPECT_EQ(info->pressPosition, Vector2(410, 205));
    EXPECT_EQ(info->pressedObject.get(), o);
    EXPECT_EQ(info->touch.fingerId, 4);
    EXPECT_EQ(InputManager::lastClickedObjectName, "Start_Button");
    auto* c = o->getComponent<ClickableItem>();
    EXPECT_TRUE(c->pressed);
    EXPECT_TRUE(c->active());
    EXPECT_NEAR(o->getComponent<RectTransform>()->size().x, 120, 1e-3f);
    finger(4, {410, 205}, TouchPhase::Ended);
    EXPECT_FALSE(InputManager::getTouchBool("Start_Button"));
    EXPECT_FALSE(c->pressed);
    EXPECT_NEAR(o->getComponent<RectTransform>()->size().x, 100, 1e-3f);
}

// With no Button nothing gets selected, and that decides registration: the item knows it is
// pressed but stays inactive, leaves no record and does not grow to 150.
TEST_F(PressTest, WithoutASelectedObjectAPressRegistersNothingAndKeepsTheSize) {
    GameObject* o = item("Plain", {0, 0}, false, 1.5f);
    engine->frame(1.0f / 60);
    finger(0, {400, 200}, TouchPhase::Began);
    auto* c = o->getComponent<ClickableItem>();
    EXPECT_TRUE(c->pressed);
    EXPECT_FALSE(InputManager::getTouchBool("Plain"));
    EXPECT_FALSE(c->active());
    EXPECT_NEAR(o->getComponent<RectTransform>()->size().x, 100, 1e-3f);
}

// Polls a name every frame, as the menu scripts do.
struct Poller : Component {
    // Static, so the test can read the count without holding the component. It rises once per
    // entry taken, and a press registered again while held would push it past one.
    static inline int seen = 0;
    void update() override {
        if (InputManager::getSingleTouchBool("Police_Pursuit")) ++seen;
    }
};

TEST_F(PressTest, AScenarioPressIsSeenOnceByAScriptThatPollsEveryFrame) {
    item("Police_Pursuit", {100, 0}, true);
    GameObject::create("Menu")->addComponent<Poller>();
    engine->frame(1.0f / 60);
    std::string err;
    auto sc = Scenario::parse("press Police_Pursuit\nwait-frames 3\n", "press.txt", err);
    ASSERT_TRUE(sc) << err;
    // Each round ticks the scenario and then runs a frame, which gives the poller its update. The
    // limit of six rounds leaves room for the press and three waited frames, and keeps a stuck
    // scenario from looping for ever.
    for (int i = 0; i < 6 && sc->tick() == Scenario::Status::Running; ++i) engine->frame(1.0f / 60);
    EXPECT_EQ(sc->status(), Scenario::Status::Passed) << sc->failure();
    EXPECT_EQ(Poller::seen, 1);
    EXPECT_FALSE(InputManager::getTouchBool("Police_Pursuit"));
}

TEST_F(PressTest, TheDragTrackerMeasuresTheFingerFromWhereItWentDown) {
    GameObject* o = GameObject::create("Swipe");
    o->setParent(canvas, false);
    o->addComponent<RectTransform>()->sizeDelta({400, 200});
    o->addComponent<Image>();
    o->addComponent<Button>();
    auto* t = o->addComponent<Tolvane::test>();
    engine->frame(1.0f / 60);
    finger(0, {400, 200}, TouchPhase::Began);
    finger(0, {460, 190}, TouchPhase::Moved);
    EXPECT_EQ(Tolvane::test::TouchDist, Vector2(60, -10));
    EXPECT_EQ(t->PointerId, 0);
    EXPECT_EQ(InputManager::getTouchData("Swipe")->position, Vector2(460, 190));
    // A pointer index past the touches reads the mouse.
    InputManager::getTouchData("Swipe")->pointerId = 5;
    // The changed pointerId reaches the tracker because the record is shared. The mouse distance
    // is still measured from where the finger went down: 300 - 400 and 100 - 200.
    Input::mouseMoved({300, 100});
    engine->frame(1.0f / 60);
    EXPECT_EQ(Tolvane::test::TouchDist, Vector2(-100, -100));
}

TEST(MobileControllerTest, OnlyTheLayoutOfTheCurrentTypeIsOnAndHandsOverItsPedals) {
    Engine engine;
    Worlds::createEmpty("Game");
    MobileController* layouts[3];
    Enums::ControlType types[3] = {Enums::ControlType::LR, Enums::ControlType::Gyroscope, Enums::ControlType::Wheel};
    for (int i = 0; i < 3; ++i) {
        GameObject* o = GameObject::create(std::string(enumName(types[i])));
        layouts[i] = o->addComponent<MobileController>();
        layouts[i]->controlType = types[i];
        layouts[i]->gas = GameObject::create("gas" + std::to_string(i));
        layouts[i]->brake = GameObject::create("brake" + std::to_string(i));
    }
    for (int current = 0; current < 3; ++current) {
        // All layouts are told of each choice, including those switched off in an earlier round,
        // which must come back when their type is chosen. Those that switch off after the current
        // one must leave the shared pedals alone.
        for (auto* l : layouts) l->setControl(types[current]);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(layouts[i]->gameObject().activeSelf(), i == current);
        EXPECT_EQ(MobileController::activeGas, layouts[current]->gas);
        EXPECT_EQ(MobileController::activeBrake, layouts[current]->brake);
    }
}

} // namespace
} // namespace Tolvane::Testing

TOLVANE_COMPONENT(Tolvane::Testing::Poller, "TestPoller")
