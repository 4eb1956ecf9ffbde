// The customize pages, the disk and tyre carousels and the colour pickers of the
// screen template "UI/CustomizePages", standing alone over a car on a stand.

#include <algorithm>
#include <climits>

#include "customization/customization_fixture.h"
#include "customization/VehicleCustomizerData.h"
#include "garage/ColorPicker.h"
#include "garage/CustomizePages.h"
#include "garage/DiskCarousel.h"
#include "platform/base/Log.h"
#include "platform/engine/Template.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Sprite.h"
#include "profile/PlayerModel.h"
#include "ui/PageEngineScript.h"

namespace Tolvane::Testing {
namespace {

using Enums::Cars;
using Enums::Colors;
using Enums::Sliders;
using namespace Tolvane::UI;

// The tests below also spell this car's store prefix out by hand, as in "BMW850front_height", so
// another car here needs other literals there and in carKeys().
constexpr Cars kCar = Cars::BMW850;

// The keys of the shown car in the store.
std::vector<std::string> carKeys() {
    std::vector<std::string> keys;
    // rfind with start 0 matches at the very front only, so a key with the name further in is left
    // out. Only names are gathered: comparing two lists shows keys that came or went, not values
    // that were overwritten.
    for (const std::string& k : StoredSettings::keys())
        if (k.rfind("BMW850", 0) == 0) keys.push_back(k);
    return keys;
}

class PagesTest : public CustomizationTest {
protected:
    void SetUp() override {
        CustomizationTest::SetUp();
        PlayerModel::instance().selectedCar(kCar);
    }
    // The car on its stand and the pages over it.
    void openGarage() {
        // SetUp does not call this, so a test can first store indices for the car and the pages to
        // start from, as the carousel tests do.
        car = createCar(kCar);
        ASSERT_NE(car, nullptr);
        car->getComponent<Rigidbody>()->isKinematic(true);
        const Template* t = Resources::load<Template>("UI/CustomizePages");
        ASSERT_NE(t, nullptr) << "the screen template loads";
        screen = t->instantiate();
        ASSERT_NE(screen, nullptr);
        engineScript = screen->getComponent<PageEngineScript>();
        ASSERT_NE(engineScript, nullptr);
        frames(2);
    }
    template <class P>
    P* open() {
        engineScript->change<P>();
        frames(1);
        P* p = engineScript->getPage<P>();
        EXPECT_NE(p, nullptr);
        EXPECT_TRUE(p && p->isVisible());
        return p;
    }
    // Runs no frame, so right after a button handler it tells whether the page changed at once. A
    // page that is not found counts as not visible.
    template <class P>
    bool visible() {
        P* p = engineScript->getPage<P>();
        return p && p->isVisible();
    }
    // kind is "Tyre" or "Disk"; "Tyre" leads to
    // Pages/WheelsChoosePage/TyreCarousel/Viewport/Column. The result is null if the object is not
    // found.
    ChooseDisksAndTyres* carousel(const char* kind) {
        GameObject* o = screen->findChild(std::string("Pages/WheelsChoosePage/") + kind + "Carousel/Viewport/Column");
        return o ? o->getComponent<ChooseDisksAndTyres>() : nullptr;
    }
    // The label is the index plus one in two digits, so index 5 reads "06". A missing label gives
    // an empty text.
    std::string shownIndex(const char* kind) {
        GameObject* o = screen->findChild(std::string("Pages/WheelsChoosePage/") + kind + "Carousel/Selected/Index");
        return o ? o->getComponent<Text>()->text() : "";
    }
    ar_colorPicker* picker(const char* page, const char* part) {
        GameObject* o = screen->findChild(std::string("Pages/") + page + "/Pickers/" + part + "Picker/Wheel");
        return o ? o->getComponent<ar_colorPicker>() : nullptr;
    }

