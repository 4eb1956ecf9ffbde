/*
 * Checks where UI rectangles land on the screen, how a canvas scales, how sprites and screen files
 * load, and how an image's fill and colour are limited and faded. WidgetTest builds its objects in
 * code; ScreenFileTest first writes pictures to a temporary folder and makes that the root for
 * Resources. Expected rectangles are in pixels from the bottom left, worked out from the 1000 x
 * 500 screen that UiTest::SetUp sets. A rectangle can be read without running a frame, but the
 * scaling test runs one after it changes the settings or the screen size.
 */
#include <filesystem>

#include "platform/ui/Sprite.h"
#include "support/test_support.h"
#include "ui_fixture.h"

namespace Tolvane::Testing {
namespace {

class WidgetTest : public UiTest {};

// One widget under the panel: the vectors go to its RectTransform, scale to x and y of its object,
// and expected is x, y, width and height.
struct RectCase {
    const char* label;
    Vector2 anchorMin, anchorMax, pivot, position, sizeDelta;
    float scale;
    Rect expected; // on the screen
};

// The size is the span between the anchors plus sizeDelta, and the pivot is the point that
// position places. Stretched across: 900 - 20 = 880 wide and 0 + 40 high, centred on (500, 250),
// so its corner is (60, 230). Top right: the pivot lands at (950 - 10, 450 - 10) = (940, 440), and
// taking off 100 x 50 gives (840, 390).
TEST_F(WidgetTest, RectanglesFollowAnchorsPivotPositionSizeAndScale) {
    // Screen 1000 x 500; the panel stretches over the canvas less 50 on each side:
    // 900 x 400, from (50, 50) to (950, 450).
    const RectCase cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, 1, {450, 225, 100, 50}},
        {"bottom left", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, 1, {60, 70, 100, 50}},
        {"top right, pivot top right", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, 1, {840, 390, 100, 50}},
        {"stretched across", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-20, 40}, 1, {60, 230, 880, 40}},
        {"scaled about its pivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, 2, {400, 200, 200, 100}},
        {"pivot left, offset right", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0.5f}, {30, 0}, {100, 50}, 1, {530, 225, 100, 50}},
    };
    GameObject* canvas = makeCanvas();
    GameObject* panel = GameObject::create("Panel");
    panel->setParent(canvas, false);
    RectTransform* pr = panel->addComponent<RectTransform>();
    pr->anchorMin({0, 0});
    pr->anchorMax({1, 1});
    pr->sizeDelta({-100, -100});
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.label);
        GameObject* o = GameObject::create(c.label);
        o->setParent(panel, false);
        RectTransform* r = o->addComponent<RectTransform>();
        r->anchorMin(c.anchorMin);
        r->anchorMax(c.anchorMax);
        r->pivot(c.pivot);
        r->sizeDelta(c.sizeDelta);
        r->anchoredPosition(c.position);
        o->localScale({c.scale, c.scale, 1});
        Rect got = r->screenRect();
        EXPECT_NEAR(got.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(got.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(got.width, c.expected.width, 1e-3f);
        EXPECT_NEAR(got.height, c.expected.height, 1e-3f);
        EXPECT_TRUE(r->containsScreenPoint(c.expected.center()));
        EXPECT_FALSE(r->containsScreenPoint({c.expected.x - 1, c.expected.y}));
    }
}

TEST_F(WidgetTest, MovingTheObjectMovesTheAnchoredPosition) {
    GameObject* canvas = makeCanvas();
    GameObject* box = makeImage(canvas, "Box", {10, 0}, {20, 20});
    RectTransform* r = box->getComponent<RectTransform>();
    // Moves relative to the present local position, so the check holds wherever the parent's
    // origin lies: (10, 0) + (5, -3) = (15, -3).
    box->localPosition(box->localPosition() + Vector3{5, -3, 0});
    EXPECT_EQ(r->anchoredPosition(), Vector2(15, -3));
    r->anchoredPosition({0, 0});
    EXPECT_NEAR(r->screenCenter().x, 500.0f, 1e-3f);
}

// One call of factorFor(): the scaler's settings, the screen size it is given and the factor it
// must return. A match of 0 goes by width, 1 by height.
struct ScaleCase {
    CanvasScaler::ScaleMode mode;
    float constant;
    Vector2 reference;
    float match;
    int width, height;
    float expected;
};

