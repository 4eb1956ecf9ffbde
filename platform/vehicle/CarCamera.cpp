/*
 * Places the camera object relative to a car once per frame, after the normal updates, in one of
 * five view modes. place() reads the car's position and rotation and writes the camera's. The
 * behind view eases yaw and height from frame to frame and the fixed view holds a spot in the
 * world; the others follow from the car's pose alone. Changing the car or the mode clears the
 * flags of these two, so the next placement snaps instead of gliding from old values.
 */
#include "platform/vehicle/CarCamera.h"

#include <cmath>

#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleKit.h"

namespace Tolvane::Platform {

std::string_view enumName(CameraMode m) {
    switch (m) {
    case CameraMode::TPS: return "TPS";
    case CameraMode::FPS: return "FPS";
    case CameraMode::WHEEL: return "WHEEL";
    case CameraMode::FIXED: return "FIXED";
    case CameraMode::TOP: return "TOP";
    }
    return {};
}

void CarCamera::visitFields(FieldVisitor& v) {
    v.field("playerCar", playerCar);
    v.field("cameraMode", cameraMode);
    v.field("useFPS", useFPS);
    v.field("useWheel", useWheel);
    v.field("useFixed", useFixed);
    v.field("useTop", useTop);
    v.field("tpsDistance", tpsDistance);
    v.field("tpsHeight", tpsHeight);
    v.field("tpsRotationDamping", tpsRotationDamping);
    v.field("tpsHeightDamping", tpsHeightDamping);
    v.field("tpsPitch", tpsPitch);
    v.field("tpsCollision", tpsCollision);
    v.field("fpsOffset", fpsOffset);
    v.field("wheelOffset", wheelOffset);
    v.field("topHeight", topHeight);
    v.field("fixedRange", fixedRange);
}

// An assigned car wins; otherwise the active player vehicle is asked for on each call, so the
// camera follows a change of vehicle.
CarController* CarCamera::target() const {
    if (playerCar) return playerCar.get();
    return VehicleKit::activePlayerVehicle();
}

void CarCamera::setTarget(CarController* car) {
    playerCar = car;
    initialised_ = false;
    fixedSet_ = false;
}

void CarCamera::onEnable() {
    // A camera already active keeps its role; this one steps in only when there is none.
    if (!VehicleKit::activePlayerCamera()) VehicleKit::setActivePlayerCamera(this);
    initialised_ = false;
}

void CarCamera::changeCamera() {
    // The mode's number is used as an index here, so this order must match the values of
    // CameraMode.
    static constexpr CameraMode order[] = {CameraMode::TPS, CameraMode::FPS, CameraMode::WHEEL, CameraMode::FIXED,
                                           CameraMode::TOP};
    auto allowed = [&](CameraMode m) {
        switch (m) {
        case CameraMode::FPS: return useFPS;
        case CameraMode::WHEEL: return useWheel;
        case CameraMode::FIXED: return useFixed;
        case CameraMode::TOP: return useTop;
        default: return true;
        }
    };
    int i = static_cast<int>(cameraMode);
    // Starts at the mode after the current one and wraps round. From WHEEL with FIXED switched off
    // the second try gives TOP. The fifth try is the current mode itself.
    for (int k = 1; k <= 5; ++k) {
        CameraMode next = order[(i + k) % 5];
        if (allowed(next)) {
            cameraMode = next;
            break;
        }
    }
    initialised_ = false;
    fixedSet_ = false;
}

void CarCamera::lateUpdate() { place(Time::deltaTime()); }

void CarCamera::place(float dt) {
    CarController* car = target();
    if (!car) return;
    GameObject& cam = gameObject();
    GameObject& t = car->gameObject();
    const Vector3 tp = t.position();
    const Quaternion tr = t.rotation();
    const Vector3 up = Vector3::up();
    switch (cameraMode) {
    case CameraMode::TPS: {
        Vector3 f = tr * Vector3::forward();
        float targetYaw = std::atan2(f.x, f.z) * kRad2Deg + (lookBack ? 180.0f : 0.0f);
        float targetHeight = tp.y + tpsHeight;
        if (!initialised_) {
            yaw_ = targetYaw;
            height_ = targetHeight;
            initialised_ = true;
        } else {
            // Takes the shorter way round. At damping 3 and a frame of 0.02 s the yaw closes 6% of
            // the gap; the clamp keeps a long frame from overshooting.
            yaw_ += Mathf::deltaAngle(yaw_, targetYaw) * Mathf::clamp01(tpsRotationDamping * dt);
            height_ += (targetHeight - height_) * Mathf::clamp01(tpsHeightDamping * dt);
        }
        Vector3 back = Quaternion::angleAxis(yaw_, up) * Vector3::forward();
        Vector3 pos = tp - back * tpsDistance;
        pos.y = height_;
        Vector3 focus = tp + up * (tpsHeight * 0.5f);
        if (tpsCollision) {
            // The ray runs from the point looked at to the camera. A hit pulls the camera to 0.2 m
            // off the surface, and the look direction is worked out afterwards from the new place.
            Vector3 d = pos - focus;
            float len = d.magnitude();
            if (len > 0.01f)
                if (auto hit = Physics::raycast(focus, d, len, Physics::kDefaultRaycastLayers, QueryTriggerInteraction::Ignore,
                                                car->rigid()))
                    pos = hit->point + hit->normal * 0.2f;
        }
        cam.position(pos);
        Quaternion look = Quaternion::lookRotation((focus - pos).normalized(), up);
        // Half of tpsPitch is added in the camera's own axes: 8 tilts it by 4 degrees.
        cam.rotation(look * Quaternion::angleAxis(tpsPitch * 0.5f, Vector3::right()));
        break;
    }
    case CameraMode::FPS:
        cam.position(tp + tr * fpsOffset);
        cam.rotation(lookBack ? tr * Quaternion::angleAxis(180, up) : tr);
        break;
    case CameraMode::WHEEL:
        cam.position(tp + tr * wheelOffset);
        cam.rotation(tr);
        break;
    case CameraMode::FIXED: {
        // At a range of 40 the new spot lies 20 m ahead, about 21 m away, so the car drives past
        // before it is 40 m off. On level ground a range below about 7.3 m would put the new spot
        // out of range already and move it every frame.
        if (!fixedSet_ || Vector3::distance(fixedSpot_, tp) > fixedRange) {
            fixedSpot_ = tp + (tr * Vector3::forward()) * (fixedRange * 0.5f) + (tr * Vector3::right()) * 6.0f + up * 2.0f;
            fixedSet_ = true;
        }
        cam.position(fixedSpot_);
        cam.rotation(Quaternion::lookRotation((tp - fixedSpot_).normalized(), up));
        break;
    }
    case CameraMode::TOP:
        cam.position(tp + up * topHeight);
        // Looking straight down, the world's up is parallel to the view and cannot orient it, so
        // the car's forward does: its heading points up the picture.
        cam.rotation(Quaternion::lookRotation(Vector3::down(), tr * Vector3::forward()));
        break;
    }
}

} // namespace Tolvane::Platform

TOLVANE_COMPONENT(Tolvane::Platform::CarCamera, "CarCamera")
