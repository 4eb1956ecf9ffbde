/*
 * Keeps a car's tuning values as fields and passes them on to a CarController. Each setter stores
 * its value before it looks for the controller, so a value set while no car is found is kept and
 * goes out with the next apply(). start() calls apply() only when applyOnStart is set. Both paths
 * reach the car through carController(), which caches what it finds.
 */
#include "platform/vehicle/CarCustomizer.h"

#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/vehicle/CarController.h"

namespace Tolvane::Platform {

void CarCustomizer::visitFields(FieldVisitor& v) {
    v.field("applyOnStart", applyOnStart);
    v.field("frontSuspensionDistance", frontSuspensionDistance);
    v.field("rearSuspensionDistance", rearSuspensionDistance);
    v.field("frontSpring", frontSpring);
    v.field("rearSpring", rearSpring);
    v.field("frontDamper", frontDamper);
    v.field("rearDamper", rearDamper);
    v.field("frontCamber", frontCamber);
    v.field("rearCamber", rearCamber);
    v.field("smokeColor", smokeColor);
}

// A failed search leaves car_ empty, so the next call searches again and can find a controller
// added later. Once found, the cached one is used without a new search, even if the object moves
// under another parent. car_ is mutable because this const getter fills it.
CarController* CarCustomizer::carController() const {
    if (!car_) {
        CarController* c = gameObject().getComponent<CarController>();
        if (!c) c = gameObject().getComponentInParent<CarController>();
        car_ = c;
    }
    return car_.get();
}

void CarCustomizer::start() {
    if (applyOnStart) apply();
}

void CarCustomizer::apply() {
    CarController* c = carController();
    if (!c) {
        // Without a controller nothing is sent, but the fields keep their values for a later
        // apply().
        Log::warning("CarCustomizer on \"" + gameObject().name() + "\" finds no CarController");
        return;
    }
    c->setFrontSuspensionDistance(frontSuspensionDistance);
    c->setRearSuspensionDistance(rearSuspensionDistance);
    c->setFrontSuspensionSpring(frontSpring);
    c->setRearSuspensionSpring(rearSpring);
    c->setFrontSuspensionDamper(frontDamper);
    c->setRearSuspensionDamper(rearDamper);
    c->setFrontCamber(frontCamber);
    c->setRearCamber(rearCamber);
    // Only the colour of index 0 has a field; colours set for other indexes are not sent again
    // here.
    c->setSmokeColor(0, smokeColor);
}

void CarCustomizer::setFrontSuspensionDistance(float v) {
    frontSuspensionDistance = v;
    if (CarController* c = carController()) c->setFrontSuspensionDistance(v);
}
void CarCustomizer::setRearSuspensionDistance(float v) {
    rearSuspensionDistance = v;
    if (CarController* c = carController()) c->setRearSuspensionDistance(v);
}
void CarCustomizer::setFrontSuspensionSpring(float v) {
    frontSpring = v;
    if (CarController* c = carController()) c->setFrontSuspensionSpring(v);
}
void CarCustomizer::setRearSuspensionSpring(float v) {
    rearSpring = v;
    if (CarController* c = carController()) c->setRearSuspensionSpring(v);
}
void CarCustomizer::setFrontSuspensionDamper(float v) {
    frontDamper = v;
    if (CarController* c = carController()) c->setFrontSuspensionDamper(v);
}
void CarCustomizer::setRearSuspensionDamper(float v) {
    rearDamper = v;
    if (CarController* c = carController()) c->setRearSuspensionDamper(v);
}
void CarCustomizer::setFrontCamber(float d) {
    frontCamber = d;
    if (CarController* c = carController()) c->setFrontCamber(d);
}
void CarCustomizer::setRearCamber(float d) {
    rearCamber = d;
    if (CarController* c = carController()) c->setRearCamber(d);
}
void CarCustomizer::setSmokeColor(int index, Color col) {
    // Other indexes go straight to the controller, so a colour for index 2 is lost when no
    // controller is found.
    if (index == 0) smokeColor = col;
    if (CarController* c = carController()) c->setSmokeColor(index, col);
}
// The switch has no field: without a controller the call has no effect, and apply() does not
// restore it.
void CarCustomizer::setSmokeParticles(bool on) {
    if (CarController* c = carController()) c->setSmokeParticles(on);
}

} // namespace Tolvane::Platform

TOLVANE_COMPONENT(Tolvane::Platform::CarCustomizer, "CarCustomizer")
