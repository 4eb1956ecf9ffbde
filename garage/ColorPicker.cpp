/*
 * Lets the player pick a colour for one car part from a wheel picture, with a slider that sets
 * brightness, or opacity for glass. onEnable() restores the stored pointer and slider, then
 * samples the wheel again; onDrag() moves the pointer and samples too. Both go through
 * changeColor(), which keeps the raw wheel colour in newColor, and on to OnSetColor(), which
 * finishes it with the slider, paints the car and stores the result. Slider moves enter at
 * OnSetColor() directly. setUp() has to run first, since it finds the components and scales the
 * radius.
 */
#include "garage/ColorPicker.h"

#include <algorithm>
#include <cmath>

#include "core/GameData.h"
#include "customization/VehicleCustomizer.h"
#include "customization/VehicleCustomizerData.h"
#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/store/StoredSettings.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Sprite.h"
#include "platform/vehicle/CarController.h"
#include "profile/CarData.h"
#include "profile/ColorPickerHolder.h"

namespace Tolvane {

using Platform::Color;
using Platform::Vector2;

namespace ColorWheel {

// A point outside is pulled back along the line to the centre. With centre (0, 0), radius 25 and
// point (30, 40), the distance is 50 and k is 0.5, giving (15, 20). The zero test keeps the
// division defined even for a negative radius.
Vector2 clampToWheel(Vector2 centre, Vector2 point, float radius) {
    const float dx = point.x - centre.x, dy = point.y - centre.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d <= radius || d <= 0.0f) return point;
    const float k = radius / d;
    return {centre.x + dx * k, centre.y + dy * k};
}

Color sample(const Platform::PixelData& picture, float column, float row) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() < static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4)
        return Color::black();
    // Truncated toward zero, then held inside the picture (NaN lands on 0).
    auto inside = [](float v, int size) {
        const float t = std::trunc(v);
        if (!(t >= 0.0f)) return 0;
        // The limit is compared as a float before the cast, because casting a float too large for
        // int is undefined.
        return t >= static_cast<float>(size - 1) ? size - 1 : static_cast<int>(t);
    };
    const int x = inside(column, picture.width);
    const int y = picture.height - 1 - inside(row, picture.height); // the picture's first row is its top
    const std::uint8_t* p = &picture.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                                           static_cast<std::size_t>(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Keeps hue and saturation and replaces the brightness by v; the result is opaque. For (0.5, 0.25,
// 0.25) and v 1, saturation is 0.5 and hue 0, so chroma and m are both 0.5 and the result is (1,
// 0.5, 0.5). A gray or black input has no saturation and becomes the gray of level v.
Color withBrightness(Color c, float v) {
    const float max = std::max({c.r, c.g, c.b}), min = std::min({c.r, c.g, c.b});
    const float delta = max - min;
    const float s = max > 0.0f ? delta / max : 0.0f;
    float h = 0.0f; // sixths of the circle, 0..6
    if (delta > 0.0f) {
        // Adding 6 before the fmod keeps the hue from going negative when blue exceeds green: (1,
        // 0, 0.5) gives 5.5, not -0.5.
        if (max == c.r)
            h = std::fmod((c.g - c.b) / delta + 6.0f, 6.0f);
        else if (max == c.g)
            h = (c.b - c.r) / delta + 2.0f;
        else
            h = (c.r - c.g) / delta + 4.0f;
    }
    v = std::clamp(v, 0.0f, 1.0f);
    const float chroma = v * s;
    const float x = chroma * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f));
    const float m = v - chroma;
    float r = 0, g = 0, b = 0;
    // The whole part of h picks which channels get chroma and x. At 5.5, red gets chroma and blue
    // gets x, which is half of it.
    switch (static_cast<int>(h) % 6) {
    case 0: r = chroma, g = x; break;
    case 1: r = x, g = chroma; break;
    case 2: g = chroma, b = x; break;
    case 3: g = x, b = chroma; break;
    case 4: r = x, b = chroma; break;
    default: r = chroma, b = x; break;
    }
    return {r + m, g + m, b + m, 1.0f};
}

Color finish(Enums::Colors part, Color picked, float slider) {
    if (part == Enums::Colors::Glass) return {picked.r, picked.g, picked.b, slider};
    return withBrightness(picked, slider);
}

} // namespace ColorWheel

// The holder is looked up on first need and kept until onDisable() drops it, so the next opening
// asks the car that is current then. Null when there is no current car and nothing is cached.
ColorPickerHolder* ar_colorPicker::colorPickerHolder() {
    if (!colorHolder_)
        if (CarData* car = GameData::instance().getCurrentCarData()) colorHolder_ = car->getColorHolder(colorParts);
    return colorHolder_.get();
}

// Runs once, although both start() and onEnable() call it. A second pass would scale the radius
// again: at a canvas scale of 2, 170 becomes 340 and would then become 680.
void ar_colorPicker::setUp() {
    if (setUp_) return;
    setUp_ = true;
    parentCanvas = gameObject().getComponentInParent<Platform::Canvas>();
    rect = gameObject().getComponent<Platform::RectTransform>();
    texture = gameObject().getComponent<Platform::Image>();
    if (!texture || !texture->sprite)
        Platform::Log::error("ar_colorPicker on \"" + gameObject().name() + "\": the colour wheel has no picture; it picks black");
    if (m_SliderValue) {
        m_SliderValue->maxValue(1.0f);
        m_SliderValue->minValue(0.0001f);
    }
    canvasScale = parentCanvas ? parentCanvas->scaleFactor() : 1.0f;
    // Glass ignores the radius set in the fields. The product below is in screen pixels, the unit
    // onDrag() clamps in.
    if (colorParts == Enums::Colors::Glass) radius = 170;
    radius = canvasScale * radius;
}

