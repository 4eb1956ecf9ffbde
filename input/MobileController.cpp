/*
 * Switches one control layout on or off and, when it matches the requested type, publishes its
 * pedals in the static references and to the vehicle kit. A layout that does not match leaves
 * those shared values alone, so with one matching layout the order of the calls does not matter.
 */
#include "input/MobileController.h"

#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"
#include "platform/vehicle/DrivingButton.h"
#include "platform/vehicle/VehicleKit.h"

namespace Tolvane {

Platform::Ref<Platform::GameObject> MobileController::activeGas;
Platform::Ref<Platform::GameObject> MobileController::activeBrake;

void MobileController::visitFields(Platform::FieldVisitor& v) {
    v.field("controlType", controlType);
    v.field("gas", gas);
    v.field("brake", brake);
}

void MobileController::setControl(Enums::ControlType currentType) {
    bool mine = currentType == controlType;
    gameObject().setActive(mine);
    if (mine) {
        activeGas = gas;
        activeBrake = brake;
        // The kit drives with these pedals only, not the strongest pedal on screen.
        auto pedal = [](const Platform::Ref<Platform::GameObject>& o) {
            // An unset pedal gives null, and that null is still passed to the kit.
            return o ? o->getComponentInChildren<Platform::DrivingButton>(true) : nullptr;
        };
        Platform::VehicleKit::setMobileGasButton(pedal(gas));
        Platform::VehicleKit::setMobileBrakeButton(pedal(brake));
    }
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::MobileController, "MobileController")
