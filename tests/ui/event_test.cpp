/*
 * Feeds touches, mouse input, key presses and scenario commands to the event system and checks
 * which widget reacts and in what order. Widgets carrying a PointerLog append a line per event to
 * one shared list, which the tests compare with the expected sequence; EventTest empties that list
 * before each test. Positions are given relative to the screen centre and turned into screen
 * points by a helper. The first tests ask the raycast directly, the later ones go through whole
 * presses, drags, control changes and text edits.
 */
#include "platform/runner/Scenario.h"
#include "platform/ui/UiScenario.h"
#include "ui_fixture.h"

namespace Tolvane::Testing {
namespace {

// The list lives as long as the program, so its content outlasts a test. It is a function's static
// so that the components can reach it without a pointer to the test.
std::vector<std::string>& events() {
    static std::vector<std::string> e;
    return e;
}

// Records every pointer event it receives as "<object>.<event>:<finger>".
class PointerLog : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerClickHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    void onPointerDown(const PointerEventData& e) override { rec("down", e); }
    void onPointerUp(const PointerEventData& e) override { rec("up", e); }
    void onPointerClick(const PointerEventData& e) override { rec("click", e); }
    void onPointerEnter(const PointerEventData& e) override { rec("enter", e); }
    void onPointerExit(const PointerEventData& e) override { rec("exit", e); }
    void rec(const char* what, const PointerEventData& e) {
        // A press of finger 3 on Left is written as "Left.down:3". The object named is the one
        // that holds the component, which shows who handled the event even when a child was hit.
        events().push_back(gameObject().name() + "." + what + ":" + std::to_string(e.pointerId));
    }
};

// Handles drags and nothing else, so a press on this object has no taker here, while a drag does.
class DragLog : public Component, public IDragHandler {
public:
    // One entry per drag event, in order, so the number of entries also tells how often the object
    // was called.
    std::vector<Vector2> deltas;
    void onDrag(const PointerEventData& e) override { deltas.push_back(e.delta); }
};

using Strings = std::vector<std::string>;

// Adds the event log and one canvas to the UI fixture. The base set-up has to run first, since the
// canvas is created in what it prepares.
class EventTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        events().clear();
        canvas = makeCanvas();
    }
    // Makes an image, which gives the raycast something to hit, and adds the log that reports what
    // reached it. The position is relative to the parent.
    GameObject* logged(GameObject* parent, const std::string& name, Vector2 at, Vector2 size) {
        GameObject* o = makeImage(parent, name, at, size);
        o->addComponent<PointerLog>();
        return o;
    }
    // Keeps the entries that contain the text anywhere, in their original order. The dots matter:
    // ".up" picks an event and "A." picks an object, while a bare "up" would also match a name
    // such as "Group".
    static Strings only(const std::string& what) {
        Strings out;
        for (auto& e : events())
            if (e.find(what) != std::string::npos) out.push_back(e);
        return out;
    }
    // Screen point of a position relative to the screen centre (500, 250).
    static Vector2 at(float x, float y) { return {500 + x, 250 + y}; }
    GameObject* canvas = nullptr;
};

// Later siblings lie over earlier ones, children over their parent, and a canvas of higher order
// over the rest. Front spans x from 0 to 100 and Child from -100 to 0, so each test point has one
// clear winner.
TEST_F(EventTest, TheTopmostWidgetIsHitFirst) {
    GameObject* back = logged(canvas, "Back", {0, 0}, {400, 400});
    GameObject* front = logged(canvas, "Front", {50, 0}, {100, 100});   // a later sibling
    GameObject* child = logged(back, "Child", {-50, 0}, {100, 100});     // over its parent, under Front
    GameObject* overlay = makeCanvas("Overlay", 5);
    GameObject* top = logged(overlay, "Top", {150, 150}, {40, 40});
    EventSystem& es = EventSystem::current();
    EXPECT_EQ(es.raycast(at(50, 0)), front);
    EXPECT_EQ(es.raycast(at(-50, 0)), child);
    // Only Back, which reaches 200 to each side, covers this point; 450 further below lies outside
    // it and hits nothing.
    EXPECT_EQ(es.raycast(at(-150, 150)), back);
    EXPECT_EQ(es.raycast(at(150, 150)), top);
    EXPECT_EQ(es.raycast(at(450, 0)), nullptr);
    // The full list runs from the top down and holds just what lies under the point: Child ends at
    // x = 0 and is missing.
    auto all = es.raycastAll(at(50, 0));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].gameObject, front);
    EXPECT_EQ(all[1].gameObject, back);
    // A canvas of a higher sorting order lies over a later canvas of a lower one.
    GameObject* late = makeCanvas("Late", 0);
    logged(late, "LateWidget", {150, 150}, {40, 40});
    EXPECT_EQ(es.raycast(at(150, 150)), top);
}