void ar_colorPicker::start() { setUp(); }

// The reverse of the conversion in onDrag(): the pointer's offset from the wheel's centre is in
// canvas units, so an offset of 50 at scale 2 lies 100 pixels away.
Vector2 ar_colorPicker::pointerScreenPosition() const {
    const Platform::Rect wheel = rect ? rect->screenRect() : Platform::Rect{};
    const Vector2 offset = pointer ? pointer->anchoredPosition() : Vector2{};
    return {wheel.center().x + offset.x * canvasScale, wheel.center().y + offset.y * canvasScale};
}

void ar_colorPicker::onEnable() {
    setUp();
    VehicleCustomizer* body = VehicleCustomizerData::instance().currentVehicleCustomizer.get();
    carController = body ? body->carController() : nullptr;
    CarData* car = GameData::instance().getCurrentCarData();
    if (!car) return;
    const Color c = car->getCarSpecificColor(colorParts);
    newColor = c;
    if (sliderBackground) sliderBackground->color(Color{c.r, c.g, c.b, 1});
    if (m_SliderValue) {
        // Removing first keeps a repeated enable from registering the handler twice.
        m_SliderValue->onValueChanged.removeAllOf(this);
        m_SliderValue->onValueChanged.add(this, &ar_colorPicker::onSliderMoved);
    }
    // The pointer goes back before the slider, because a slider change handled by onSliderMoved()
    // stores the pointer's position along with the colour.
    if (pointer) pointer->anchoredPosition(car->getColorPickerPointerPosition(colorParts));
    if (m_SliderValue) m_SliderValue->value(car->getColorPickerSliderPointerPosition(colorParts));
    if (colorParts == Enums::Colors::Disk && carController) carController->setSmokeParticles(true);
    changeColor(pointerScreenPosition());
}

// The argument is not needed, as OnSetColor() reads the slider itself. newColor is the colour
// before brightness, so repeated moves do not darken it further.
void ar_colorPicker::onSliderMoved(float) { OnSetColor(newColor); }

void ar_colorPicker::onDrag(const Platform::PointerEventData& eventData) {
    const Platform::Rect wheel = rect ? rect->screenRect() : Platform::Rect{};
    const Vector2 at = ColorWheel::clampToWheel(wheel.center(), eventData.position, radius);
    if (pointer && canvasScale > 0)
        pointer->anchoredPosition({(at.x - wheel.center().x) / canvasScale, (at.y - wheel.center().y) / canvasScale});
    changeColor(at);
}

void ar_colorPicker::changeColor(Vector2 eventDataPosition) {
    const Platform::Rect wheel = rect ? rect->screenRect() : Platform::Rect{};
    const Platform::Sprite* picture = texture ? texture->sprite.get() : nullptr;
    // Picture pixels per screen pixel. A picture 512 wide on a wheel 256 wide gives 2, so a point
    // 100 pixels from the left edge reads column 200.
    ratioX = picture && wheel.width > 0 ? picture->width() / wheel.width : 1.0f;
    ratioY = picture && wheel.height > 0 ? picture->height() / wheel.height : 1.0f;
    center = wheel.min();
    localImagePos = {eventDataPosition.x - center.x, eventDataPosition.y - center.y};
    Color pixel = picture ? ColorWheel::sample(picture->pixels(), localImagePos.x * ratioX, localImagePos.y * ratioY) : Color::black();
    // The alpha carries over from the earlier newColor; the picture's own alpha is dropped.
    newColor = {pixel.r, pixel.g, pixel.b, newColor.a};
    OnSetColor(newColor);
}

void ar_colorPicker::OnSetColor(Color color) {
    if (carController) {
        carController->engineRunning = false;
        carController->canControl = false;
    }
    // Without a slider, 1 means full brightness, or opaque glass.
    const float slider = m_SliderValue ? m_SliderValue->value() : 1.0f;
    const Color shown = ColorWheel::finish(colorParts, color, slider);
    if (VehicleCustomizer* body = VehicleCustomizerData::instance().currentVehicleCustomizer.get())
        body->setColorByType(colorParts, shown);
    // Everything is stored at once: a game closed while the picker shows keeps it all.
    if (ColorPickerHolder* holder = colorPickerHolder()) {
        Platform::StoredSettings::Batch batch; // seven keys, one commit
        holder->color(shown);
        holder->colorPickerPointerPosition(pointer ? pointer->anchoredPosition() : Vector2{});
        holder->colorPickerSliderPointerPosition(slider);
    }
    // Alpha is forced to 1 so the slider's background stays solid even for see-through glass.
    if (sliderBackground) sliderBackground->color(Color{shown.r, shown.g, shown.b, 1});
}

void ar_colorPicker::onDisable() {
    if (colorParts == Enums::Colors::Disk && carController) carController->setSmokeParticles(false);
    if (m_SliderValue) m_SliderValue->onValueChanged.removeAllOf(this);
    colorHolder_ = nullptr;
}

void ar_colorPicker::visitFields(Platform::FieldVisitor& v) {
    v.field("colorParts", colorParts);
    v.field("pointer", pointer);
    v.field("m_SliderValue", m_SliderValue);
    v.field("sliderBackground", sliderBackground);
    v.field("radius", radius);
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::ar_colorPicker, "ar_colorPicker")
