#pragma once
// The touch-drag camera of the menu worlds: one finger dragging moves the camera
// sideways and in depth, smoothed, with the depth held between two limits (the limit
// applies before the frame's offset is added). In the character choice world the
// sideways position is pinned.

#include <functional>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

namespace Tolvane {

class camermovement : public Platform::Component {
public:
    Platform::Ref<Platform::GameObject> camera;
    std::vector<float> rectLimitMinMax{0, 0}; // lower and upper limit of the camera's z
    float moveSpeed = 1.0f;
    bool isCanReact = true;
    std::vector<Platform::Vector3> lastTouchPositions; // element 0: the last finger position in world space
    Platform::Ref<Platform::GameObject> cameraTransform;
    static Platform::Vector3 deltaTouchPosition;
    Platform::Vector3 currentDeltaTouchPosition;

    // The camera's conversion of a screen point (x, y in pixels, z the depth) to a
    // world point; the renderer's camera installs the real one. The default maps the
    // screen onto the plane through the camera at 10 world units per screen height.
    static std::function<Platform::Vector3(const Platform::GameObject& camera, Platform::Vector3 screenPoint)> screenToWorldPoint;

    void awake() override;
    void update() override;
    void visitFields(Platform::FieldVisitor& v) override;

    void handleTouch();
    void moveCamera();
};

} // namespace Tolvane
