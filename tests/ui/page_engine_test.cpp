/*
 * Drives the three page engines through changes and steps back, and compares the names of the
 * pages left switched on. Each test builds a root with one child per page and adds the engine
 * last, because an engine collects its pages when it is added. PageEngineScript keeps a stack of
 * changes, while the message and control engines remember one page, so each kind has its own table
 * of steps run by a shared driver. Page classes made for the tests count their shows in one map,
 * which is cleared before each test.
 */
#include <functional>
#include <map>

#include "platform/runner/Scenario.h"
#include "ui/PageEngine.h"
#include "ui_fixture.h"

namespace Tolvane::Testing {
namespace {

using namespace Tolvane::UI;

// Keyed by object name, not by class, so two pages with the same name would share a count. The map
// lives as long as the process.
std::map<std::string, int>& shows() {
    static std::map<std::string, int> m;
    return m;
}

// Pages that count how often the engine showed them.
template <class Base>
struct Counted : Base {
    // Counts first, then does the real show, so the page behaves as usual. The object is reached
    // through this-> because Base is a template parameter and its members are not looked up
    // otherwise.
    void show() override {
        ++shows()[this->gameObject().name()];
        Base::show();
    }
};
struct PageA : Counted<AbstractUIScript> {};
struct PageB : Counted<AbstractUIScript> {};
struct PageC : Counted<AbstractUIScript> {};
struct PageBPlus : PageB {}; // a page derived from B
// Kept out of every engine here: it is the class with no page in the stack tests and the page with
// no engine on a lone object.
struct Orphan : Counted<AbstractUIScript> {};
struct MsgA : Counted<AbstractMessageUIScript> {};
struct MsgB : Counted<AbstractMessageUIScript> {};
struct MsgC : Counted<AbstractMessageUIScript> {};
struct CtlA : Counted<AbstractUIPageScript> {};
struct CtlB : Counted<AbstractUIPageScript> {};
struct CtlC : Counted<AbstractUIPageScript> {};
// Page classes that no engine below holds.
struct MsgNone : Counted<AbstractMessageUIScript> {};
struct CtlNone : Counted<AbstractUIPageScript> {};

} // namespace
} // namespace Tolvane::Testing

// Registration is done at global scope with full names, which is why the namespaces are closed and
// opened again around it. These are the classes whose names the scenario test expects to read.
TOLVANE_COMPONENT(Tolvane::Testing::PageA, "PageA")
TOLVANE_COMPONENT(Tolvane::Testing::PageB, "PageB")
TOLVANE_COMPONENT(Tolvane::Testing::MsgA, "MsgA")

namespace Tolvane::Testing {
namespace {

class PageEngineTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Counts from an earlier test in the same process would otherwise add to this one's.
        shows().clear();
    }
    // A root with one child object per page, named by the letters of `names`;
    // `visible` says which start switched on.
    template <class Engine, class... Pages>
    Engine* screen(std::vector<bool> visible, const char* names = "ABC") {
        GameObject* root = GameObject::create("Screen");
        std::size_t i = 0;
        // The comma fold below calls this once per page class, from left to right, so the counter
        // pairs each class with its letter and its switch. A list of switches that is too short
        // leaves the remaining pages off; the names must cover all pages.
        auto next = [&]<class P>() {
            addPage<P>(root, i < visible.size() && visible[i], std::string(1, names[i]));
            ++i;
        };
        (next.template operator()<Pages>(), ...);
        // Must come after the pages: one added later is not managed by the engine.
        return root->addComponent<Engine>();
    }
    template <class P>
    P* addPage(GameObject* root, bool on, const std::string& name) {
        GameObject* o = GameObject::create(name);
        o->setParent(root, false);
        P* p = o->addComponent<P>();
        // Switched only after the component is in place. This sets the object's own switch and
        // does not go through show, so it adds nothing to the counts.
        o->setActive(on);
        return p;
    }
    // Which pages are switched on, as a string of their objects' names.
    template <class Engine>
    static std::string visible(Engine* e) {
        // The names come in the engine's page order, not in the order of showing. The entry of a
        // destroyed page stays in the list but is empty, hence the test for it.
        std::string s;
        for (auto& p : e->pages)
            if (p && p->isVisible()) s += p->gameObject().name();
        return s;
    }
};

