#pragma once
// One car's definition (a data asset per member of Cars, resource "CarsData/<member>")
// and the one accessor of everything the player chose for that car. Every stored key
// begins with the car's member name P, so the cars never share a key.

#include <string>
#include <tuple>
#include <vector>

#include "shared/Enums.h"
#include "platform/base/Math.h"
#include "platform/engine/DataAsset.h"
#include "platform/engine/Object.h"
#include "profile/ColorPickerHolder.h"

namespace Tolvane::Platform {
class Sprite;
}

namespace Tolvane {

class CarData : public Platform::DataAsset {
public:
    // The tyres of the catalogue; every per-tyre array covers them.
    static constexpr std::size_t kTyreCount = 6;

    // --- definition (asset data) ---
    // Set by the asset; a value that is not a member marks a missing field.
    Enums::Cars car = static_cast<Enums::Cars>(-1);
    std::string carName;
    int price = 0;
    bool isBoughtByDefault = false;
    float defence = 0;
    std::vector<float> antiRollMinMax{0.05f, 1.0f};
    std::vector<float> tcDefaultMinMax{0.05f, 1.0f};
    std::vector<float> brakeAssistMinMax{0.05f, 0.5f};
    std::vector<float> steeringAssistMinMax{0.0f, 1.0f};
    float engineBalance = 0;
    std::vector<float> wheelSizeInPercents;
    std::vector<float> wheelColliderSize;
    std::vector<float> wheelSizeMinMax;
    std::vector<float> bodyHeightMinMax{0.0f, 1.0f};
    std::vector<std::int32_t> camberMinMaxValues{-10, 10};
    Platform::Ref<ColorPickerHolder> bodyColorHolder;
    Platform::Ref<ColorPickerHolder> glassColorHolder;
    Platform::Ref<ColorPickerHolder> caliperColorHolder;
    Platform::Ref<ColorPickerHolder> diskColorHolder;
    int defaultDiskIndex = 0;
    int defaultTyreIndex = 0;
    float defaultSizeSliderValue = 1.5f;
    // In-memory copy of the stored tyre index; -1 until first read.
    int cachedTyreIndex = -1;

    // The member name of car: the prefix of every stored key of this car.
    std::string prefix() const { return std::string(Enums::enumName(car)); }

    // --- stored values ---
    bool isBought() const;
    void isBought(bool value);
    std::string selectedCarDiskPath() const;
    void selectedCarDiskPath(const std::string& path);
    std::string selectedCarTyrePath() const;
    void selectedCarTyrePath(const std::string& path);
    int diskIndex() const;
    void diskIndex(int index);
    int tyreIndex();
    void tyreIndex(int index);
    float frontBodyHeight() const;
    void frontBodyHeight(float value);
    float backBodyHeight() const;
    void backBodyHeight(float value);
    float wheelThickness() const;
    void wheelThickness(float value);
    float wheelCambers() const;
    void wheelCambers(float value);

    std::string carPath() const { return "Vehicles/" + prefix(); }
    std::string carIconPath() const { return "Vehicles/Icons/" + prefix(); }
    float getTC() const;
    float getBrakeAssist() const;
    float getAntiRoll() const;
    float getSteeringAssist() const;

    // --- operations ---
    // The car's icon ("Vehicles/Icons/" + P); none when it is missing.
    Platform::Sprite* getSprite() const;
    // A slider position; 0 for sliders a car does not keep.
    float getCarSettingsSliderValue(Enums::Sliders sliderType) const;
    void setCarSettingsSliderValue(float value, Enums::Sliders sliderType);
    // True once a position of that slider was stored for this car.
    bool hasCarSettingsSliderValue(Enums::Sliders sliderType) const;
    float setFrontBodyHeight(float sliderValue);
    float setBackBodyHeight(float sliderValue);
    float setWheelThickness(float sliderValue, bool saveData);
    float setWheelChambers(float sliderValue);
    // (size, colliderRadius, modelScale) for a size and a tyre (-1: the stored tyre).
    std::tuple<float, float, float> wheelSize(float sliderValue, int wheelIndex);
    int getAlreadySelectedCarDiskTyreSiblingIndex(Enums::DiskOrTyre diskOrTyre);
    void setAlreadySelectedCarDiskTyreSiblingIndex(int siblingIndex, Enums::DiskOrTyre diskOrTyre);
    // The colour store of a part; none for values that are not a part.
    ColorPickerHolder* getColorHolder(Enums::Colors colorType) const;
    Platform::Color getCarSpecificColor(Enums::Colors colorType) const;
    void setCarSpecificColor(Enums::Colors colorType, Platform::Color color);
    Platform::Vector2 getColorPickerPointerPosition(Enums::Colors colorPickerType) const;
    void setColorPickerPointerPosition(Enums::Colors colorPickerType, Platform::Vector2 position);
    float getColorPickerSliderPointerPosition(Enums::Colors colorPickerType) const;
    void setColorPickerSliderPointerPosition(Enums::Colors colorPickerType, float value);

    void visitFields(Platform::FieldVisitor& v) override;
    // Checks the definition: every problem is logged naming the file and the field,
    // and a value the game cannot use is replaced so that nothing reads past an array.
    void loaded() override;

private:
    std::string key(const char* suffix) const { return prefix() + suffix; }
    ColorPickerHolder* holderOrReport(Enums::Colors colorType, const char* operation) const;
};

} // namespace Tolvane
