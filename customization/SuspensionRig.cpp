/*
 * Moves visible suspension parts from the current positions of the objects they follow.
 * SuspensionScript works everything out afresh in each physics step, first aiming the absorber's
 * halves and then scaling the spring. AbsorberPositioning builds its pivot once in start, and
 * update then moves only that pivot, which carries the part.
 */
#include "customization/SuspensionRig.h"

#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/physics/WheelCollider.h"
#include "platform/vehicle/VehicleWheelCollider.h"

namespace Tolvane {

using Platform::GameObject;
using Platform::Vector3;

void SuspensionScript::DoAbsorbers() {
    if (!AbsorberUp || !AbsorberDown) return;
    const Vector3 up = gameObject().forward();
    // Both points are read before either half turns, so the second lookAt still aims at the
    // original position if the first turn moves anything.
    const Vector3 top = AbsorberUp->position(), foot = AbsorberDown->position();
    AbsorberUp->lookAt(foot, up);
    AbsorberDown->lookAt(top, up);
}

void SuspensionScript::DoSprings() {
    if (!AbsorberUp || !AbsorberDown || !Spring) return;
    const float d = Vector3::distance(AbsorberUp->position(), AbsorberDown->position());
    // Only z is stretched. At a distance of 0.5953054 the scale is (0.5953054 - 0.1) / 0.4953054 =
    // 1, and at 0.3476527 it is 0.5.
    Spring->localScale({1, 1, (d - kEnds) / kSpringLength});
}

void SuspensionScript::fixedUpdate() {
    DoAbsorbers();
    DoSprings();
}

void SuspensionScript::visitFields(Platform::FieldVisitor& v) {
    v.field("AbsorberUp", AbsorberUp);
    v.field("AbsorberDown", AbsorberDown);
    v.field("Spring", Spring);
}

void AbsorberPositioning::start() {
    if (!wheelCollider) {
        Platform::Log::error("WheelCollider is not selected for this caliper named " + gameObject().name());
        enabled(false);
        return;
    }
    GameObject* pivot = GameObject::create("Pivot_" + gameObject().name());
    pivot->setParent(&wheelCollider->gameObject(), false);
    // The pivot gets its zero pose under the collider before the part is attached to it below.
    pivot->localPosition({0, 0, 0});
    pivot->localRotation(Platform::Quaternion::identity());
    newPivot = pivot;
    gameObject().setParent(pivot, true);
}

void AbsorberPositioning::update() {
    if (!wheelCollider || !newPivot) return;
    GameObject* model = wheelCollider->wheelModel.get();
    if (!model || !wheelCollider->wheelCollider()) return;
    newPivot->position(model->position());
}

void AbsorberPositioning::visitFields(Platform::FieldVisitor& v) { v.field("wheelCollider", wheelCollider); }

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::SuspensionScript, "SuspensionScript")
TOLVANE_COMPONENT(Tolvane::AbsorberPositioning, "AbsorberPositioning")
TOLVANE_COMPONENT(Tolvane::CustomizerOverrided, "CustomizerOverrided")