// Each step is a change to a page class ('A', 'B', 'C', 'X' for a class with no page)
// or 'back'; after it, the pages switched on.
struct Step {
    char op; // 'A', 'B', 'C', 'X' change; '<' go back
    const char* visibleAfter;
};
struct HistoryCase {
    const char* label;
    std::vector<bool> startVisible;
    std::vector<Step> steps;
};

// The engine and its page classes are template parameters because a change is asked for by type.
// One table of letters can so be run on different engines, with X standing for a class the engine
// lacks.
template <class Engine, class A, class B, class C, class X>
void runHistory(Engine* e, const HistoryCase& c, std::string (*visible)(Engine*)) {
    int i = 0;
    for (const Step& s : c.steps) {
        // A failure then names the case and the step, which the line number inside this loop could
        // not tell.
        SCOPED_TRACE(std::string(c.label) + ", step " + std::to_string(i++) + " '" + s.op + "'");
        switch (s.op) {
        case 'A': e->template change<A>(); break;
        case 'B': e->template change<B>(); break;
        case 'C': e->template change<C>(); break;
        case 'X': e->template change<X>(); break;
        case '<': e->goBack(); break;
        }
        EXPECT_EQ(visible(e), s.visibleAfter);
    }
}

TEST_F(PageEngineTest, PageEngineHistoryIsAStackOfEveryChange) {
    // In the first case the changes push A, A and B, so going back gives B, then A. In the case
    // that starts with no page, the change pushes an empty entry: the first step back uses it and
    // hides all, the second finds the stack empty.
    const HistoryCase cases[] = {
        {"A, B, C then back twice shows B then A", {true, false, false},
         {{'A', "A"}, {'B', "B"}, {'C', "C"}, {'<', "B"}, {'<', "A"}}},
        {"changing to the page shown pushes it again", {true, false, false}, {{'A', "A"}, {'A', "A"}, {'<', "A"}, {'<', "A"}}},
        {"going back with an empty stack does nothing", {false, true, false}, {{'<', "B"}, {'<', "B"}}},
        {"a change from no page records none: going back hides all", {false, false, false},
         {{'B', "B"}, {'<', ""}, {'<', ""}}},
        {"a change to a class with no page hides all and is recorded", {true, false, false},
         {{'B', "B"}, {'X', ""}, {'<', "B"}, {'<', "A"}}},
    };
    for (const HistoryCase& c : cases) {
        auto* e = screen<PageEngineScript, PageA, PageB, PageC>(c.startVisible);
        runHistory<PageEngineScript, PageA, PageB, PageC, Orphan>(e, c, &visible<PageEngineScript>);
        // Removes the screen before the next case builds another with the same names.
        GameObject::destroy(&e->gameObject());
        frames(1);
    }
}

TEST_F(PageEngineTest, MessageAndControlEnginesRememberOnePageAndToggle) {
    // Going back swaps the current and the last page, so repeated steps alternate: after A, B they
    // give A, B, A. After B, C from A, only B is remembered and A cannot be reached.
    const HistoryCase cases[] = {
        {"A, B then back three times shows A, B, A", {false, false, false},
         {{'A', "A"}, {'B', "B"}, {'<', "A"}, {'<', "B"}, {'<', "A"}}},
        {"only the last page is remembered", {true, false, false}, {{'B', "B"}, {'C', "C"}, {'<', "B"}, {'<', "C"}}},
        {"no last page: going back does nothing", {false, true, false}, {{'<', "B"}}},
        {"a change from no page leaves no last page", {false, false, false}, {{'C', "C"}, {'<', "C"}}},
        {"a class with no page hides all; back returns", {true, false, false}, {{'X', ""}, {'<', "A"}, {'<', "A"}}},
    };
    for (const HistoryCase& c : cases) {
        auto* m = screen<MessageEngineScript, MsgA, MsgB, MsgC>(c.startVisible);
        runHistory<MessageEngineScript, MsgA, MsgB, MsgC, MsgNone>(m, c, &visible<MessageEngineScript>);
        // The control engine runs the same table while the message screen still exists, so the two
        // must not disturb each other.
        auto* u = screen<UIEngineScript, CtlA, CtlB, CtlC>(c.startVisible);
        runHistory<UIEngineScript, CtlA, CtlB, CtlC, CtlNone>(u, c, &visible<UIEngineScript>);
        GameObject::destroy(&m->gameObject());
        GameObject::destroy(&u->gameObject());
        frames(1);
    }
}

