#pragma once
// Screen points and widget rectangles. Canvases are laid over the screen (world
// positions of widgets are screen pixels), so a screen point is a line along the
// depth axis; it meets the widget's plane in one point unless the widget is turned
// edge-on to the screen.

#include "platform/base/Math.h"

namespace Tolvane::Platform {

class RectTransform;

class RectTransformUtility {
public:
    // The point of the widget's plane under the screen point (pixels, origin bottom
    // left). False when the plane is edge-on or the widget is scaled to nothing.
    static bool screenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint, Vector3& worldPoint);
    // The same point in the widget's own space: canvas units from its pivot, as
    // rect() is given (a point inside lies between rect().min() and rect().max();
    // RectTransform::containsScreenPoint tells inside from outside).
    static bool screenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, Vector2& localPoint);
};

} // namespace Tolvane::Platform
