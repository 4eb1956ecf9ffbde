#pragma once
// One on-screen driving control layout (LR, Gyroscope or Wheel). The in-game UI
// calls setControl on all three when it shows itself: the matching layout switches
// on and hands its pedal buttons to the vehicle package (activeGas, activeBrake).

#include "shared/Enums.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

namespace Tolvane {

class MobileController : public Platform::Component {
public:
    Enums::ControlType controlType = Enums::ControlType::LR;
    Platform::Ref<Platform::GameObject> gas;
    Platform::Ref<Platform::GameObject> brake;

    // The vehicle package's mobile gas and brake buttons: those of the layout in use.
    static Platform::Ref<Platform::GameObject> activeGas;
    static Platform::Ref<Platform::GameObject> activeBrake;

    void visitFields(Platform::FieldVisitor& v) override;
    void setControl(Enums::ControlType currentType);
};

} // namespace Tolvane