// With a reference of 800 x 600, a 1600 x 600 screen gives 2 by width and 1 by height. Halfway is
// sqrt(2 * 1), about 1.414: the two ratios blend as a geometric mean, not as the average 1.5. A
// reference width of 0 gives no usable ratio, so the factor falls back to 1.
TEST_F(WidgetTest, CanvasScalerFactors) {
    const ScaleCase cases[] = {
        {CanvasScaler::ScaleMode::ConstantPixelSize, 1.5f, {800, 600}, 0, 1600, 1200, 1.5f},
        {CanvasScaler::ScaleMode::ScaleWithScreenSize, 1, {800, 600}, 0, 1600, 1200, 2.0f},
        {CanvasScaler::ScaleMode::ScaleWithScreenSize, 1, {800, 600}, 0, 1600, 600, 2.0f},
        {CanvasScaler::ScaleMode::ScaleWithScreenSize, 1, {800, 600}, 1, 1600, 600, 1.0f},
        {CanvasScaler::ScaleMode::ScaleWithScreenSize, 1, {800, 600}, 0.5f, 1600, 600, std::sqrt(2.0f)},
        {CanvasScaler::ScaleMode::ScaleWithScreenSize, 1, {0, 600}, 0.5f, 1600, 600, 1.0f}, // a bad reference
    };
    GameObject* o = GameObject::create("S");
    CanvasScaler* s = o->addComponent<CanvasScaler>();
    for (const ScaleCase& c : cases) {
        s->uiScaleMode = c.mode;
        s->scaleFactor = c.constant;
        s->referenceResolution = c.reference;
        s->matchWidthOrHeight = c.match;
        EXPECT_NEAR(s->factorFor(c.width, c.height), c.expected, 1e-4f);
    }
}

TEST_F(WidgetTest, AScaledCanvasMapsCanvasUnitsToScreenPixelsAndFollowsTheScreen) {
    GameObject* canvas = makeCanvas();
    auto* scaler = canvas->addComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {500, 250}; // screen 1000 x 500: factor 2
    GameObject* corner = makeImage(canvas, "Corner", {10, 10}, {50, 50});
    RectTransform* r = corner->getComponent<RectTransform>();
    r->anchorMin({1, 1});
    r->anchorMax({1, 1});
    r->pivot({1, 1});
    r->anchoredPosition({-10, -10});
    // Lets the canvas take up the scaler's settings before its size is read.
    frames(1);
    EXPECT_EQ(canvas->getComponent<Canvas>()->size(), Vector2(500, 250));
    Rect got = r->screenRect();
    // The top right pivot is 10 units, so 20 pixels, inside the corner at (980, 480); the widget's
    // 100 x 100 pixels reach down to (880, 380).
    EXPECT_NEAR(got.x, 880, 1e-3f);
    EXPECT_NEAR(got.y, 380, 1e-3f);
    EXPECT_NEAR(got.width, 100, 1e-3f);
    // A wider screen (factor 4 by width): the widget stays 10 units from the corner.
    Input::screenSize(2000, 500);
    frames(1);
    got = r->screenRect();
    // 2000 / 500 = 4, since the scaler goes by width unless told otherwise: the edges lie 40
    // pixels in, at 1960 and 460, and 50 units are 200 pixels.
    EXPECT_NEAR(got.x + got.width, 1960, 1e-2f);
    EXPECT_NEAR(got.y + got.height, 460, 1e-2f);
    EXPECT_NEAR(got.width, 200, 1e-2f);
}

// A 2 x 1 picture: a red pixel and a half-transparent blue one.
const unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4, 0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00,
    0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x42, 0x0d, 0x00, 0x0f, 0x7a, 0x03,
    0x7e, 0x77, 0xe9, 0x7f, 0x97, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

class ScreenFileTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Resources::root(dir.path());
        std::filesystem::create_directories(dir.path() + "/Sprites");
        // The length is passed because the bytes contain zeros, at which a string made from the
        // pointer alone would end.
        writeFile(dir.path() + "/Sprites/Dot.png", std::string(reinterpret_cast<const char*>(kPng), sizeof(kPng)));
        // Just the first 30 bytes: a file that exists but ends too early.
        writeFile(dir.path() + "/Sprites/Broken.png", std::string(reinterpret_cast<const char*>(kPng), 30));
    }
    // Outlives the engine: TearDown() resets the engine before the fixture's members are
    // destroyed.
    TempDir dir;
};

