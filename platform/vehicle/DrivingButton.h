#pragma once
// On-screen driving controls: pedal and steering buttons that rise while held and
// fall when released, and a steering wheel dragged sideways. While the process-wide
// lock is on (VehicleKit::setControlsLocked) they report nothing.

#include <cstdint>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/PointerEvents.h"

namespace Tolvane::Platform {

class FieldVisitor;

enum class DrivingButtonType : std::int32_t { Gas = 0, Brake = 1, Left = 2, Right = 3, Handbrake = 4, NOS = 5 };
std::string_view enumName(DrivingButtonType t);

class DrivingButton : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerExitHandler {
public:
    DrivingButtonType buttonType = DrivingButtonType::Gas;
    float sensitivity = 5.0f; // rise per second
    float gravity = 5.0f;     // fall per second

    bool pressing = false;
    float input = 0;          // 0..1
    // The value the controls read: zero while locked.
    float value() const;

    // The strongest live button of a type.
    static float inputOf(DrivingButtonType type);

    void onPointerDown(const PointerEventData&) override { pressing = true; }
    void onPointerUp(const PointerEventData&) override { pressing = false; }
    void onPointerExit(const PointerEventData&) override { pressing = false; }
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void visitFields(FieldVisitor& v) override;
};

// A steering wheel: dragging sideways by `maximumDrag` pixels steers fully; released
// it returns to the centre at `returnSpeed` per second.
class SteeringWheelControl : public Component, public IPointerDownHandler, public IPointerUpHandler, public IDragHandler {
public:
    float maximumDrag = 200.0f;
    float returnSpeed = 4.0f;
    bool pressing = false;
    float input = 0; // -1..1

    static float current(); // the live wheel's input, or 0

    void onPointerDown(const PointerEventData&) override { pressing = true; }
    void onPointerUp(const PointerEventData&) override { pressing = false; }
    void onDrag(const PointerEventData& e) override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void visitFields(FieldVisitor& v) override;
};

} // namespace Tolvane::Platform