// Back lies under all the other widgets, so a hit on it means that the widget in front let the ray
// through. Each widget is passed over for a different reason.
TEST_F(EventTest, HiddenDisabledMaskedAndBlockedWidgetsAreNotHit) {
    GameObject* back = logged(canvas, "Back", {0, 0}, {400, 400});
    GameObject* glass = logged(canvas, "Glass", {0, 0}, {100, 100});
    glass->getComponent<Image>()->raycastTarget = false;
    GameObject* off = logged(canvas, "Off", {100, 0}, {50, 50});
    off->setActive(false);
    GameObject* disabled = logged(canvas, "Disabled", {-100, 0}, {50, 50});
    disabled->getComponent<Image>()->enabled(false);
    GameObject* group = makeImage(canvas, "Group", {0, 120}, {50, 50});
    // The group's own image is taken out of the raycast, so the only thing that could stop the ray
    // at this spot is the child, and the child is let through because of the setting on its
    // parent.
    group->getComponent<Image>()->raycastTarget = false;
    group->addComponent<CanvasGroup>()->blocksRaycasts = false;
    logged(group, "InGroup", {0, 0}, {50, 50});
    // The mask is 100 wide and the widget in it 300, so the widget reaches x = 150 but can be hit
    // only up to x = 50. The point at 120 lies on the widget and still goes to Back.
    GameObject* mask = makeImage(canvas, "Mask", {0, -150}, {100, 40});
    mask->getComponent<Image>()->raycastTarget = false;
    mask->addComponent<RectMask2D>();
    GameObject* inside = logged(mask, "Long", {0, 0}, {300, 40});
    EventSystem& es = EventSystem::current();
    EXPECT_EQ(es.raycast(at(0, 0)), back);
    EXPECT_EQ(es.raycast(at(100, 0)), back);
    EXPECT_EQ(es.raycast(at(-100, 0)), back);
    EXPECT_EQ(es.raycast(at(0, 120)), back);
    EXPECT_EQ(es.raycast(at(0, -150)), inside);
    EXPECT_EQ(es.raycast(at(120, -150)), back) << "clipped by the mask";
    // Switching a widget on shows it to the next touch.
    off->setActive(true);
    // The raycast is asked straight after the switch with no frame in between, so it must not rely
    // on a list of widgets made earlier.
    EXPECT_EQ(es.raycast(at(100, 0)), off);
}

// The hit test has to follow the transform. Turned by 90 degrees, the 200 x 20 bar reaches 100 up
// and down but only 10 to each side, so (0, 90) hits and (90, 0) misses.
TEST_F(EventTest, RotatedAndScaledWidgetsAreHitWhereTheyAre) {
    GameObject* bar = logged(canvas, "Bar", {0, 0}, {200, 20});
    bar->localRotation(Quaternion::euler(0, 0, 90)); // now tall and thin
    EventSystem& es = EventSystem::current();
    EXPECT_EQ(es.raycast(at(0, 90)), bar);
    EXPECT_EQ(es.raycast(at(90, 0)), nullptr);
    // The rotation is undone first so that the scale is tested alone: half of 200 is 100 wide,
    // which puts the edge at 50, between the two points.
    bar->localRotation(Quaternion::identity());
    bar->localScale({0.5f, 1, 1});
    EXPECT_EQ(es.raycast(at(90, 0)), nullptr);
    EXPECT_EQ(es.raycast(at(45, 0)), bar);
}

