/*
 * Stores the colour, picker pointer and slider position of one car part as separate floats in the
 * stored settings, and falls back to the asset's defaults for whatever is absent. Every key is
 * built from carName and the part word that returnType derives from colorType, so both fields must
 * be filled in before an accessor runs. Nothing is cached here. Two holders with the same carName
 * and colorType share their values.
 */
#include "profile/ColorPickerHolder.h"

#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"
#include "platform/store/StoredSettings.h"

namespace Tolvane {

using Platform::StoredSettings;

// These words are part of the stored keys: changing one leaves the values players already stored
// unread.
std::string ColorPickerHolder::returnType() const {
    switch (colorType) {
    case Enums::Colors::Body: return "bodyColor";
    case Enums::Colors::Glass: return "glassColor";
    case Enums::Colors::Caliper: return "caliperColor";
    case Enums::Colors::Disk: return "diskColor";
    }
    // loaded() relies on this empty result to detect a colorType that is not a part.
    return "";
}

// With carName "X5", the Glass part and channel "R" the key is "X5_glassColor_R".
std::string ColorPickerHolder::channelKey(const char* channel) const {
    return carName + "_" + returnType() + "_" + channel;
}

// Each channel falls back on its own, so a store holding only R gives that R with the default G, B
// and A.
Platform::Color ColorPickerHolder::color() const {
    return {StoredSettings::getFloat(channelKey("R"), defaultColor.r), StoredSettings::getFloat(channelKey("G"), defaultColor.g),
            StoredSettings::getFloat(channelKey("B"), defaultColor.b), StoredSettings::getFloat(channelKey("A"), defaultColor.a)};
}

void ColorPickerHolder::color(Platform::Color value) {
    StoredSettings::setFloat(channelKey("R"), value.r);
    StoredSettings::setFloat(channelKey("G"), value.g);
    StoredSettings::setFloat(channelKey("B"), value.b);
    StoredSettings::setFloat(channelKey("A"), value.a);
}

Platform::Vector2 ColorPickerHolder::colorPickerPointerPosition() const {
    // No underscore separates the name from the part word here, unlike in channelKey: "X5" and
    // Body give "X5bodyColorpicker_X_". The setter must build the same text.
    std::string base = carName + returnType() + "picker";
    return {StoredSettings::getFloat(base + "_X_", defaultColorPointerPosition.x),
            StoredSettings::getFloat(base + "_Y_", defaultColorPointerPosition.y)};
}

void ColorPickerHolder::colorPickerPointerPosition(Platform::Vector2 value) {
    std::string base = carName + returnType() + "picker";
    StoredSettings::setFloat(base + "_X_", value.x);
    StoredSettings::setFloat(base + "_Y_", value.y);
}

float ColorPickerHolder::colorPickerSliderPointerPosition() const {
    return StoredSettings::getFloat(carName + returnType() + "slider", defaultSliderValue);
}

void ColorPickerHolder::colorPickerSliderPointerPosition(float value) {
    StoredSettings::setFloat(carName + returnType() + "slider", value);
}

void ColorPickerHolder::visitFields(Platform::FieldVisitor& v) {
    v.field("carName", carName);
    v.field("colorType", colorType);
    v.field("defaultColor", defaultColor);
    v.field("defaultColorPointerPosition", defaultColorPointerPosition);
    v.field("defaultSliderValue", defaultSliderValue);
}

// Both checks only log; the fields keep the values they were loaded with.
void ColorPickerHolder::loaded() {
    if (carName.empty()) Platform::Log::error("ColorPickerHolder " + name() + ": field 'carName' is missing or empty");
    if (returnType().empty())
        Platform::Log::error("ColorPickerHolder " + name() + ": field 'colorType' is not Body, Glass, Caliper or Disk");
}

} // namespace Tolvane

TOLVANE_DATA_ASSET(Tolvane::ColorPickerHolder, "ColorPickerHolder")