TEST_F(PageEngineTest, AChangeToAClassWithNoPageKeepsTheCurrentPage) {
    auto* m = screen<MessageEngineScript, MsgA, MsgB>({true, false});
    m->change<MsgNone>();
    // The old page becomes the last page while also staying the current one. Both are therefore A,
    // and going back any number of times shows A.
    EXPECT_EQ(m->currentPage.get(), m->getPage<MsgA>());
    EXPECT_EQ(m->lastPage.get(), m->getPage<MsgA>());
}

TEST_F(PageEngineTest, TheStartPageIsTheFirstSwitchedOnAndPagesAreCollectedDepthFirst) {
    GameObject* root = GameObject::create("Menu");
    GameObject* group = GameObject::create("Group");
    group->setParent(root, false);
    group->setActive(false); // inactive objects are collected too
    // The group was added to the root before A, so its two children are collected first: B, C, A.
    addPage<PageB>(group, false, "B");
    addPage<PageC>(group, true, "C");
    addPage<PageA>(root, true, "A");
    auto* e = root->addComponent<PageEngineScript>();
    ASSERT_EQ(e->pages.size(), 3u);
    EXPECT_TRUE(dynamic_cast<PageB*>(e->pages[0].get()));
    EXPECT_TRUE(dynamic_cast<PageC*>(e->pages[1].get()));
    EXPECT_TRUE(dynamic_cast<PageA*>(e->pages[2].get()));
    // PageC is switched on by itself although its parent is off: it counts as visible.
    EXPECT_EQ(e->currentPage.get(), e->pages[1].get());
    EXPECT_TRUE(e->pages[1]->isVisible());
    EXPECT_TRUE(e->pages[2]->isPageVisible<PageC>());
    for (auto& p : e->pages) EXPECT_EQ(p->pageEngine.get(), e);
    // The start page is current without any change having been made, so there is nothing to go
    // back to.
    EXPECT_TRUE(e->pageStack.empty());
    // A page made after the engine is not managed.
    PageA* late = addPage<PageA>(root, true, "Late");
    // The change hides the engine's own pages only, so the late one stays on.
    e->change<PageB>();
    EXPECT_TRUE(late->isVisible());
    EXPECT_EQ(late->pageEngine.get(), nullptr);
}

TEST_F(PageEngineTest, TwoPagesOfAClassShowTogetherAndTheLaterBecomesCurrent) {
    auto* e = screen<PageEngineScript, PageA, PageB, PageBPlus>({true, false, false}, "ABP");
    // Both matching pages are shown in list order and the last one stays current, yet the change
    // adds one entry to the stack, not two.
    e->change<PageB>(); // PageBPlus is a PageB
    EXPECT_EQ(visible(e), "BP");
    EXPECT_EQ(e->currentPage.get(), e->pages[2].get());
    e->hideAll();
    EXPECT_EQ(visible(e), "");
    EXPECT_EQ(e->currentPage.get(), e->pages[2].get()) << "hideAll keeps the current page";
    EXPECT_EQ(e->pageStack.size(), 1u) << "and the history";
    // Unlike a change, show hides nothing and records nothing, so the stack still has 1 entry
    // afterwards.
    EXPECT_EQ(e->show<PageB>(), e->pages[1].get()) << "show takes the first only";
    EXPECT_EQ(visible(e), "B");
    EXPECT_EQ(e->pageStack.size(), 1u);
    EXPECT_EQ(e->getPage<PageBPlus>(), e->pages[2].get());
    e->hide<PageB>();
    EXPECT_EQ(visible(e), "");
}

