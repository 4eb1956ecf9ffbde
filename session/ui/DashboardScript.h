#pragma once
// The in-game instruments: the speedometer with its needle sliding along a curve
// and turning with the engine speed, the health bar, and a script that keeps an
// object turned the way the camera looks.

#include <array>

#include "platform/base/Math.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Sprite.h"

namespace Tolvane::UI::GameUI {

class DashboardScript : public Platform::Component {
public:
    Platform::Ref<Platform::Text> speedometer;
    Platform::Ref<Platform::Text> kmOrMiPerhour;
    Platform::Ref<Platform::GameObject> point0, point1, point2;
    Platform::Ref<Platform::GameObject> arrow;
    std::array<float, 2> arrowRotationRange{3.5f, -6.0f};
    int arrayIndex = 49;
    float currentVehicleSpeedValue = 0;
    std::array<Platform::Vector3, 50> positions{};
    float speedMultiplayer = 0;

    void visitFields(Platform::FieldVisitor& v) override;
    void onEnable() override;
    void update() override;

private:
    int shownSpeed_ = -1;
};

} // namespace Tolvane::UI::GameUI

// The arena health bar: a slider, its percentage text and a green or red fill.
class HealthSlider : public Tolvane::Platform::Component {
public:
    Tolvane::Platform::Ref<Tolvane::Platform::Slider> slider;
    Tolvane::Platform::Ref<Tolvane::Platform::Text> healthText;
    float redColorValue = 20;
    Tolvane::Platform::Ref<Tolvane::Platform::Image> fillImage;
    Tolvane::Platform::Ref<Tolvane::Platform::Sprite> greenSprite, redSprite;

    void visitFields(Tolvane::Platform::FieldVisitor& v) override;
    void setValue(float value);
};

// Keeps its object's forward axis pointing from the main camera toward it.
class LookAtCamera : public Tolvane::Platform::Component {
public:
    Tolvane::Platform::Ref<Tolvane::Platform::GameObject> camera;
    void start() override;
    void update() override;
};