// The finger ids 3 and 7 are neither consecutive nor list positions, so the presses have to be
// kept by id. Each finger must finish its own press, whatever the other does.
TEST_F(EventTest, TwoFingersPressAndReleaseTwoWidgetsIndependently) {
    logged(canvas, "Left", {-200, 0}, {100, 100});
    logged(canvas, "Right", {200, 0}, {100, 100});
    touches({touch(3, at(-200, 0), TouchPhase::Began), touch(7, at(200, 0), TouchPhase::Began)});
    EXPECT_EQ(only(".down"), (Strings{"Left.down:3", "Right.down:7"}));
    // The finger pressed last is lifted first while the other rests, and only its own widget may
    // hear of it.
    touches({touch(3, at(-200, 0), TouchPhase::Stationary), touch(7, at(200, 0), TouchPhase::Ended)});
    EXPECT_EQ(only(".up"), (Strings{"Right.up:7"}));
    EXPECT_EQ(only(".click"), (Strings{"Right.click:7"}));
    touches({touch(3, at(-200, 0), TouchPhase::Ended)});
    // The list gathers events over the whole test, so the order shown is that of the releases,
    // Right before Left.
    EXPECT_EQ(only(".click"), (Strings{"Right.click:7", "Left.click:3"}));
    // A lifted finger no longer points at anything, so its widget gets an exit as well, although
    // the finger never moved off.
    EXPECT_EQ(only(".exit"), (Strings{"Right.exit:7", "Left.exit:3"}));
    EXPECT_TRUE(EventSystem::current().pressedObjects().empty());
}

TEST_F(EventTest, AReleaseAwayFromThePressedWidgetGivesNoClick) {
    logged(canvas, "A", {-200, 0}, {100, 100});
    logged(canvas, "B", {200, 0}, {100, 100});
    touches({touch(0, at(-200, 0), TouchPhase::Began)});
    touches({touch(0, at(200, 0), TouchPhase::Ended)});
    // The finger has already left A when it is lifted, so the exit comes before the up. A still
    // gets the up, because whoever received the down must be told that the press is over.
    EXPECT_EQ(only("A."), (Strings{"A.enter:0", "A.down:0", "A.exit:0", "A.up:0"}));
    EXPECT_TRUE(only(".click").empty());
    // A finger that vanishes without ending (focus lost) is released without a click.
    touches({touch(1, at(200, 0), TouchPhase::Began)});
    // An empty list means that finger 1 is gone without an Ended phase. The widget gets its up, so
    // that it does not stay pressed.
    touches({});
    EXPECT_EQ(only("B.up"), (Strings{"B.up:1"}));
    EXPECT_TRUE(only(".click").empty());
}

// The label lies on top and is what the ray hits, but it handles nothing, so the search climbs to
// its parent. Press and release both end at the button, which is why the tap still counts as a
// click.
TEST_F(EventTest, EventsGoToTheNearestParentThatHandlesThem) {
    GameObject* button = makeImage(canvas, "Button", {0, 0}, {200, 100});
    button->addComponent<PointerLog>();
    GameObject* label = makeImage(button, "Label", {0, 0}, {100, 30}); // no handlers of its own
    (void)label;
    touches({touch(0, at(0, 0), TouchPhase::Began)});
    touches({touch(0, at(0, 0), TouchPhase::Ended)});
    EXPECT_EQ(only("down"), (Strings{"Button.down:0"}));
    EXPECT_EQ(only("click"), (Strings{"Button.click:0"}));
}

TEST_F(EventTest, ButtonsClickWhenUsableAndSelectOnPress) {
    GameObject* o = makeImage(canvas, "Play", {0, 0}, {100, 50});
    Button* b = o->addComponent<Button>();
    int clicks = 0;
    auto clickSub = b->onClick.add([&] { ++clicks; });
    // Press and release are sent in two separate calls, as a real tap spreads over more than one
    // frame.
    auto tap = [&](Vector2 p) {
        touches({touch(0, p, TouchPhase::Began)});
        touches({touch(0, p, TouchPhase::Ended)});
    };
    tap(at(0, 0));
    EXPECT_EQ(clicks, 1);
    // The selection stays after the finger is lifted, which the last tap needs in order to have
    // something to clear.
    EXPECT_EQ(EventSystem::current().currentSelectedGameObject(), o);
    b->interactable = false;
    tap(at(0, 0));
    EXPECT_EQ(clicks, 1);
    // The button is made usable again first, so that the next refusal can come only from the group
    // on the canvas above it.
    b->interactable = true;
    canvas->addComponent<CanvasGroup>()->interactable = false;
    tap(at(0, 0));
    EXPECT_EQ(clicks, 1);
    canvas->getComponent<CanvasGroup>()->interactable = true;
    tap(at(300, 200)); // nothing there: the selection is cleared
    EXPECT_EQ(EventSystem::current().currentSelectedGameObject(), nullptr);
    EXPECT_EQ(clicks, 1);
}

