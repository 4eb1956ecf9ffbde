#pragma once
// The colour picker of the paint pages: a colour wheel picture with a draggable
// pointer and a slider. The pointer picks hue and saturation from the wheel's pixel
// under it; the slider sets the brightness, or for the glass the transparency. The
// garage car shows every change at once, and the colour, the pointer and the slider
// are stored at every change in the car's colour store for that part.
//
// Positions: the pointer sits on the wheel at an offset from the wheel's centre in
// canvas units (its anchored position, anchors at the centre); that offset is what
// the colour store keeps. Screen positions are pixels from the lower left.

#include "shared/Enums.h"
#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/PointerEvents.h"

namespace Tolvane::Platform {
class Canvas;
class CarController;
class Image;
class RectTransform;
class Slider;
struct PixelData;
class FieldVisitor;
} // namespace Tolvane::Platform

namespace Tolvane {

class ColorPickerHolder;

namespace ColorWheel {
// The pointer kept on the wheel: a point farther than radius from the centre moves
// onto the rim in the same direction.
Platform::Vector2 clampToWheel(Platform::Vector2 centre, Platform::Vector2 point, float radius);
// The pixel at (column, row) counted from the picture's lower left, each truncated
// toward zero and held inside the picture; black for an empty picture.
Platform::Color sample(const Platform::PixelData& picture, float column, float row);
// Hue and saturation of c with the brightness v (0..1), fully opaque.
Platform::Color withBrightness(Platform::Color c, float v);
// The colour a part gets from a picked pixel and the slider: the glass keeps the
// pixel's colour with the slider as its alpha, the other parts the slider as brightness.
Platform::Color finish(Enums::Colors part, Platform::Color picked, float slider);
} // namespace ColorWheel

class ar_colorPicker : public Platform::Component, public Platform::IDragHandler {
public:
    // --- editor ---
    Enums::Colors colorParts = Enums::Colors::Body;
    Platform::Ref<Platform::RectTransform> pointer;
    Platform::Ref<Platform::Slider> m_SliderValue;
    Platform::Ref<Platform::Image> sliderBackground;
    float radius = 160; // canvas units (the glass picker 170); screen pixels after start

    // --- run time ---
    Platform::Ref<Platform::Canvas> parentCanvas;
    float canvasScale = 1;
    Platform::Ref<Platform::Image> texture; // the wheel picture
    Platform::Ref<Platform::RectTransform> rect;
    Platform::Color newColor;
    Platform::Vector2 localImagePos;
    float ratioX = 1, ratioY = 1;
    Platform::Vector2 center{50, 50};
    Platform::Ref<Platform::CarController> carController;

    // The colour store of this part on the shown car (cached until the picker hides).
    ColorPickerHolder* colorPickerHolder();

    void onDrag(const Platform::PointerEventData& eventData) override;
    // Samples the wheel at a screen position and applies the colour.
    void changeColor(Platform::Vector2 eventDataPosition);
    void OnSetColor(Platform::Color color);
    void onSliderMoved(float value);
    // The pointer's screen position.
    Platform::Vector2 pointerScreenPosition() const;

    void start() override;
    void onEnable() override;
    void onDisable() override;
    void visitFields(Platform::FieldVisitor& v) override;

private:
    void setUp();
    Platform::Ref<ColorPickerHolder> colorHolder_;
    bool setUp_ = false;
};

} // namespace Tolvane
