#pragma once
// One colour store of one car part (a data asset per car and part). Its values are
// stored floats under keys made from its carName H and the part word T:
//   colour    H_T_R, H_T_G, H_T_B, H_T_A
//   pointer   H T "picker_X_", H T "picker_Y_"
//   slider    H T "slider"

#include <string>

#include "shared/Enums.h"
#include "platform/base/Math.h"
#include "platform/engine/DataAsset.h"

namespace Tolvane {

class ColorPickerHolder : public Platform::DataAsset {
public:
    std::string carName;
    Enums::Colors colorType = Enums::Colors::Body;
    Platform::Color defaultColor = Platform::Color::white();
    Platform::Vector2 defaultColorPointerPosition;
    float defaultSliderValue = 0;

    Platform::Color color() const;
    void color(Platform::Color value);
    Platform::Vector2 colorPickerPointerPosition() const;
    void colorPickerPointerPosition(Platform::Vector2 value);
    float colorPickerSliderPointerPosition() const;
    void colorPickerSliderPointerPosition(float value);

    // The part word: "bodyColor", "glassColor", "caliperColor", "diskColor" (empty for other values).
    std::string returnType() const;

    void visitFields(Platform::FieldVisitor& v) override;
    void loaded() override;

private:
    std::string channelKey(const char* channel) const;
};

} // namespace Tolvane