// The press starts on Item, which knows no drags, and the drag belongs to its parent List. Once
// the finger has moved far enough, List takes over and Item loses the press.
TEST_F(EventTest, DragsBeginPastTheThresholdAndTakeThePressFromAnotherObject) {
    GameObject* list = makeImage(canvas, "List", {0, 0}, {400, 400});
    DragLog* drag = list->addComponent<DragLog>();
    GameObject* item = makeImage(list, "Item", {0, 0}, {100, 100});
    item->addComponent<PointerLog>();
    touches({touch(0, at(0, 0), TouchPhase::Began)});
    touches({touch(0, at(4, 0), TouchPhase::Moved)}); // under the threshold
    EXPECT_TRUE(drag->deltas.empty());
    EXPECT_TRUE(only("Item.up").empty());
    touches({touch(0, at(20, 0), TouchPhase::Moved)});
    ASSERT_EQ(drag->deltas.size(), 1u);
    // The first step is counted from the last position, 20 - 4 = 16, not from the place of the
    // press. The 4 units moved under the threshold are not added later.
    EXPECT_EQ(drag->deltas[0], Vector2(16, 0));
    EXPECT_EQ(only("Item.up"), (Strings{"Item.up:0"})) << "the press was handed to the drag";
    touches({touch(0, at(20, 30), TouchPhase::Moved)});
    ASSERT_EQ(drag->deltas.size(), 2u);
    EXPECT_EQ(drag->deltas[1], Vector2(0, 30));
    touches({touch(0, at(20, 30), TouchPhase::Ended)});
    EXPECT_TRUE(only("click").empty());
    // Item was given its up when the drag began, so the real release must not send a second one,
    // nor turn the drag into a click.
    EXPECT_EQ(only("Item.up").size(), 1u);
}

// The slider is 200 wide around the centre, from -100 to 100. A press at -50 gives (-50 + 100) /
// 200 = 0.25, and 150 would give 1.25, which is held at 1.
TEST_F(EventTest, SlidersFollowTheFingerAndTogglesFlipOnClick) {
    GameObject* s = makeImage(canvas, "Volume", {0, 0}, {200, 20});
    Slider* slider = s->addComponent<Slider>();
    std::vector<float> values;
    auto valueSub = slider->onValueChanged.add([&](float v) { values.push_back(v); });
    touches({touch(0, at(-50, 0), TouchPhase::Began)});
    EXPECT_NEAR(slider->value(), 0.25f, 1e-4f);
    touches({touch(0, at(150, 0), TouchPhase::Moved)}); // past the end: clamped
    EXPECT_NEAR(slider->value(), 1.0f, 1e-4f);
    touches({touch(0, at(150, 0), TouchPhase::Ended)});
    // One report for the press and one for the move; the release leaves the value as it is and
    // reports nothing.
    EXPECT_EQ(values.size(), 2u);

    GameObject* t = makeImage(canvas, "Mute", {0, 100}, {40, 40});
    Toggle* toggle = t->addComponent<Toggle>();
    std::vector<bool> states;
    auto stateSub = toggle->onValueChanged.add([&](bool on) { states.push_back(on); });
    touches({touch(1, at(0, 100), TouchPhase::Began)});
    touches({touch(1, at(0, 100), TouchPhase::Ended)});
    EXPECT_TRUE(toggle->isOn());
    // A toggle starts switched off and reports once per click, with its new state.
    EXPECT_EQ(states, (std::vector<bool>{true}));
}

// A mouse can point without pressing, so the enter comes from moving alone. Unlike a finger, it
// stays over the widget after the release, and the exit comes only once it moves away.
TEST_F(EventTest, TheMouseHoversAndClicksAsPointerMinusOne) {
    logged(canvas, "Menu", {0, 0}, {100, 100});
    Input::mouseMoved(at(0, 0));
    // Mouse input takes effect in the next frame, so each change is followed by one. Without a
    // frame between button down and button up the two steps could not be told apart.
    frames(1);
    EXPECT_EQ(events(), (Strings{"Menu.enter:-1"}));
    Input::mouseButtonEvent(0, true);
    frames(1);
    Input::mouseButtonEvent(0, false);
    frames(1);
    Input::mouseMoved(at(300, 0));
    frames(1);
    EXPECT_EQ(events(), (Strings{"Menu.enter:-1", "Menu.down:-1", "Menu.up:-1", "Menu.click:-1", "Menu.exit:-1"}));
}

