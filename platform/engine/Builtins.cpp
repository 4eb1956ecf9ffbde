/*
 * The turn scales with each frame's game time, so Rotator stands still at time scale 0.
 */
#include "platform/engine/Builtins.h"

#include "platform/engine/Core.h"

namespace Tolvane::Platform {

void Rotator::update() { gameObject().rotate(degreesPerSecond * Time::deltaTime()); }

void Rotator::visitFields(FieldVisitor& v) { v.field("degreesPerSecond", degreesPerSecond); }

} // namespace Tolvane::Platform

TOLVANE_COMPONENT(Tolvane::Platform::Rotator, "Rotator")