TEST_F(PageEngineTest, ShowRunsOnEverySwitchAlsoForAPageAlreadyShown) {
    auto* e = screen<PageEngineScript, PageA, PageB>({true, false});
    e->change<PageA>();
    e->change<PageA>();
    e->goBack();
    // Two changes and one step back make three. Being on at the start is not counted, as the
    // engine does not show its start page again.
    EXPECT_EQ(shows()["A"], 3);
    EXPECT_EQ(shows()["B"], 0);
}

TEST_F(PageEngineTest, PagesActOnTheirOwnEngine) {
    auto* e = screen<PageEngineScript, PageA, PageB, PageC>({true, false, false});
    AbstractUIScript* a = e->pages[0].get();
    // The call switches this page off itself, but it keeps its engine and can go on giving orders
    // while hidden.
    a->changePage<PageB>();
    EXPECT_EQ(visible(e), "B");
    a->showPage<PageC>();
    EXPECT_EQ(visible(e), "BC");
    EXPECT_TRUE(a->isPageVisible<PageC>());
    a->hidePage<PageC>();
    EXPECT_FALSE(a->isPageVisible<PageC>());
    // Only the change to B was recorded, so one step back leads to A, although C was shown in
    // between.
    a->goBack();
    EXPECT_EQ(visible(e), "A");
}

TEST_F(PageEngineTest, UnknownClassesAndPagesWithoutAnEngineDoNothing) {
    auto* e = screen<PageEngineScript, PageA, PageB>({true, false});
    EXPECT_EQ(e->getPage<Orphan>(), nullptr);
    EXPECT_EQ(e->show<Orphan>(), nullptr);
    e->hide<Orphan>();
    EXPECT_EQ(visible(e), "A");
    EXPECT_FALSE(e->pages[0]->isPageVisible<Orphan>());
    // A page with no engine.
    GameObject* lone = GameObject::create("Lone");
    // Its engine reference is empty, so each call below has to return without effect, and the
    // other screen must stay as it was.
    Orphan* o = lone->addComponent<Orphan>();
    o->changePage<PageA>();
    o->showPage<PageB>();
    o->hidePage<PageA>();
    o->goBack();
    EXPECT_FALSE(o->isPageVisible<Orphan>());
    EXPECT_EQ(visible(e), "A");
    // A destroyed page is skipped.
    GameObject::destroy(&e->pages[1]->gameObject());
    // No frame has run since the page was destroyed, so it has to be skipped at once. The change
    // still hides A, which leaves nothing on.
    e->change<PageB>();
    EXPECT_EQ(visible(e), "");
}

TEST_F(PageEngineTest, TheScenarioValueListsTheVisiblePageClasses) {
    // The function is called on each query, not once, so the value follows the changes below.
    Platform::Scenario::addValue("pages", [] { return std::optional<std::string>(visiblePageNames()); });
    auto* e = screen<PageEngineScript, PageA, PageB>({true, false});
    auto* m = screen<MessageEngineScript, MsgA>({true});
    EXPECT_EQ(Platform::Scenario::value("pages"), std::optional<std::string>("PageA,MsgA"));
    e->change<PageB>();
    m->hideAll();
    EXPECT_EQ(Platform::Scenario::value("pages"), std::optional<std::string>("PageB"));
    // PageB's own switch is still on, but its root is off, so it is not listed. This is stricter
    // than isVisible, which looks at the page's own switch.
    e->gameObject().setActive(false);
    EXPECT_EQ(Platform::Scenario::value("pages"), std::optional<std::string>(""));
}

} // namespace
} // namespace Tolvane::Testing