TEST_F(ScreenFileTest, SpritesLoadFromPngFilesByResourcePath) {
    Sprite* s = Resources::load<Sprite>("Sprites/Dot");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width(), 2);
    EXPECT_EQ(s->height(), 1);
    // Two pixels of four bytes; indices 6 and 7 are blue and alpha of the second one.
    ASSERT_EQ(s->pixels().rgba.size(), 8u);
    EXPECT_EQ(s->pixels().rgba[0], 255); // red
    EXPECT_EQ(s->pixels().rgba[6], 255); // blue
    EXPECT_EQ(s->pixels().rgba[7], 128); // half transparent
    EXPECT_EQ(Resources::load<Sprite>("Sprites/Dot"), s) << "cached";
    EXPECT_NE(Resources::load<Texture>("Sprites/Dot"), nullptr);
}

TEST_F(ScreenFileTest, ABrokenOrMissingPictureIsNoneWithALogLine) {
    // Made before the loads, so that their lines are caught.
    LogCapture log;
    EXPECT_EQ(Resources::load<Sprite>("Sprites/Broken"), nullptr);
    EXPECT_TRUE(log.contains("Sprites/Broken"));
    EXPECT_EQ(Resources::load<Sprite>("Sprites/Nowhere"), nullptr);
    EXPECT_TRUE(log.contains("Sprites/Nowhere"));
}

TEST_F(ScreenFileTest, AScreenFileWithWidgetsLoadsAndAMissingSpriteOnlyWarns) {
    LogCapture log;
    auto tpl = Template::fromJson(R"({"objects": [{"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
        {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [500, 250]}],
      "children": [
        {"name": "Logo", "components": [{"type": "RectTransform", "sizeDelta": [40, 20], "anchoredPosition": [5, 0]},
                                        {"type": "Image", "sprite": "Sprites/Dot", "color": "#FF000080", "fillAmount": 0.25}]},
        {"name": "Gone", "components": [{"type": "Image", "sprite": "Sprites/NotThere", "raycastTarget": false}]},
        {"name": "Title", "components": [{"type": "Text", "text": "Tolvane", "fontSize": 32, "alignment": "MiddleCenter"}]},
        {"name": "Picture", "components": [{"type": "RawImage", "texture": "Sprites/Dot"}]}]}]})",
                                   "screen");
    ASSERT_NE(tpl, nullptr);
    GameObject* root = tpl->instantiate();
    ASSERT_NE(root, nullptr);
    Image* logo = root->findChild("Logo")->getComponent<Image>();
    ASSERT_NE(logo, nullptr);
    EXPECT_NE(logo->sprite.get(), nullptr);
    EXPECT_FLOAT_EQ(logo->fillAmount(), 0.25f);
    // The last two hex digits of the colour are alpha: 80 is 128 of 255.
    EXPECT_NEAR(logo->color().a, 128.0f / 255.0f, 1e-4f);
    Image* gone = root->findChild("Gone")->getComponent<Image>();
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->sprite.get(), nullptr);
    EXPECT_FALSE(gone->raycastTarget);
    EXPECT_TRUE(log.contains("Sprites/NotThere"));
    Text* title = root->findChild("Title")->getComponent<Text>();
    EXPECT_EQ(title->text(), "Tolvane");
    EXPECT_EQ(title->fontSize, 32);
    EXPECT_EQ(title->alignment, Text::Alignment::MiddleCenter);
    EXPECT_NE(root->findChild("Picture")->getComponent<RawImage>()->texture.get(), nullptr);
    // A graphic brings its rectangle; the scaled canvas places the logo in pixels.
    EXPECT_NE(root->findChild("Gone")->getComponent<RectTransform>(), nullptr);
    Rect r = root->findChild("Logo")->getComponent<RectTransform>()->screenRect();
    // A reference of 500 x 250 on this screen is factor 2: 40 units are 80 pixels, and 5 units
    // right of the centre is 500 + 10.
    EXPECT_NEAR(r.width, 80, 1e-3f);
    EXPECT_NEAR(r.center().x, 510, 1e-3f);
}

TEST_F(WidgetTest, ImageFillIsClampedAndCanvasGroupsFadeTheirWidgets) {
    GameObject* canvas = makeCanvas();
    GameObject* box = makeImage(canvas, "Box", {0, 0}, {10, 10});
    Image* img = box->getComponent<Image>();
    img->fillAmount(1.7f);
    EXPECT_FLOAT_EQ(img->fillAmount(), 1.0f);
    img->fillAmount(-1);
    EXPECT_FLOAT_EQ(img->fillAmount(), 0.0f);
    canvas->addComponent<CanvasGroup>()->alpha = 0.5f;
    img->color({1, 1, 1, 0.5f});
    // 0.5 of its own times 0.5 from the group on the parent canvas.
    EXPECT_FLOAT_EQ(img->effectiveColor().a, 0.25f);
}

} // namespace
} // namespace Tolvane::Testing
