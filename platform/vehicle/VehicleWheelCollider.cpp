/*
 * Keeps a wheel's visible model, camber and tyre smoke in step with the physics wheel beside it.
 * awake finds or adds that collider, and start builds the smoke list from the ground material
 * table and sets the camber. Each late update then poses the model, works out the emission from
 * contact and slip, and raises the shared frame report last. Contact and slip are read from the
 * collider on each call and not stored here.
 */
#include "platform/vehicle/VehicleWheelCollider.h"

#include <cmath>

#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Template.h"
#include "platform/physics/Collider.h"
#include "platform/physics/WheelCollider.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/GroundMaterials.h"
#include "platform/vehicle/VehicleKit.h"

namespace Tolvane::Platform {

// The function-local static is built on the first call, so a listener can subscribe before any
// wheel exists.
Event<VehicleWheelCollider&>& VehicleWheelCollider::frameReport() {
    static Event<VehicleWheelCollider&> e;
    return e;
}

void VehicleWheelCollider::visitFields(FieldVisitor& v) {
    v.field("wheelModel", wheelModel);
    v.field("camber", camber);
}

void VehicleWheelCollider::awake() {
    collider_ = gameObject().getComponent<WheelCollider>();
    if (!collider_) collider_ = gameObject().addComponent<WheelCollider>();
}

void VehicleWheelCollider::start() {
    if (!car_) car_ = gameObject().getComponentInParent<CarController>();
    const GroundMaterials& gm = VehicleKit::groundMaterials();
    // Cleared first so that a repeated start does not double the entries.
    wheelParticles.clear();
    for (int i = 0; i < gm.count(); ++i) {
        WheelParticleEffect e;
        // The table index ties the entry to its surface: lateUpdate compares it with the material
        // index of the contact.
        e.groundMaterial = i;
        e.color = car_ ? car_->smokeColor(i) : gm.at(i).smokeColor;
        e.enabled = car_ ? car_->smokeParticles() : true;
        const std::string& path = gm.at(i).particleTemplate;
        if (!path.empty())
            if (const Template* t = Resources::load<Template>(path)) {
                GameObject* fx = t->instantiate(&gameObject());
                if (fx) {
                    // Effects start inactive; lateUpdate switches one on when its emission rises
                    // above 0.
                    fx->setActive(false);
                    e.instance = fx;
                }
            }
        wheelParticles.push_back(e);
    }
    applyCamber();
}

WheelCollider* VehicleWheelCollider::wheelCollider() const { return collider_.get(); }

CarController* VehicleWheelCollider::carController() const {
    if (car_) return car_.get();
    // Before start has filled car_, the parents are searched on each call.
    return gameObject().getComponentInParent<CarController>();
}

bool VehicleWheelCollider::isLeft() const {
    // Measured in the car's own space, so the side does not change as the car turns in the world.
    if (CarController* car = carController()) return car->gameObject().inverseTransformPoint(gameObject().position()).x < 0;
    return gameObject().localPosition().x < 0;
}

void VehicleWheelCollider::applyCamber() {
    // The sign is mirrored between the sides: a camber of -3 sets 3 on a left wheel and -3 on a
    // right one.
    if (WheelCollider* wc = wheelCollider()) wc->camber = isLeft() ? -camber : camber;
}

GroundContact VehicleWheelCollider::groundContact() const {
    GroundContact c;
    WheelCollider* wc = wheelCollider();
    WheelHit hit;
    // In the air, or without a collider, the caller gets the defaults: not grounded, layer -1,
    // material 0. Test grounded before using the material, since 0 is also a real table index.
    if (!wc || !wc->getGroundHit(hit)) return c;
    c.grounded = true;
    c.point = hit.point;
    c.normal = hit.normal;
    c.collider = hit.collider;
    if (hit.collider) {
        c.layer = hit.collider->gameObject().layer();
        c.groundMaterial = VehicleKit::groundMaterials().indexOf(hit.collider->material.name);
    }
    return c;
}

float VehicleWheelCollider::slipAmount() const {
    WheelCollider* wc = wheelCollider();
    WheelHit hit;
    if (!wc || !wc->getGroundHit(hit)) return 0;
    // Length of the two slips taken as a vector: 0.3 forward and 0.4 sideways give 0.5.
    return std::sqrt(hit.forwardSlip * hit.forwardSlip + hit.sidewaysSlip * hit.sidewaysSlip);
}

bool VehicleWheelCollider::isSkidding() const {
    GroundContact c = groundContact();
    if (!c.grounded) return false;
    return slipAmount() > VehicleKit::groundMaterials().at(c.groundMaterial).slipThreshold;
}

void VehicleWheelCollider::lateUpdate() {
    WheelCollider* wc = wheelCollider();
    if (!wc) return;
    // The visible wheel follows the pose, with its camber tilt.
    if (GameObject* model = wheelModel.get()) {
        // The model's rotation relative to the wheel is taken once, before the first pose is
        // written. Taken again later, it would include the spin and tilt set below.
        if (!modelBaseTaken_) {
            modelBaseRotation_ = (gameObject().rotation().inverse() * model->rotation()).normalized();
            modelBaseTaken_ = true;
        }
        Vector3 p;
        Quaternion q;
        wc->getWorldPose(p, q);
        Quaternion tilt = Quaternion::angleAxis(-wc->camber, Vector3::forward());
        model->position(p);
        // Applied from right to left: the model's own offset, then the camber tilt, then the
        // wheel's pose.
        model->rotation(q * tilt * modelBaseRotation_);
    }
    // Smoke on the surface under the tyre while it slips.
    GroundContact c = groundContact();
    const GroundMaterials& gm = VehicleKit::groundMaterials();
    float slip = c.grounded ? slipAmount() : 0;
    for (auto& e : wheelParticles) {
        float emission = 0;
        if (e.enabled && c.grounded && e.groundMaterial == c.groundMaterial) {
            float threshold = gm.at(e.groundMaterial).slipThreshold;
            // Emission ramps up over 0.5 of slip above the threshold: with a threshold of 0.25, a
            // slip of 0.5 gives 0.5 and 0.75 or more gives 1.
            emission = Mathf::clamp01((slip - threshold) / 0.5f);
        }
        e.emission = emission;
        if (e.instance) e.instance->setActive(emission > 0);
    }
    frameReport().invoke(*this);
}

} // namespace Tolvane::Platform

TOLVANE_COMPONENT(Tolvane::Platform::VehicleWheelCollider, "VehicleWheelCollider")
