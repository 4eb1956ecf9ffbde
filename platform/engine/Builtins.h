#pragma once
// Small general-purpose components of the engine.

#include "platform/engine/Component.h"
#include "platform/base/Math.h"

namespace Tolvane::Platform {

// Turns its object about its local axes at a constant rate (degrees per second of game time).
class Rotator : public Component {
public:
    Vector3 degreesPerSecond{0, 90, 0};
    void update() override;
    void visitFields(FieldVisitor& v) override;
};

} // namespace Tolvane::Platform