// A scenario names an object, but the press goes through the same raycast as a finger, under the
// fixed finger id 100. This keeps a scenario from pressing what a user could not reach.
TEST_F(EventTest, AScenarioPressLandsAtTheWidgetCentreLikeAFinger) {
    GameObject* button = logged(canvas, "Start", {100, 0}, {100, 60});
    EXPECT_TRUE(Scenario::pointer("Start", true));
    EXPECT_TRUE(Scenario::pointer("Start", false));
    EXPECT_EQ(only("Start."), (Strings{"Start.enter:100", "Start.down:100", "Start.up:100", "Start.click:100", "Start.exit:100"}));
    // A popup over the button catches the press, as it would catch a finger.
    events().clear();
    GameObject* popup = makeCanvas("Popup", 10);
    logged(popup, "Cover", {0, 0}, {1000, 500});
    // The command succeeds although another widget took the press: it reports that the object was
    // found and the press sent, not that the object received it.
    EXPECT_TRUE(Scenario::pointer("Start", true));
    EXPECT_TRUE(Scenario::pointer("Start", false));
    EXPECT_TRUE(only("Start.").empty());
    EXPECT_EQ(only("Cover.click"), (Strings{"Cover.click:100"}));
    (void)button;
}

// With no rectangle there is no centre to aim at, so the object gets its events without a raycast,
// and enter and exit are missing from the list.
TEST_F(EventTest, AScenarioPressOnAnObjectOffTheCanvasGoesToItDirectly) {
    GameObject* thing = GameObject::create("Lever"); // a scene object, no rectangle
    thing->addComponent<PointerLog>();
    EXPECT_TRUE(Scenario::pointer("Lever", true));
    EXPECT_TRUE(Scenario::pointer("Lever", false));
    EXPECT_EQ(events(), (Strings{"Lever.down:100", "Lever.up:100", "Lever.click:100"}));
    // An unknown or empty name returns false, so a scenario can tell that there was nothing to
    // press.
    EXPECT_FALSE(Scenario::pointer("Nobody", true));
    EXPECT_FALSE(Scenario::pointer("", true));
}

} // namespace
} // namespace Tolvane::Testing

namespace Tolvane::Testing {
namespace {

// Covers both ways to fill a field, keys and the scenario command, which share the character limit
// and the reports of changes and of the end.
TEST_F(EventTest, InputFieldsTakeTypedTextAndReportTheEndOfTheEdit) {
    GameObject* o = makeImage(canvas, "Name", {0, 0}, {200, 40});
    InputField* f = o->addComponent<InputField>();
    f->characterLimit = 6;
    std::vector<std::string> changes, ends;
    auto changeSub = f->onValueChanged.add([&](std::string t) { changes.push_back(t); });
    auto endSub = f->onEndEdit.add([&](std::string t) { ends.push_back(t); });
    // A tap focuses it; keys type; Return ends the edit.
    touches({touch(0, at(0, 0), TouchPhase::Began)});
    touches({touch(0, at(0, 0), TouchPhase::Ended)});
    EXPECT_TRUE(f->isFocused());
    // Two keys go down within one frame. Both must be taken, in order and each with its own change
    // report, and V without shift gives a small letter.
    Input::keyEvent(KeyCode::V, true);
    Input::keyEvent(KeyCode::Alpha7, true);
    frames(1);
    Input::keyEvent(KeyCode::V, false);
    Input::keyEvent(KeyCode::Alpha7, false);
    Input::keyEvent(KeyCode::Return, true);
    frames(1);
    Input::keyEvent(KeyCode::Return, false);
    EXPECT_EQ(f->text(), "v7");
    EXPECT_EQ(changes, (std::vector<std::string>{"v", "v7"}));
    // Return closes the edit and is not added to the text.
    EXPECT_EQ(ends, (std::vector<std::string>{"v7"}));
    EXPECT_FALSE(f->isFocused());
    // The scenario's "type" command; the limit cuts the text.
    registerUiScenario();
    std::string err;
    // The field still holds "v7" and takes six characters, so there is room for four more and
    // "Tolv" is added to the text already there.
    auto sc = Scenario::parse("type Name \"Tolvane Drive\"\n", "type.txt", err);
    ASSERT_TRUE(sc) << err;
    EXPECT_EQ(sc->tick(), Scenario::Status::Passed) << sc->failure();
    EXPECT_EQ(f->text(), "v7Tolv");
    // The command also ends the edit, so those who listen for the finished text hear of it without
    // a Return key.
    EXPECT_EQ(ends.back(), "v7Tolv");
    // The text to type is required, and its absence is found while parsing, before any step runs.
    EXPECT_FALSE(Scenario::parse("type Name\n", "bad.txt", err));
}

} // namespace
} // namespace Tolvane::Testing
