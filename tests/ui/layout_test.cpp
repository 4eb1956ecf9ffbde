// Layout groups, fitters and scrolling lists on a 1000 x 500 screen (canvas units are
// pixels): typical screens with their positions and sizes, re-layout on change, and
// layout settings in screen files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/frontend/UiLayer.h"
#include "platform/render/RenderDevice.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutScroll.h"
#include "support/test_support.h"
#include "ui_fixture.h"

namespace Tolvane::Testing {
namespace {

// Screen rectangles as x, y (bottom left, pixels) and size.
void expectRect(GameObject* o, Rect want, const std::string& what) {
    // The object needs a RectTransform, whose rectangle is read as it stands at the call, so a
    // layout change shows here only after a pass has run. The tolerance of 0.01 lets widths such
    // as 130 / 3 be compared as floats.
    Rect r = o->getComponent<RectTransform>()->screenRect();
    EXPECT_NEAR(r.x, want.x, 0.01f) << what;
    EXPECT_NEAR(r.y, want.y, 0.01f) << what;
    EXPECT_NEAR(r.width, want.width, 0.01f) << what;
    EXPECT_NEAR(r.height, want.height, 0.01f) << what;
}

class LayoutTest : public UiTest {
protected:
    // Runs before each test, so each one starts with an empty canvas of its own and no layout left
    // over from another.
    void SetUp() override {
        UiTest::SetUp();
        canvas = makeCanvas();
    }
    // A plain widget with a size (no image), centred in its parent.
    GameObject* box(GameObject* parent, const std::string& name, Vector2 size) {
        GameObject* o = GameObject::create(name);
        o->setParent(parent, false);
        o->addComponent<RectTransform>()->sizeDelta(size);
        return o;
    }
    GameObject* canvas = nullptr;
};

TEST_F(LayoutTest, AMenuColumnStacksButtonsFromTheTopAndStretchesThemAcross) {
    // A 300 x 400 panel in the middle of the screen: x 350..650, y 50..450.
    GameObject* panel = box(canvas, "Menu", {300, 400});
    // The group owns the x position and width of its children: 300 less 10 padding on each side
    // gives 280, whatever width a button was made with. Height control is left off, so 50 and 60
    // stay. The images' own position of 0, 0 is overwritten.
    auto* column = panel->addComponent<VerticalLayoutGroup>();
    column->padding({10, 10, 10, 10});
    column->spacing(5);
    column->childControlWidth(true);
    column->childForceExpandWidth(true);
    GameObject* play = makeImage(panel, "Play", {0, 0}, {80, 50});
    GameObject* garage = makeImage(panel, "Garage", {0, 0}, {120, 50});
    GameObject* hidden = makeImage(panel, "Hidden", {0, 0}, {120, 50});
    GameObject* quit = makeImage(panel, "Quit", {0, 0}, {80, 60});
    hidden->setActive(false);
    // Positions are settled by the frame, not by the setters. From the panel's top at 450: 450 -
    // 10 - 50 = 390, then 390 - 5 - 50 = 335, then 335 - 5 - 60 = 270.
    frames(1);
    expectRect(play, {360, 390, 280, 50}, "first, below the top padding");
    expectRect(garage, {360, 335, 280, 50}, "second, 5 below the first");
    expectRect(quit, {360, 270, 280, 60}, "an inactive sibling takes no place; heights are the buttons' own");

    // Shown again: the next frame makes room for it.
    hidden->setActive(true);
    // The order is that of the children, not of activation: the button goes in at 335 - 5 - 50 =
    // 280 and the one after it moves to 280 - 5 - 60 = 215.
    frames(1);
    expectRect(hidden, {360, 280, 280, 50}, "back in its place");
    expectRect(quit, {360, 215, 280, 60}, "pushed down");

    // The column in the lower middle of the panel: the block moves, the sizes stay.
    column->childAlignment(LayoutAlignment::LowerCenter);
    // With width control off the group no longer writes widths, but the 280 from the earlier
    // passes is still in each button. That is why the one measured below is given its size again
    // before the frame.
    column->childControlWidth(false);
    quit->getComponent<RectTransform>()->sizeDelta({80, 60}); // its own width again
    frames(1);
    // The last child rests on the bottom padding, 50 + 10 = 60, and its x is 350 + (300 - 80) / 2
    // = 460.
    expectRect(quit, {460, 60, 80, 60}, "bottom padding, centred at its own width");
}

TEST_F(LayoutTest, ARowSharesSpareWidthByFlexibleWeightsAndShrinksTowardsMinimum) {
    // A 400 x 60 bar: x 300..700, y 220..280.
    GameObject* bar = box(canvas, "Bar", {400, 60});
    // Both sizes are controlled, so the 10 x 10 of the images plays no part. Expansion is asked
    // for on the height only: it fills the 60 of the bar, while the widths are left to the weights
    // of the items.
    auto* row = bar->addComponent<HorizontalLayoutGroup>();
    row->spacing(10);
    row->childControlWidth(true);
    row->childControlHeight(true);
    row->childForceExpandHeight(true);
    struct Item {
        const char* name;
        float min, preferred, flexible;
    };
    // The sums drive the expected numbers: 150 minimum, 250 preferred and a total weight of 3. The
    // last item has equal minimum and preferred widths and no weight, so it must keep 50 in both
    // halves of the test.
    const Item items[] = {{"Money", 40, 100, 1}, {"Diamonds", 60, 100, 2}, {"Fixed", 50, 50, 0}};
    std::vector<GameObject*> objects;
    for (const Item& it : items) {
        GameObject* o = makeImage(bar, it.name, {0, 0}, {10, 10});
        auto* le = o->addComponent<LayoutElement>();
        le->minWidth(it.min);
        le->preferredWidth(it.preferred);
        le->flexibleWidth(it.flexible);
        objects.push_back(o);
    }
    frames(1);
    // 400 - 2 x 10 spacing - 250 preferred = 130 spare, shared 1 : 2 : 0.
    expectRect(objects[0], {300, 220, 100 + 130.0f / 3, 60}, "weight 1; the height is the row's");
    // Each x is the previous right edge plus the spacing: 300 + 143.33 + 10 = 453.33, and this
    // item ends at 453.33 + 186.67 = 640, which puts the next at 650.
    expectRect(objects[1], {300 + 100 + 130.0f / 3 + 10, 220, 100 + 260.0f / 3, 60}, "weight 2");
    expectRect(objects[2], {650, 220, 50, 60}, "no weight: preferred width, at the right end");

    // Too narrow for the preferred widths (250), room for the minimum (150) and some.
    bar->getComponent<RectTransform>()->sizeDelta({220, 60}); // x 390..610, 200 to share
    // The share is (200 - 150) / (250 - 150) = 0.5, applied to the gap between minimum and
    // preferred of each item. Weights have no say here, as there is no spare width to hand out.
    frames(1);
    // Halfway from min to preferred: 40 + 30, 60 + 20, 50.
    expectRect(objects[0], {390, 220, 70, 60}, "shrunk");
    expectRect(objects[1], {470, 220, 80, 60}, "shrunk");
    // The row still fills the bar exactly: 560 + 50 = 610, its right edge.
    expectRect(objects[2], {560, 220, 50, 60}, "min equals preferred");
}

TEST_F(LayoutTest, AGridFillsRowsOfFixedCellsAndCentresTheBlock) {
    // A garage page of 6 tiles, 4 to a row, in a 500 x 300 panel: x 250..750, y 100..400.
    GameObject* page = box(canvas, "Page", {500, 300});
    // The cell size replaces the tiles' own 10 x 10. Of the four padding values only the third,
    // the top, is set, so it lowers the block without moving it sideways.
    auto* grid = page->addComponent<GridLayoutGroup>();
    grid->cellSize({100, 80});
    grid->spacing({10, 20});
    grid->constraint(GridLayoutGroup::Constraint::FixedColumnCount);
    grid->constraintCount(4);
    grid->childAlignment(LayoutAlignment::UpperCenter);
    grid->padding({0, 0, 15, 0});
    std::vector<GameObject*> tiles;
    for (int i = 0; i < 6; ++i) tiles.push_back(makeImage(page, "Tile" + std::to_string(i), {0, 0}, {10, 10}));
    frames(1);
    // Both counts are read after the frame that laid the grid out: 6 tiles at 4 to a row need a
    // second, partly filled row.
    EXPECT_EQ(grid->columns(), 4);
    EXPECT_EQ(grid->rows(), 2);
    // The block is 4 x 100 + 3 x 10 = 430 wide: it starts 35 in. Row one's top is 15 down.
    struct Want {
        int tile;
        Rect rect;
    };
    // The block is centred as a whole, not row by row: tile 4 starts at 285 under tile 0, where a
    // row of two centred by itself would start at 395. One row down is 80 + 20, so 305 becomes
    // 205.
    const Want wants[] = {
        {0, {285, 305, 100, 80}},
        {3, {615, 305, 100, 80}},
        {4, {285, 205, 100, 80}},
        {5, {395, 205, 100, 80}},
    };
    for (const Want& w : wants) expectRect(tiles[static_cast<std::size_t>(w.tile)], w.rect, "tile " + std::to_string(w.tile));

    // As many columns as fit the width.
    grid->constraint(GridLayoutGroup::Constraint::Flexible);
    page->getComponent<RectTransform>()->sizeDelta({300, 300}); // x 350..650: 2 columns (3 need 320)
    frames(1);
    // The constraint count of 4 is still set but has no effect in this mode. Two columns take 2 x
    // 100 + 10 = 210 of the 300, and 6 tiles then make 3 rows.
    EXPECT_EQ(grid->columns(), 2);
    EXPECT_EQ(grid->rows(), 3);
    // The block is 210 wide: 45 in.
    expectRect(tiles[5], {350 + 45 + 110, 400 - 15 - 80 - 2 * 100, 100, 80}, "third row, second column");
}

TEST_F(LayoutTest, RowsInAColumnGiveItTheirSizesAndAFitterWrapsTheWhole) {
    // A settings panel: a column of two rows, sized to what they hold.
    GameObject* panel = box(canvas, "Settings", {10, 10});
    // The column controls both sizes but forces no expansion, so a row keeps its preferred width
    // even when another row makes the column wider: 165 stays 165 beside 200.
    auto* column = panel->addComponent<VerticalLayoutGroup>();
    column->padding({10, 10, 10, 10});
    column->spacing(4);
    column->childControlWidth(true);
    column->childControlHeight(true);
    // The fitter replaces the panel's starting 10 x 10 with the preferred size of the column on
    // the same object, padding and spacing included.
    auto* fitter = panel->addComponent<ContentSizeFitter>();
    fitter->horizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    fitter->verticalFit(ContentSizeFitter::FitMode::PreferredSize);
    // A row plays two parts: it lays out its own items, and it reports a preferred size to the
    // column above, made of its items, spacing and padding. Its own 10 x 10 is overwritten.
    auto row = [&](const std::string& name, RectOffset padding) {
        GameObject* r = box(panel, name, {10, 10});
        auto* g = r->addComponent<HorizontalLayoutGroup>();
        g->padding(padding);
        g->spacing(5);
        g->childControlWidth(true);
        g->childControlHeight(true);
        return r;
    };
    // The 1 x 1 image is a deliberately wrong size: a rectangle matches the expected one only if
    // the LayoutElement's preferred size has reached it through the row.
    auto item = [&](GameObject* parent, const std::string& name, Vector2 preferred) {
        GameObject* o = makeImage(parent, name, {0, 0}, {1, 1});
        auto* le = o->addComponent<LayoutElement>();
        le->preferredWidth(preferred.x);
        le->preferredHeight(preferred.y);
        return o;
    };
    GameObject* sound = row("Sound", {});
    GameObject* label = item(sound, "Label", {100, 40});
    GameObject* toggle = item(sound, "Toggle", {60, 30});
    GameObject* quality = row("Quality", {0, 0, 2, 2});
    GameObject* slider = item(quality, "Slider", {200, 20});
    // One frame has to settle three levels. Sizes come from the items up to the panel, while
    // positions depend on the panel's final size and go down to the items.
    frames(1);
    // Rows: 165 x 40 and 200 x 24; the panel 10 + 200 + 10 wide, 10 + 40 + 4 + 24 + 10 high,
    // centred on the screen (x 390..610, y 206..294).
    expectRect(panel, {390, 206, 220, 88}, "fitted to its rows");
    // Below the panel's top at 294 and its padding: 294 - 10 - 40 = 244. The next row is at 244 -
    // 4 - 24 = 216.
    expectRect(sound, {400, 244, 165, 40}, "first row at its preferred size");
    expectRect(quality, {400, 216, 200, 24}, "second row, its padding included");
    expectRect(label, {400, 244, 100, 40}, "row items at their preferred sizes");
    // The row is 40 high and this item only 30, so it hangs from the row's top at 284: 284 - 30 =
    // 254. Its x is 400 + 100 + 5.
    expectRect(toggle, {505, 254, 60, 30}, "after the spacing, at the top");
    expectRect(slider, {400, 218, 200, 20}, "inside the row's padding");

    // A longer label widens its row, the column and the panel in the same pass.
    label->getComponent<LayoutElement>()->preferredWidth(180);
    frames(1);
    // The panel grows about its centre, so half of the extra 45 goes to each side and its left
    // edge moves from 390 to 367.5. The height is unchanged.
    expectRect(panel, {367.5f, 206, 265, 88}, "10 + 180 + 5 + 60 + 10 wide");
    expectRect(toggle, {367.5f + 10 + 185, 254, 60, 30}, "pushed right");
}

// A kill board: a scrolling list of rows that grows with its content.
class ScrollListTest : public LayoutTest {
protected:
    // Builds the list from the outside in, then runs a frame, so each test starts with the content
    // already fitted and scrolled to the top.
    void SetUp() override {
        LayoutTest::SetUp();
        // The list: 300 x 200 in the middle, x 350..650, y 150..350.
        list = makeImage(canvas, "Board", {0, 0}, {300, 200});
        scroll = list->addComponent<ScrollRect>();
        GameObject* c = GameObject::create("Content");
        c->setParent(list, false);
        auto* rt = c->addComponent<RectTransform>();
        // The content is anchored to the whole top edge of the list with its pivot on that edge. A
        // width delta of 0 therefore means the list's 300, and a change of height moves only the
        // bottom edge. With a centred pivot, growing would push the first row out of the list.
        rt->anchorMin({0, 1});
        rt->anchorMax({1, 1});
        rt->pivot({0.5f, 1});
        rt->sizeDelta({0, 0});
        // Rows are made 0 wide and get their width from the column, while their height of 50 is
        // their own. The fitter below adds the heights up to 500 and leaves the width to the
        // anchors.
        auto* column = c->addComponent<VerticalLayoutGroup>();
        column->childControlWidth(true);
        column->childForceExpandWidth(true);
        auto* fitter = c->addComponent<ContentSizeFitter>();
        fitter->verticalFit(ContentSizeFitter::FitMode::PreferredSize);
        content = c;
        scroll->content = rt;
        for (int i = 0; i < 10; ++i) {
            GameObject* row = makeImage(c, "Row" + std::to_string(i), {0, 0}, {0, 50});
            rows.push_back(row);
            // The handler holds a pointer to its counter, not the loop variable. The array is a
            // member declared before the subscriptions, so it is destroyed after them.
            int* count = &clicks[i];
            subscriptions.push_back(row->addComponent<Button>()->onClick.add([count] { ++*count; }));
        }
        frames(1);
    }
    // The finger goes halfway, then all the way, and is lifted where it last moved to, so the
    // release adds no travel. Positions are in screen pixels with y upwards: a rising drag shows
    // later rows.
    void drag(Vector2 from, Vector2 to) {
        touches({touch(0, from, TouchPhase::Began)});
        touches({touch(0, from + (to - from) * 0.5f, TouchPhase::Moved)});
        touches({touch(0, to, TouchPhase::Moved)});
        touches({touch(0, to, TouchPhase::Ended)});
    }
    GameObject* list = nullptr;
    GameObject* content = nullptr;
    ScrollRect* scroll = nullptr;
    std::vector<GameObject*> rows;
    int clicks[10] = {};
    std::vector<Subscription> subscriptions;
};

TEST_F(ScrollListTest, TheContentFitsItsRowsAndStartsAtTheTop) {
    // The content hangs from 350 and is 500 high, so its bottom is at 350 - 500 = -150, off the
    // screen.
    expectRect(content, {350, -150, 300, 500}, "ten rows of 50, top at the list's top");
    expectRect(rows[0], {350, 300, 300, 50}, "the first row at the top");
    expectRect(rows[3], {350, 150, 300, 50}, "the fourth row at the bottom edge");
    EXPECT_TRUE(list->getComponent<RectMask2D>()) << "the list clips what lies outside";
    // The vertical position is 1 at the top of the content and 0 at its end.
    EXPECT_NEAR(scroll->normalizedPosition().y, 1, 1e-4f);
    // Rows outside the list cannot be touched, though they are on the screen.
    EXPECT_EQ(EventSystem::current().raycast({500, 120}), nullptr) << "row 4, below the list";
    // The fourth row covers y 150 to 200, so 175 hits it. The fifth covers 100 to 150, where the
    // list no longer accepts touches.
    EXPECT_EQ(EventSystem::current().raycast({500, 175}), rows[3]);
}

TEST_F(ScrollListTest, RowsAreDrawnClippedToTheList) {
    UiLayer ui;
    FrameData frame;
    frame.width = 1000;
    frame.height = 500;
    ui.build(frame);
    // The list (its own mask holds it) and every row, in one batch under one scissor.
    ASSERT_EQ(frame.uiBatches.size(), 1u);
    const UiBatch& rowsBatch = frame.uiBatches[0];
    // Eleven images at 6 each: the list and all ten rows, including those wholly outside it. Rows
    // are cut off by the scissor, not left out of the batch.
    EXPECT_EQ(rowsBatch.count, 11u * 6u);
    // The list's box in window pixels (top left origin): x 350, y 500 - 350, 300 x 200.
    const int want[4] = {350, 150, 300, 200};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rowsBatch.clip[i], want[i]) << i;
}

TEST_F(ScrollListTest, DraggingScrollsWithoutClickingAndStopsAtTheEnds) {
    drag({500, 200}, {500, 300}); // up by 100: rows 2.. at the top
    EXPECT_EQ(clicks[1] + clicks[2] + clicks[3], 0) << "a drag is not a click";
    expectRect(rows[2], {350, 300, 300, 50}, "scrolled by two rows");
    // Row 5 began at y 50 to 100 and is now at 150 to 200, so touches follow the scrolled
    // position.
    EXPECT_EQ(EventSystem::current().raycast({500, 175}), rows[5]);

    // The content can travel 500 - 200 = 300 at most. 100 is used already and these two drags ask
    // for 360 more, so the position must stop at 300.
    drag({500, 160}, {500, 340});
    drag({500, 160}, {500, 340}); // far past the end
    expectRect(rows[9], {350, 150, 300, 50}, "the last row rests on the bottom edge");
    EXPECT_NEAR(scroll->normalizedPosition().y, 0, 1e-4f);

    // Two drags of 240 ask for more than the 300 there is to go back.
    drag({500, 340}, {500, 100});
    drag({500, 340}, {500, 100});
    expectRect(rows[0], {350, 300, 300, 50}, "back at the top, no gap above the first row");

    // A tap still clicks the row under the finger.
    touches({touch(0, {500, 320}, TouchPhase::Began)});
    touches({touch(0, {500, 320}, TouchPhase::Ended)});
    // Exactly one: the two drags down also began on this row, at y 340 with the list at its end or
    // part of the way, and a drag may not count towards a row it ends up on.
    EXPECT_EQ(clicks[0], 1);
}

TEST_F(ScrollListTest, AShorterListKeepsToTheTopAndRowsRemovedShrinkIt) {
    // The position takes effect at once: the next check runs without a frame in between.
    scroll->normalizedPosition({0, 0});
    expectRect(rows[9], {350, 150, 300, 50}, "scrolled to the end");
    for (int i = 2; i < 10; ++i) GameObject::destroy(rows[static_cast<std::size_t>(i)]);
    // The scroll position was valid for 500 of content and is far out of range for 100. By the
    // check the rows must be gone, the content refitted and the position brought back to the top.
    frames(2);
    expectRect(content, {350, 250, 300, 100}, "two rows left, at the top");
    expectRect(rows[1], {350, 250, 300, 50}, "second row under the first");
    // The drag starts on the second row, but 100 of content in a list of 200 leaves no distance to
    // travel.
    drag({500, 270}, {500, 330});
    expectRect(rows[0], {350, 300, 300, 50}, "a short list does not move");

    scroll->centerOn(*rows[1]->getComponent<RectTransform>());
    expectRect(rows[0], {350, 300, 300, 50}, "nothing to centre in a short list");
}

TEST_F(ScrollListTest, CenteringOnAnItemScrollsItToTheMiddle) {
    // Row 5 starts with its middle at 75, so it needs a scroll of 175, within the range of 300.
    // Row 9 has its middle at -125 and would need 375, so it stops at 300.
    scroll->centerOn(*rows[5]->getComponent<RectTransform>());
    expectRect(rows[5], {350, 225, 300, 50}, "row 5 centred: its middle at 250");
    scroll->centerOn(*rows[9]->getComponent<RectTransform>());
    expectRect(rows[9], {350, 150, 300, 50}, "the last row only as far as the end allows");
}

TEST_F(LayoutTest, APassRunsOnlyAfterAChange) {
    GameObject* panel = box(canvas, "Menu", {300, 400});
    panel->addComponent<VerticalLayoutGroup>();
    GameObject* a = makeImage(panel, "A", {0, 0}, {100, 40});
    frames(1);
    // The result tells whether a pass was run, and the frame above has already used up the changes
    // made so far.
    EXPECT_FALSE(Layout::pass()) << "nothing changed since the frame's pass";
    a->getComponent<RectTransform>()->sizeDelta({100, 60});
    EXPECT_TRUE(Layout::dirty());
    EXPECT_TRUE(Layout::pass());
    // A pass clears the dirty mark, and what it writes into the children must not set it again, or
    // layout would run on every frame.
    EXPECT_FALSE(Layout::pass());
    makeImage(panel, "B", {0, 0}, {100, 40});
    EXPECT_TRUE(Layout::pass()) << "a new widget";
    // A new screen width moves the centred panel to 800 / 2 - 150 = 250. With no size control the
    // image keeps 100 x 60 and sits at 450 - 60 = 390.
    Input::screenSize(800, 500);
    frames(1);
    EXPECT_FALSE(Layout::dirty());
    expectRect(a, {250, 390, 100, 60}, "the panel follows the screen; the column with it");
}

TEST_F(LayoutTest, LayoutSettingsInAScreenFileAndNegativeSizesRefused) {
    TempDir dir;
    Resources::root(dir.path());
    std::filesystem::create_directories(dir.path() + "/Worlds");
    writeFile(dir.path() + "/build.json", R"({"worlds": ["Garage"]})");
    // Writes the same screen each time, with the given component text placed on a 500 x 300 page
    // that has two children. The text must be one complete JSON object, as a comma precedes it.
    auto screen = [&](const std::string& group) {
        writeFile(dir.path() + "/Worlds/Garage.json", R"({"objects": [{"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
            "children": [{"name": "Page", "components": [{"type": "RectTransform", "sizeDelta": [500, 300]}, )" +
                                                              group + R"(],
                "children": [{"name": "A", "components": [{"type": "RectTransform"}]}, {"name": "B", "components": [{"type": "RectTransform"}]}]}]}]})");
    };
    ASSERT_TRUE(Worlds::loadBuildList());
    struct Case {
        const char* group;
        const char* field;
    };
    // Each case has a single bad value, so the error can only be about that field. One bad number
    // of a pair is enough, and a count of columns must be at least 1.
    const Case cases[] = {
        {R"({"type": "GridLayoutGroup", "cellSize": [120, -90]})", "cellSize"},
        {R"({"type": "VerticalLayoutGroup", "spacing": -4})", "spacing"},
        {R"({"type": "HorizontalLayoutGroup", "padding": {"left": -1}})", "padding.left"},
        {R"({"type": "GridLayoutGroup", "constraintCount": 0})", "constraintCount"},
        {R"({"type": "LayoutElement", "preferredHeight": -20})", "preferredHeight"},
    };
    for (const Case& c : cases) {
        screen(c.group);
        LogCapture log;
        auto bad = Worlds::load("Garage");
        ASSERT_TRUE(bad->failed()) << c.group;
        EXPECT_NE(bad->error().find("Garage"), std::string::npos) << bad->error();
        // Only the opening quote is matched, so the message may continue after the field name.
        EXPECT_NE(bad->error().find("'" + std::string(c.field)), std::string::npos) << bad->error();
        EXPECT_EQ(Worlds::find("Canvas/Page"), nullptr) << "nothing of a failed screen joins the world";
    }
    // The good settings reuse the file and name that have just failed five times, so a failed load
    // must not stand in the way of a later one.
    screen(R"({"type": "GridLayoutGroup", "cellSize": [120, 90], "spacing": [10, 0], "constraint": "FixedColumnCount", "constraintCount": 2,
               "padding": {"left": 5, "top": 5}, "childAlignment": "UpperLeft"})");
    auto ok = Worlds::load("Garage");
    ASSERT_FALSE(ok->failed()) << ok->error();
    frames(1);
    // One step to the right is 120 + 10 = 130, which gives x 385, and y is 400 - 5 - 90 = 305.
    expectRect(Worlds::find("Canvas/Page/B"), {250 + 5 + 130, 400 - 5 - 90, 120, 90}, "second cell of the first row");
}

} // namespace
} // namespace Tolvane::Testing
