/*
 * Describes one car: the tuning ranges and defaults from its asset, and the player's choices kept
 * in StoredSettings under keys made by key(). loaded repairs the ranges and the per-tyre arrays,
 * which lets the getters index them without checks of their own. Body heights, wheel thickness and
 * camber are stored twice, as the slider position for the menu and as the value worked out from
 * it, and the slider setters write both. Colours are left to one holder object per part, reached
 * through a lookup that logs when the holder is absent.
 */
#include "profile/CarData.h"

#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Resources.h"
#include "platform/store/StoredSettings.h"
#include "platform/ui/Sprite.h"
#include "profile/Wheels.h"

namespace Tolvane {

using Enums::Colors;
using Enums::Sliders;
using Platform::Log;
using Platform::StoredSettings;

namespace {

template <class T>
float lerpRange(const std::vector<T>& range, float s) {
    float min = static_cast<float>(range[0]), max = static_cast<float>(range[1]);
    return min + (max - min) * s;
}

// These endings are part of the keys in the player's saved data, so they must stay exactly as
// spelled; changing one makes the saved value unreachable. A slider without an ending gives null,
// which callers must test before building a key.
const char* sliderSuffix(Sliders slider) {
    switch (slider) {
    case Sliders::WheelSize: return "_wheelvalue";
    case Sliders::FrontHeight: return "_bodyFrontHeightvalue";
    case Sliders::BackHeight: return "_bodyBackHeightvalue";
    case Sliders::WheelThickness: return "_wheelThickvalue";
    case Sliders::Suspension: return "_suspension";
    case Sliders::AntiRoll: return "_antiRoll";
    case Sliders::TC: return "_tc";
    case Sliders::BrakeAssist: return "_breakeAssist";
    case Sliders::SteeringAssist: return "_steeringAssist";
    case Sliders::EngineBalance: return "_engineBalance";
    case Sliders::Camber: return "_wheelCambervalue";
    default: return nullptr;
    }
}

} // namespace

// ---------------------------------------------------------------- stored values

bool CarData::isBought() const { return StoredSettings::getInt(key("_bought_"), 0) == 1 || isBoughtByDefault; }

// Storing false does not take away a car that is bought by default, since the getter accepts
// either condition.
void CarData::isBought(bool value) { StoredSettings::setInt(key("_bought_"), value ? 1 : 0); }

std::string CarData::selectedCarDiskPath() const {
    // Until a disk is chosen the path is built from the default index: 3 gives
    // "Wheels/Prefabs/Disk_3". The path and the index have separate keys, so setting one leaves
    // the other unchanged.
    return StoredSettings::getString(key("_disk_"), "Wheels/Prefabs/Disk_" + std::to_string(defaultDiskIndex));
}

void CarData::selectedCarDiskPath(const std::string& path) { StoredSettings::setString(key("_disk_"), path); }

std::string CarData::selectedCarTyrePath() const {
    return StoredSettings::getString(key("_tyre_"), "Wheels/Prefabs/Tyre_" + std::to_string(defaultTyreIndex));
}

void CarData::selectedCarTyrePath(const std::string& path) { StoredSettings::setString(key("_tyre_"), path); }

int CarData::diskIndex() const {
    const int stored = StoredSettings::getInt(key("_disk_index"), defaultDiskIndex);
    const int count = static_cast<int>(Wheels::Instance().disks.size());
    // Checked on each read against the loaded catalogue. The stored value is not corrected, so the
    // error is logged again on the next read.
    if (stored < 0 || stored >= count) {
        Log::error("CarData " + name() + ": stored disk index " + std::to_string(stored) + " is outside the catalogue; using " +
                   std::to_string(defaultDiskIndex));
        return defaultDiskIndex;
    }
    return stored;
}

void CarData::diskIndex(int index) { StoredSettings::setInt(key("_disk_index"), index); }

int CarData::tyreIndex() {
    // -1 means not read yet. Once filled, the cache answers every later call, so a bad stored
    // index is logged only once and a direct write to the store goes unnoticed.
    if (cachedTyreIndex != -1) return cachedTyreIndex;
    const int stored = StoredSettings::getInt(key("_tyre_index"), defaultTyreIndex);
    if (stored < 0 || stored >= static_cast<int>(kTyreCount)) {
        Log::error("CarData " + name() + ": stored tyre index " + std::to_string(stored) + " is outside the catalogue; using " +
                   std::to_string(defaultTyreIndex));
        cachedTyreIndex = defaultTyreIndex;
    } else {
        cachedTyreIndex = stored;
    }
    return cachedTyreIndex;
}

void CarData::tyreIndex(int index) {
    // The cache and the store change together, because the getter does not return to the store
    // once the cache is filled. The index is not checked here; wheelSize makes its own check.
    cachedTyreIndex = index;
    StoredSettings::setInt(key("_tyre_index"), index);
}

// The height itself, not the slider position, which has its own key. setFrontBodyHeight keeps the
// two in step; this property's setter changes the height alone.
float CarData::frontBodyHeight() const { return StoredSettings::getFloat(key("front_height"), 0.0f); }

void CarData::frontBodyHeight(float value) { StoredSettings::setFloat(key("front_height"), value); }

float CarData::backBodyHeight() const { return StoredSettings::getFloat(key("back_height"), 0.0f); }

void CarData::backBodyHeight(float value) { StoredSettings::setFloat(key("back_height"), value); }

// The default of 1 matches slider position 0 in setWheelThickness.
float CarData::wheelThickness() const { return StoredSettings::getFloat(key("wheel_thickness"), 1.0f); }

void CarData::wheelThickness(float value) { StoredSettings::setFloat(key("wheel_thickness"), value); }

float CarData::wheelCambers() const { return StoredSettings::getFloat(key("wheel_cambers"), 0.5f); }

void CarData::wheelCambers(float value) { StoredSettings::setFloat(key("wheel_cambers"), value); }

// An untouched slider reads as 0 here, so the result is the low end of the range, 0.05 with the
// initial one. The brake, anti-roll and steering getters work the same way.
float CarData::getTC() const { return lerpRange(tcDefaultMinMax, getCarSettingsSliderValue(Sliders::TC)); }

float CarData::getBrakeAssist() const {
    return lerpRange(brakeAssistMinMax, getCarSettingsSliderValue(Sliders::BrakeAssist));
}

float CarData::getAntiRoll() const { return lerpRange(antiRollMinMax, getCarSettingsSliderValue(Sliders::AntiRoll)); }

float CarData::getSteeringAssist() const {
    return lerpRange(steeringAssistMinMax, getCarSettingsSliderValue(Sliders::SteeringAssist));
}

// ---------------------------------------------------------------- operations

Platform::Sprite* CarData::getSprite() const { return Platform::Resources::load<Platform::Sprite>(carIconPath()); }

float CarData::getCarSettingsSliderValue(Sliders sliderType) const {
    const char* suffix = sliderSuffix(sliderType);
    // Sliders without a key read as 0 and never reach the store.
    if (!suffix) return 0.0f;
    // The fallback counts only while nothing is stored. Sliders not named below start at 0; the
    // wheel size and engine balance take theirs from the asset.
    float fallback = 0.0f;
    switch (sliderType) {
    case Sliders::WheelSize: fallback = defaultSizeSliderValue; break;
    case Sliders::Suspension: fallback = 1.0f; break;
    case Sliders::EngineBalance: fallback = engineBalance; break;
    case Sliders::Camber: fallback = 0.5f; break;
    default: break;
    }
    return StoredSettings::getFloat(key(suffix), fallback);
}

// Tells a stored position from a fallback, which the getter's result cannot show.
bool CarData::hasCarSettingsSliderValue(Sliders sliderType) const {
    const char* suffix = sliderSuffix(sliderType);
    return suffix && StoredSettings::hasKey(key(suffix));
}

void CarData::setCarSettingsSliderValue(float value, Sliders sliderType) {
    // A slider without a key is ignored silently.
    if (const char* suffix = sliderSuffix(sliderType)) StoredSettings::setFloat(key(suffix), value);
}

float CarData::setFrontBodyHeight(float sliderValue) {
    // With a range of 0.1 to 0.3, slider position 0.5 gives a height of 0.2. Both numbers are
    // saved, so the menu can restore the slider without inverting the formula.
    float height = lerpRange(bodyHeightMinMax, sliderValue);
    frontBodyHeight(height);
    setCarSettingsSliderValue(sliderValue, Sliders::FrontHeight);
    return height;
}

float CarData::setBackBodyHeight(float sliderValue) {
    // Shares its range with the front height but has keys of its own, so the two ends can differ.
    float height = lerpRange(bodyHeightMinMax, sliderValue);
    backBodyHeight(height);
    setCarSettingsSliderValue(sliderValue, Sliders::BackHeight);
    return height;
}

float CarData::setWheelThickness(float sliderValue, bool saveData) {
    // Slider 0 is the normal width and 0.3 gives 1.3. With saveData false the width is only worked
    // out, as for a preview, and the store is left alone.
    float width = sliderValue + 1.0f;
    if (saveData) {
        wheelThickness(width);
        setCarSettingsSliderValue(sliderValue, Sliders::WheelThickness);
    }
    return width;
}

float CarData::setWheelChambers(float sliderValue) {
    // With limits -10 and 10, slider position 0.75 gives 20 * 0.75 - 10 = 5.
    float angle = static_cast<float>(camberMinMaxValues[1] - camberMinMaxValues[0]) * sliderValue +
                  static_cast<float>(camberMinMaxValues[0]);
    wheelCambers(angle);
    setCarSettingsSliderValue(sliderValue, Sliders::Camber);
    return angle;
}

// Returns the size as passed in, the collider size, and the tyre's percentage as a factor. With a
// collider entry of 0.35, a size of 1.5 and a largest size of 2, the collider is 0.2625; 90
// percent becomes 0.9.
std::tuple<float, float, float> CarData::wheelSize(float sliderValue, int wheelIndex) {
    // -1 asks for the player's saved tyre.
    if (wheelIndex == -1) wheelIndex = tyreIndex();
    auto i = static_cast<std::size_t>(wheelIndex);
    // The sign is tested on the int, since the cast turns a negative index into a huge one. The
    // fallback to entry 0 relies on loaded having filled both arrays.
    if (wheelIndex < 0 || i >= wheelColliderSize.size() || i >= wheelSizeInPercents.size()) {
        Log::error("CarData " + name() + ": tyre index " + std::to_string(wheelIndex) +
                   " is beyond the wheel arrays; using the first tyre");
        i = 0;
    }
    // The table holds the collider size at the largest wheel size, so that size is the divisor;
    // loaded replaces a largest size of 0.
    float collider = wheelColliderSize[i] * sliderValue / wheelSizeMinMax[1];
    return {sliderValue, collider, wheelSizeInPercents[i] / 100.0f};
}

int CarData::getAlreadySelectedCarDiskTyreSiblingIndex(Enums::DiskOrTyre diskOrTyre) {
    // The carousel takes the stored position as it is and wraps it round its ring.
    if (diskOrTyre == Enums::DiskOrTyre::Tyre)
        return StoredSettings::getInt(key("_tyre_index"), defaultTyreIndex);
    // Read straight from the store, without the range check and error of diskIndex().
    return StoredSettings::getInt(key("_disk_index"), defaultDiskIndex);
}

void CarData::setAlreadySelectedCarDiskTyreSiblingIndex(int siblingIndex, Enums::DiskOrTyre diskOrTyre) {
    // Goes through the index setters so that the cached tyre index changes too; a value that is
    // neither tyre nor disk is ignored.
    if (diskOrTyre == Enums::DiskOrTyre::Tyre)
        tyreIndex(siblingIndex);
    else if (diskOrTyre == Enums::DiskOrTyre::Disk)
        diskIndex(siblingIndex);
}

// Null means either an unknown part or a holder the asset does not set.
ColorPickerHolder* CarData::getColorHolder(Colors colorType) const {
    switch (colorType) {
    case Colors::Body: return bodyColorHolder.get();
    case Colors::Glass: return glassColorHolder.get();
    case Colors::Caliper: return caliperColorHolder.get();
    case Colors::Disk: return diskColorHolder.get();
    }
    return nullptr;
}

// The operation name goes into the log to show which call failed. Callers handle the null
// themselves: reads return white or zero, and writes do nothing.
ColorPickerHolder* CarData::holderOrReport(Colors colorType, const char* operation) const {
    ColorPickerHolder* h = getColorHolder(colorType);
    if (!h)
        Log::error("CarData " + name() + ": " + operation + " has no colour store for part " +
                   std::to_string(Enums::value(colorType)));
    return h;
}

Platform::Color CarData::getCarSpecificColor(Colors colorType) const {
    ColorPickerHolder* h = holderOrReport(colorType, "getCarSpecificColor");
    if (!h) return Platform::Color::white();
    Platform::Color c = h->color();
    // A channel outside 0..1 (a corrupt store) reads as the default's channel.
    float* channels[] = {&c.r, &c.g, &c.b, &c.a};
    const float defaults[] = {h->defaultColor.r, h->defaultColor.g, h->defaultColor.b, h->defaultColor.a};
    bool bad = false;
    // The range test is negated so that NaN, which fails both comparisons, is also replaced.
    // Channels are mended one by one: a red of 1.4 takes the default red while the others stay.
    for (int i = 0; i < 4; ++i)
        if (!(*channels[i] >= 0.0f && *channels[i] <= 1.0f)) {
            *channels[i] = defaults[i];
            bad = true;
        }
    // One message covers all bad channels of a read. Only the returned copy is mended, not the
    // store.
    if (bad)
        Log::error("CarData " + name() + ": the stored " + h->returnType() +
                   " has a channel outside 0..1; that channel reads as its default");
    return c;
}

void CarData::setCarSpecificColor(Colors colorType, Platform::Color color) {
    // The colour is passed on without a range check; getCarSpecificColor checks the channels when
    // reading.
    if (ColorPickerHolder* h = holderOrReport(colorType, "setCarSpecificColor")) h->color(color);
}

Platform::Vector2 CarData::getColorPickerPointerPosition(Colors colorPickerType) const {
    ColorPickerHolder* h = holderOrReport(colorPickerType, "getColorPickerPointerPosition");
    return h ? h->colorPickerPointerPosition() : Platform::Vector2{};
}

void CarData::setColorPickerPointerPosition(Colors colorPickerType, Platform::Vector2 position) {
    if (ColorPickerHolder* h = holderOrReport(colorPickerType, "setColorPickerPointerPosition"))
        h->colorPickerPointerPosition(position);
}

float CarData::getColorPickerSliderPointerPosition(Colors colorPickerType) const {
    ColorPickerHolder* h = holderOrReport(colorPickerType, "getColorPickerSliderPointerPosition");
    return h ? h->colorPickerSliderPointerPosition() : 0.0f;
}

void CarData::setColorPickerSliderPointerPosition(Colors colorPickerType, float value) {
    if (ColorPickerHolder* h = holderOrReport(colorPickerType, "setColorPickerSliderPointerPosition"))
        h->colorPickerSliderPointerPosition(value);
}

// ---------------------------------------------------------------- asset

void CarData::visitFields(Platform::FieldVisitor& v) {
    // These names are the keys in the asset, and loaded repeats many of them in its messages, so
    // rename them in both places and in the data.
    v.field("car", car);
    v.field("carName", carName);
    v.field("price", price);
    v.field("isBoughtByDefault", isBoughtByDefault);
    v.field("defence", defence);
    v.field("antiRollMinMax", antiRollMinMax);
    v.field("tcDefaultMinMax", tcDefaultMinMax);
    v.field("brakeAssistMinMax", brakeAssistMinMax);
    v.field("steeringAssistMinMax", steeringAssistMinMax);
    v.field("engineBalance", engineBalance);
    v.field("wheelSizeInPercents", wheelSizeInPercents);
    v.field("wheelColliderSize", wheelColliderSize);
    v.field("wheelSizeMinMax", wheelSizeMinMax);
    v.field("bodyHeightMinMax", bodyHeightMinMax);
    v.field("camberMinMaxValues", camberMinMaxValues);
    v.field("bodyColorHolder", bodyColorHolder);
    v.field("glassColorHolder", glassColorHolder);
    v.field("caliperColorHolder", caliperColorHolder);
    v.field("diskColorHolder", diskColorHolder);
    v.field("defaultDiskIndex", defaultDiskIndex);
    v.field("defaultTyreIndex", defaultTyreIndex);
    v.field("defaultSizeSliderValue", defaultSizeSliderValue);
}

// Needs the fields already filled in. Problems are logged and, where a usable value exists,
// replaced, so one bad field does not stop the car from loading.
void CarData::loaded() {
    const std::string where = "CarsData/" + name() + ".json: CarData: field '";
    if (Enums::enumName(car).empty()) {
        auto fromName = Enums::enumFromName<Enums::Cars>(name());
        Log::error(where + "car' is missing or not a member of Cars" +
                   (fromName ? "; using " + name() + " from the file name" : std::string()));
        // When the file name is no member of Cars either, the value stays as it was and only the
        // error tells of it.
        if (fromName) car = *fromName;
    }
    // Generic because the camber limits are integers and the other ranges are floats. A range with
    // the wrong number of entries is replaced whole: a single 0.2 for the anti-roll becomes 0.05
    // to 1. The order of min and max is not checked.
    auto pair = [&](auto& range, const char* field, auto fallback) {
        if (range.size() != 2) {
            Log::error(where + field + "' needs 2 entries (min, max), has " + std::to_string(range.size()) +
                       "; using the initial range");
            range = fallback;
        }
    };
    pair(antiRollMinMax, "antiRollMinMax", std::vector<float>{0.05f, 1.0f});
    pair(tcDefaultMinMax, "tcDefaultMinMax", std::vector<float>{0.05f, 1.0f});
    pair(brakeAssistMinMax, "brakeAssistMinMax", std::vector<float>{0.05f, 0.5f});
    pair(steeringAssistMinMax, "steeringAssistMinMax", std::vector<float>{0.0f, 1.0f});
    pair(bodyHeightMinMax, "bodyHeightMinMax", std::vector<float>{0.0f, 1.0f});
    pair(camberMinMaxValues, "camberMinMaxValues", std::vector<std::int32_t>{-10, 10});
    pair(wheelSizeMinMax, "wheelSizeMinMax", std::vector<float>{1.0f, 2.0f});
    // Must follow the pair check, which ensures that entry 1 exists. wheelSize divides by it.
    if (wheelSizeMinMax[1] == 0.0f) {
        Log::error(where + "wheelSizeMinMax' has a largest size of 0; using 1");
        wheelSizeMinMax[1] = 1.0f;
    }
    auto perTyre = [&](std::vector<float>& values, const char* field, float fill) {
        if (values.size() < kTyreCount) {
            Log::error(where + field + "' needs an entry for each of the " + std::to_string(kTyreCount) +
                       " tyres, has " + std::to_string(values.size()));
            // Short arrays are extended with their last entry, so with five tyres {90, 95} becomes
            // {90, 95, 95, 95, 95}; the fill value serves only an empty array. Longer arrays are
            // left as they are.
            values.resize(kTyreCount, values.empty() ? fill : values.back());
        }
    };
    perTyre(wheelSizeInPercents, "wheelSizeInPercents", 100.0f);
    perTyre(wheelColliderSize, "wheelColliderSize", 0.35f);
    // The names and parts are matched by position, so both lists must keep the same order.
    const char* holders[] = {"bodyColorHolder", "glassColorHolder", "caliperColorHolder", "diskColorHolder"};
    const Colors parts[] = {Colors::Body, Colors::Glass, Colors::Caliper, Colors::Disk};
    // Holders are only reported, not replaced. A missing one stays null for holderOrReport to deal
    // with, and one that belongs to another part stays in use.
    for (int i = 0; i < 4; ++i) {
        ColorPickerHolder* h = getColorHolder(parts[i]);
        if (!h)
            Log::error(where + holders[i] + "' is missing");
        else if (h->colorType != parts[i])
            Log::error(where + holders[i] + "' refers to a store of another part (" + h->returnType() + ")");
    }
}

} // namespace Tolvane

TOLVANE_DATA_ASSET(Tolvane::CarData, "CarData")
