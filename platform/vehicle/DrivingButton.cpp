/*
 * Turns pointer presses and drags into smoothed driving input that other code reads through static
 * queries. Enabled controls add themselves to per-type lists and leave them when disabled; the
 * pointer handlers set the pressed state, and update() moves the input over time. The control lock
 * is checked on reading, so the stored input keeps moving while locked.
 */
#include "platform/vehicle/DrivingButton.h"

#include <algorithm>
#include <vector>

#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"
#include "platform/vehicle/VehicleKit.h"

namespace Tolvane::Platform {

namespace {
// The lists hold plain pointers and own nothing, so a control must pass through onDisable() before
// it is destroyed.
std::vector<DrivingButton*>& buttons() {
    static std::vector<DrivingButton*> b;
    return b;
}
std::vector<SteeringWheelControl*>& wheels() {
    static std::vector<SteeringWheelControl*> w;
    return w;
}
} // namespace

std::string_view enumName(DrivingButtonType t) {
    switch (t) {
    case DrivingButtonType::Gas: return "Gas";
    case DrivingButtonType::Brake: return "Brake";
    case DrivingButtonType::Left: return "Left";
    case DrivingButtonType::Right: return "Right";
    case DrivingButtonType::Handbrake: return "Handbrake";
    case DrivingButtonType::NOS: return "NOS";
    }
    return {};
}

void DrivingButton::visitFields(FieldVisitor& v) {
    v.field("buttonType", buttonType);
    v.field("sensitivity", sensitivity);
    v.field("gravity", gravity);
}

float DrivingButton::value() const { return VehicleKit::controlsLocked() ? 0.0f : input; }

// Takes the maximum, not the sum: two Gas buttons at 0.4 and 0.7 give 0.7. The result is 0 when no
// button of the type is enabled.
float DrivingButton::inputOf(DrivingButtonType type) {
    float best = 0;
    for (DrivingButton* b : buttons())
        if (b->buttonType == type) best = std::max(best, b->value());
    return best;
}

void DrivingButton::onEnable() {
    if (std::find(buttons().begin(), buttons().end(), this) == buttons().end()) buttons().push_back(this);
}

void DrivingButton::onDisable() {
    std::erase(buttons(), this);
    // Cleared so that a button disabled while held does not come back pressed.
    pressing = false;
    input = 0;
}

void DrivingButton::update() {
    // Real time: the pedals answer in slow motion too.
    float dt = Time::unscaledDeltaTime();
    // At the default sensitivity of 5, a 0.02 s frame adds 0.1, so a full press takes 0.2 s.
    input = Mathf::moveTowards(input, pressing ? 1.0f : 0.0f, (pressing ? sensitivity : gravity) * dt);
}

void SteeringWheelControl::visitFields(FieldVisitor& v) {
    v.field("maximumDrag", maximumDrag);
    v.field("returnSpeed", returnSpeed);
}

float SteeringWheelControl::current() {
    if (wheels().empty() || VehicleKit::controlsLocked()) return 0;
    // The wheel enabled last wins; when it is disabled, the one before it takes over.
    return wheels().back()->input;
}

void SteeringWheelControl::onDrag(const PointerEventData& e) {
    // A zero width would divide by zero below, and a negative one would reverse the steering.
    if (maximumDrag <= 0) return;
    // With the default 200, a 50 pixel move adds 0.25. Clamping at each step means dragging back
    // from full lock answers at once.
    input = Mathf::clamp(input + e.delta.x / maximumDrag, -1.0f, 1.0f);
}

void SteeringWheelControl::onEnable() {
    if (std::find(wheels().begin(), wheels().end(), this) == wheels().end()) wheels().push_back(this);
}

void SteeringWheelControl::onDisable() {
    std::erase(wheels(), this);
    pressing = false;
    input = 0;
}

void SteeringWheelControl::update() {
    if (!pressing) input = Mathf::moveTowards(input, 0.0f, returnSpeed * Time::unscaledDeltaTime());
}

} // namespace Tolvane::Platform

TOLVANE_COMPONENT(Tolvane::Platform::DrivingButton, "DrivingButton")
TOLVANE_COMPONENT(Tolvane::Platform::SteeringWheelControl, "SteeringWheelControl")