    GameObject* car = nullptr;
    GameObject* screen = nullptr;
    PageEngineScript* engineScript = nullptr;
};

TEST_F(PagesTest, OpeningASliderPageShowsTheStoredPositionsAndStoresNothing) {
    openGarage();
    auto* s = open<SuspensionPage>();
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->thicknessSlider->value(), 0);
    EXPECT_FLOAT_EQ(s->suspensionSlider->value(), 1);
    EXPECT_FLOAT_EQ(s->frontHeightSlider->value(), 0);
    EXPECT_FLOAT_EQ(s->backHeightSlider->value(), 0);
    auto* sys = open<SystemPage>();
    for (Slider* sl : {sys->tcSlider.get(), sys->brakeAssistSlider.get(), sys->steeringAssistSlider.get(), sys->antiRollSlider.get()})
        EXPECT_FLOAT_EQ(sl->value(), 0);
    // Stored positions, and handlers that would store if they fired.
    CarData& d = data(kCar);
    d.setCarSettingsSliderValue(0.3f, Sliders::Camber);
    d.setCarSettingsSliderValue(1.25f, Sliders::WheelSize);
    const auto before = carKeys();
    auto* w = open<WheelsChoosePage>();
    EXPECT_FLOAT_EQ(w->chambersSlider->value(), 0.3f);
    EXPECT_FLOAT_EQ(w->wheelSizeSlider->minValue(), d.wheelSizeMinMax[0]);
    EXPECT_FLOAT_EQ(w->wheelSizeSlider->maxValue(), d.wheelSizeMinMax[1]);
    EXPECT_FLOAT_EQ(w->wheelSizeSlider->value(), 1.25f);
    EXPECT_EQ(carKeys(), before) << "setting the sliders fired no handler";
    // The slider position 0.3 and the camber 0.5 are separate values: showing the one must not
    // recompute the other.
    EXPECT_FLOAT_EQ(d.wheelCambers(), 0.5f);
}

TEST_F(PagesTest, MovingASliderStoresAndChangesTheShownCar) {
    openGarage();
    CarData& d = data(kCar);
    auto* s = open<SuspensionPage>();
    s->frontHeightSlider->value(0.5f);
    // The height and the slider position have a key each: position 0.5 gives the height 0.15. The
    // front wheel's distance is then 0.2 + 0.15 = 0.35, while collider 1, a back wheel, stays at
    // 0.2.
    EXPECT_FLOAT_EQ(StoredSettings::getFloat("BMW850front_height", -1), 0.15f);
    EXPECT_FLOAT_EQ(StoredSettings::getFloat("BMW850_bodyFrontHeightvalue", -1), 0.5f);
    EXPECT_NEAR(collider(car, 0)->suspensionDistance, 0.35f, 1e-5f);
    EXPECT_NEAR(collider(car, 1)->suspensionDistance, 0.2f, 1e-5f) << "the back keeps its height";
    s->suspensionSlider->value(0.5f);
    EXPECT_FLOAT_EQ(collider(car, 3)->spring, 55000);
    s->thicknessSlider->value(0.8f);
    EXPECT_FLOAT_EQ(d.wheelThickness(), 1.8f);

    auto* w = open<WheelsChoosePage>();
    w->wheelSizeSlider->value(w->wheelSizeSlider->maxValue());
    EXPECT_FLOAT_EQ(d.getCarSettingsSliderValue(Sliders::WheelSize), d.wheelSizeMinMax[1]);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(collider(car, i)->radius, d.wheelColliderSize[static_cast<std::size_t>(d.tyreIndex())]);
    // Position 0 puts the wheel itself at a camber of -10, so the wheel holds a converted value
    // and not the slider's number.
    w->chambersSlider->value(0.0f);
    EXPECT_FLOAT_EQ(kitWheel(car, 2)->camber, -10);

    auto* sys = open<SystemPage>();
    auto* controller = car->getComponent<CarController>();
    sys->tcSlider->value(1.0f);
    sys->antiRollSlider->value(0.5f);
    EXPECT_FLOAT_EQ(controller->TCSStrength, d.tcDefaultMinMax[1]);
    // Position 0.5 has to land midway between the two limits: limits of 0.2 and 0.6 would give
    // 0.4.
    EXPECT_FLOAT_EQ(controller->ESPStrength, (d.antiRollMinMax[0] + d.antiRollMinMax[1]) * 0.5f);
    EXPECT_FLOAT_EQ(d.getCarSettingsSliderValue(Sliders::TC), 1.0f);
}

TEST_F(PagesTest, EveryPageGoesBackToItsParentAndTheCustomizePageToTheHomePage) {
    openGarage();
    int home = 0;
    std::vector<bool> character;
    std::vector<Enums::GarageCameraState> cameras;
    // The subscriptions must be kept in variables, since one that goes away takes its handler with
    // it. They are declared after the lists they fill, so they end before those lists do.
    auto homeSub = GarageRequests::homePage().add([&] { ++home; });
    auto charSub = GarageRequests::walkingCharacter().add([&](bool on) { character.push_back(on); });
    auto camSub = GarageRequests::cameraState().add([&](Enums::GarageCameraState c) { cameras.push_back(c); });

    open<CustomizePage>()->onWheelsPage();
    EXPECT_TRUE(visible<WheelsChoosePage>());
    EXPECT_FALSE(visible<CustomizePage>());
    engineScript->getPage<WheelsChoosePage>()->onBackMainGarage();
    EXPECT_TRUE(visible<CustomizePage>());
    engineScript->getPage<CustomizePage>()->OnPaintPage();
    engineScript->getPage<PaintPage>()->onTyreDiskPage();
    EXPECT_TRUE(visible<TyreDiskColorPage>());
    engineScript->getPage<TyreDiskColorPage>()->onBackPaintPage();
    EXPECT_TRUE(visible<PaintPage>()) << "a sub-page returns to its parent, not to the home page";
    // Still 0 after two returns inside the customize pages: the home event has to wait until the
    // customize page itself is left below.
    EXPECT_EQ(home, 0);
    engineScript->getPage<PaintPage>()->OnBackMainGarage();
    engineScript->getPage<CustomizePage>()->onTechnicalPage();
    EXPECT_TRUE(visible<CustomizePage>()) << "the technical button does nothing";
    engineScript->getPage<CustomizePage>()->onBackMainManu();
    EXPECT_EQ(home, 1);
    EXPECT_FALSE(visible<CustomizePage>());
    ASSERT_FALSE(character.empty());
    EXPECT_FALSE(character.front()) << "the customize page hides the walking character";
    EXPECT_TRUE(character.back()) << "and shows it again on the way back";
    EXPECT_NE(std::find(cameras.begin(), cameras.end(), Enums::GarageCameraState::Wheel), cameras.end());
    EXPECT_EQ(cameras.front(), Enums::GarageCameraState::Customize);
}

TEST_F(PagesTest, TheCarouselsStepRoundTheirRingsMountAndStore) {
    CarData& d = data(kCar);
    // Both indices start at an end of their ring: tyre 5 is the last of 6 and disk 0 the first of
    // 44, so a single step must wrap. They are set before the garage opens, so that the car and
    // the carousels start from them.
    d.tyreIndex(5);
    d.diskIndex(0);
    openGarage();
    open<WheelsChoosePage>();
    ChooseDisksAndTyres* tyres = carousel("Tyre");
    ChooseDisksAndTyres* disks = carousel("Disk");
    ASSERT_NE(tyres, nullptr);
    ASSERT_NE(disks, nullptr);
    EXPECT_EQ(tyres->list.size(), 6u);
    EXPECT_EQ(disks->list.size(), 44u);
    EXPECT_EQ(shownIndex("Tyre"), "06");

    tyres->onDown(); // after the last tyre comes the first
    frames(1);
    EXPECT_EQ(shownIndex("Tyre"), "01");
    EXPECT_EQ(d.tyreIndex(), 0);
    EXPECT_EQ(StoredSettings::getInt("BMW850_tyre_index", -1), 0);
    EXPECT_EQ(d.selectedCarTyrePath(), "Wheels/Prefabs/Tyre_0");
    EXPECT_EQ(rim(car, 0)->child(1)->name(), "Tyre_0");

    // One step back from 0 gives 43 in a ring of 44. The label counts from one and reads "44",
    // while the prefab and the stored index keep 43.
    disks->onUp(); // before the first disk comes the last
    frames(1);
    EXPECT_EQ(shownIndex("Disk"), "44");
    EXPECT_EQ(d.selectedCarDiskPath(), "Wheels/Prefabs/Disk_43");
    EXPECT_EQ(StoredSettings::getInt("BMW850_disk_index", -1), 43);
    EXPECT_EQ(rim(car, 3)->child(0)->name(), "Disk_43");

    // Reopening selects the chosen entries again; the old selection is small again.
    GameObject* chosen = tyres->currentTransform.get();
    open<CustomizePage>();
    // Changed in the data while the wheels page is hidden, so it takes the reopening to bring the
    // carousel to index 3. The old entry was put into chosen beforehand, as currentTransform moves
    // on to the new one.
    d.tyreIndex(3);
    open<WheelsChoosePage>();
    EXPECT_EQ(shownIndex("Tyre"), "04");
    EXPECT_FLOAT_EQ(chosen->localScale().x, 0.8f);
    EXPECT_FLOAT_EQ(tyres->currentTransform->localScale().x, 1.0f);
}

// With 6 tyres the index is the remainder brought into 0 to 5: 50 gives 2, -1 gives 5, INT_MAX
// gives 1 and INT_MIN gives 4. The sign matters: in C++ INT_MIN % 6 is -2, and adding 6 makes it
// 4.
TEST_F(PagesTest, AStoredCarouselIndexOutOfRangeIsTakenRoundTheRing) {
    struct Case {
        int stored;
        const char* shown;
    };
    for (const Case& c : {Case{50, "03"}, Case{-1, "06"}, Case{INT_MAX, "02"}, Case{INT_MIN, "05"}}) {
        SCOPED_TRACE(c.stored);
        restart();
        PlayerModel::instance().selectedCar(kCar);
        StoredSettings::setInt("BMW850_tyre_index", c.stored);
        openGarage();
        open<WheelsChoosePage>();
        EXPECT_EQ(shownIndex("Tyre"), c.shown);
    }
}

// A point outside the radius is pulled along its line to the centre. (700, 700) lies (300, 400)
// away, a length of 500, so the factor 160 / 500 = 0.32 gives (96, 128) and the result (496, 428).
// The centre itself has length 0 and must not lead to a division by it.
TEST(ColorWheelTest, ThePointerStaysOnTheWheel) {
    struct Case {
        Vector2 point;
        Vector2 expected;
    };
    const Vector2 c{400, 300};
    for (const Case& k : {Case{{400, 300}, {400, 300}}, Case{{450, 300}, {450, 300}}, Case{{1400, 300}, {560, 300}},
                          Case{{400, -5000}, {400, 140}}, Case{{700, 700}, {496, 428}}}) {
        const Vector2 p = ColorWheel::clampToWheel(c, k.point, 160);
        EXPECT_NEAR(p.x, k.expected.x, 1e-3f) << k.point.x << "," << k.point.y;
        EXPECT_NEAR(p.y, k.expected.y, 1e-3f) << k.point.x << "," << k.point.y;
    }
}

TEST(ColorWheelTest, SamplesStayInsideThePictureAndTheBrightnessIsTheSliders) {
    PixelData pic;
    pic.width = 2;
    pic.height = 2;
    // Top row red, green; bottom row blue, white (the first row is the top).
    pic.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    struct Case {
        float column, row;
        Color expected;
    };
    // Rows count from the bottom although the picture is stored top first: (0, 0) is blue, and
    // (1.9, 1.9) is cut down to column 1, row 1, the green at the top right. Values outside go to
    // the nearest edge, so (-40, 7) is column 0, row 1, red. Converting NaN to an int is undefined
    // in C++, so it has to be caught first and count as 0.
    for (const Case& k : {Case{0, 0, Color{0, 0, 1, 1}}, Case{1.9f, 1.9f, Color{0, 1, 0, 1}}, Case{-40, 7, Color{1, 0, 0, 1}},
                          Case{1e9f, -1e9f, Color{1, 1, 1, 1}}, Case{NAN, NAN, Color{0, 0, 1, 1}}})
        EXPECT_EQ(ColorWheel::sample(pic, k.column, k.row), k.expected) << k.column << "," << k.row;
    EXPECT_EQ(ColorWheel::sample(PixelData{}, 3, 3), Color::black()) << "an empty picture";

    const Color orange{1.0f, 0.5f, 0.0f, 0.2f};
    // For Body and Disk the last argument sets the brightness. Orange has full brightness, so 0.5
    // halves its channels to 0.5, 0.25 and 0.
    const Color dim = ColorWheel::finish(Colors::Body, orange, 0.0001f);
    EXPECT_LT(std::max({dim.r, dim.g, dim.b}), 0.001f) << "almost black";
    EXPECT_FLOAT_EQ(dim.a, 1.0f) << "a body colour is opaque whatever alpha it had";
    const Color half = ColorWheel::finish(Colors::Disk, orange, 0.5f);
    EXPECT_NEAR(half.r, 0.5f, 1e-5f);
    EXPECT_NEAR(half.g, 0.25f, 1e-5f) << "the same hue and saturation";
    // For Glass the same argument becomes the alpha, replacing 0.2, and the three channels stay as
    // they are.
    const Color glass = ColorWheel::finish(Colors::Glass, orange, 0.0001f);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(glass, (Color{1.0f, 0.5f, 0.0f, 0.0001f})) << "the glass keeps the colour and turns see-through";
}

TEST_F(PagesTest, ThePickerPaintsTheCarAndStoresTheColourAtEveryChange) {
    openGarage();
    open<BodyGlassColorPage>();
    ar_colorPicker* body = picker("BodyGlassColorPage", "Body");
    ar_colorPicker* glass = picker("BodyGlassColorPage", "Glass");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(glass, nullptr);
    EXPECT_FLOAT_EQ(glass->radius, 170 * glass->canvasScale);
    const Rect wheel = body->rect->screenRect();
    ASSERT_GT(wheel.width, 0);

    // A drag far to the right of the wheel keeps the pointer on the rim, to the right.
    PointerEventData drag;
    // Only x is moved, so the pointer must land exactly one radius to the right with the centre's
    // own y.
    drag.position = {wheel.center().x + 5000, wheel.center().y};
    body->onDrag(drag);
    const Vector2 at = body->pointerScreenPosition();
    EXPECT_NEAR(at.x - wheel.center().x, body->radius, 0.5f);
    EXPECT_NEAR(at.y, wheel.center().y, 0.5f);
    // Red sits at the right of the wheel: the car turns red at once and the store has it.
    const Color painted = rendererAt(car, "Model/BodyPaint")->color;
    EXPECT_GT(painted.r, 0.8f);
    EXPECT_LT(painted.g, 0.25f);
    EXPECT_FLOAT_EQ(painted.a, 1.0f);
    EXPECT_EQ(data(kCar).getCarSpecificColor(Colors::Body), painted) << "stored before the picker hides";

    // For the glass the slider position is the opacity itself, so 0.3 has to turn up in the
    // renderer, in the stored colour and in the stored position.
    glass->m_SliderValue->value(0.3f);
    EXPECT_NEAR(rendererAt(car, "Model/Glass")->color.a, 0.3f, 1e-5f);
    EXPECT_NEAR(data(kCar).getCarSpecificColor(Colors::Glass).a, 0.3f, 1e-5f);
    EXPECT_NEAR(data(kCar).getColorPickerSliderPointerPosition(Colors::Glass), 0.3f, 1e-5f);

    // While the disk picker shows, the car smokes; leaving it stops the smoke.
    auto* controller = car->getComponent<CarController>();
    open<TyreDiskColorPage>();
    EXPECT_TRUE(controller->smokeParticles());
    open<PaintPage>();
    EXPECT_FALSE(controller->smokeParticles());
}

} // namespace
} // namespace Tolvane::Testing
