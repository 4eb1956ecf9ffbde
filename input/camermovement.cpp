/*
 * Each frame, update first turns the finger's movement into a smoothed offset and then adds that
 * offset to the camera position. The offset is static, so all instances share it, while the last
 * finger position belongs to each instance. After the finger lifts, the offset fades towards zero
 * instead of stopping at once, which lets the camera glide out.
 */
#include "input/camermovement.h"

#include "shared/Enums.h"
#include "core/WorldManager.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"

namespace Tolvane {

using namespace Platform;

Vector3 camermovement::deltaTouchPosition;

std::function<Vector3(const GameObject&, Vector3)> camermovement::screenToWorldPoint = [](const GameObject& cam, Vector3 s) {
    // On a screen 1000 pixels high one pixel is 0.01 units, so a point 200 pixels right of the
    // centre lies 2 units along the camera's right axis.
    float unitsPerPixel = 10.0f / static_cast<float>(Input::screenHeight());
    float x = (s.x - Input::screenWidth() * 0.5f) * unitsPerPixel;
    float y = (s.y - Input::screenHeight() * 0.5f) * unitsPerPixel;
    return cam.position() + cam.right() * x + cam.up() * y + cam.forward() * s.z;
};

void camermovement::visitFields(FieldVisitor& v) {
    v.field("camera", camera);
    v.field("rectLimitMinMax", rectLimitMinMax);
    v.field("moveSpeed", moveSpeed);
    v.field("isCanReact", isCanReact);
}

void camermovement::awake() {
    lastTouchPositions.assign(2, Vector3{});
    cameraTransform = camera;
}

namespace {

// Limits as the engine's clamp does: below the lower limit gives the lower one,
// otherwise above the upper gives the upper one.
float limit(float v, float lo, float hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

} // namespace

void camermovement::update() {
    if (isCanReact) handleTouch();
    // Runs even when touches are not handled, with the offset last stored.
    moveCamera();
}

void camermovement::handleTouch() {
    currentDeltaTouchPosition = Vector3{};
    bool one = Input::touchCount() == 1;
    Touch t = one ? Input::getTouch(0) : Touch{};
    bool starting = one && t.phase == TouchPhase::Began;
    bool moving = !starting && one && (t.phase == TouchPhase::Moved || t.phase == TouchPhase::Stationary);
    if (lastTouchPositions.size() < 2) lastTouchPositions.resize(2);
    auto inputPosition = [&]() -> Vector3 {
        // A resting finger returns the stored point, so its movement is zero and the offset eases
        // off.
        if (t.phase == TouchPhase::Stationary) return lastTouchPositions[0];
        GameObject* cam = camera.get();
        if (!cam || !screenToWorldPoint) return lastTouchPositions[0];
        return screenToWorldPoint(*cam, {t.position.x, t.position.y, 0});
    };
    float dt = Time::deltaTime();
    if (starting) {
        // A new touch stops any glide and stores its starting point, so the first move is measured
        // from there and not from an earlier touch.
        deltaTouchPosition = Vector3{};
        lastTouchPositions[0] = inputPosition();
    } else if (moving) {
        Vector3 p = inputPosition();
        // The minus sign moves the camera against the finger: a drag of 0.1 units to the right
        // gives a target offset of -1.
        currentDeltaTouchPosition = (p - lastTouchPositions[0]) * -10.0f;
        lastTouchPositions[0] = p;
        // With a frame of 0.02 s and moveSpeed 5 the offset covers a tenth of the way to its
        // target, so from 0 towards -1 it reaches -0.1.
        deltaTouchPosition = Vector3::lerp(deltaTouchPosition, currentDeltaTouchPosition, Mathf::clamp01(dt * moveSpeed));
    } else {
        // Also taken with two or more fingers down; moveSpeed plays no part in this fade.
        deltaTouchPosition = Vector3::lerp(deltaTouchPosition, Vector3{}, Mathf::clamp01(dt));
    }
}

void camermovement::moveCamera() {
    deltaTouchPosition.y = 0;
    GameObject* cam = cameraTransform.get();
    if (!cam) return;
    Vector3 p = cam->position();
    bool chooseCharacter = WorldManager::instance().currentMainWorld() == Enums::MainWorlds::ChooseCharacter;
    // With no limits given, both become the current z and nothing is held; a single limit serves
    // as both ends.
    float lo = rectLimitMinMax.size() > 0 ? rectLimitMinMax[0] : p.z;
    float hi = rectLimitMinMax.size() > 1 ? rectLimitMinMax[1] : lo;
    Vector3 n;
    n.x = (chooseCharacter ? 1.999998f : p.x) + deltaTouchPosition.x;
    n.y = p.y;
    // With limits 0 and 10, a z of 12 and an offset of -1 give 9. An offset of 0.5 at z 10 gives
    // 10.5, and the next frame starts from 10 again.
    n.z = limit(p.z, lo, hi) + deltaTouchPosition.z;
    cam->position(n);
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::camermovement, "camermovement")
