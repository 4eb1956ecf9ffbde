/*
 * Casts a screen point along the depth axis onto a widget's plane and, for local coordinates,
 * takes the world point found through the object's inverse transform. Both methods write their
 * output argument only when they return true.
 */
#include "platform/ui/RectUtility.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace Tolvane::Platform {

namespace {
bool finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

bool RectTransformUtility::screenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              Vector3& worldPoint) {
    const GameObject& o = rect.gameObject();
    const Vector3 origin = o.position();
    // A plane through (0, 0, 10) with normal (0.6, 0, 0.8) is met at x = 4, y = 0 at depth 10 -
    // 2.4 / 0.8 = 7.
    const Vector3 normal = o.rotation() * Vector3::forward();
    if (std::abs(normal.z) < 1e-6f) return false;
    // The depth at which the screen point's line meets the plane.
    const float z = origin.z - (normal.x * (screenPoint.x - origin.x) + normal.y * (screenPoint.y - origin.y)) / normal.z;
    const Vector3 p{screenPoint.x, screenPoint.y, z};
    if (!finite(p)) return false;
    worldPoint = p;
    return true;
}

bool RectTransformUtility::screenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              Vector2& localPoint) {
    Vector3 world;
    if (!screenPointToWorldPointInRectangle(rect, screenPoint, world)) return false;
    const Vector3 s = rect.gameObject().lossyScale();
    // An axis scaled to nothing cannot be inverted, so no local coordinate can be found on it.
    if (std::abs(s.x) < 1e-9f || std::abs(s.y) < 1e-9f) return false;
    const Vector3 local = rect.gameObject().inverseTransformPoint(world);
    if (!finite(local)) return false;
    localPoint = {local.x, local.y};
    return true;
}

} // namespace Tolvane::Platform
