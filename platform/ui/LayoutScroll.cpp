/*
 * Scrolls by shifting a content widget's anchored position and keeps no scroll offset of its own:
 * the position is read back from the content's and viewport's rectangles, compared in the
 * viewport's space. Dragging, setting a normalized position and centring an item each move the
 * content first and then clamp it. The layout pass clamps again through settle(), since placing
 * children may have changed the content's size.
 */
#include "platform/ui/LayoutScroll.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/ui/Canvas.h"

namespace Tolvane::Platform {

void ScrollRect::visitFields(FieldVisitor& v) {
    v.field("content", content);
    v.field("viewport", viewport);
    v.field("horizontal", horizontal);
    v.field("vertical", vertical);
}

void ScrollRect::awake() {
    LayoutController::awake();
    // With no viewport set by now, view() gives the list's own rectangle and the mask goes there.
    if (RectTransform* vp = view(); vp && !vp->gameObject().getComponent<RectMask2D>()) vp->gameObject().addComponent<RectMask2D>();
}

RectTransform* ScrollRect::view() const {
    if (RectTransform* v = viewport.get()) return v;
    return gameObject().getComponent<RectTransform>();
}

bool ScrollRect::bounds(Rect& c, Rect& v) const {
    RectTransform* vp = view();
    RectTransform* ct = content.get();
    if (!vp || !ct || ct == vp) return false;
    v = vp->rect();
    // The content's corners in the viewport's space (it need not be a direct child).
    Vector3 corners[4];
    ct->worldCorners(corners);
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const Vector3& w : corners) {
        Vector3 l = vp->gameObject().inverseTransformPoint(w);
        x0 = std::min(x0, l.x);
        y0 = std::min(y0, l.y);
        x1 = std::max(x1, l.x);
        y1 = std::max(y1, l.y);
    }
    c = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

// How far the content must move on an axis to stay inside the viewport: `lo`/`hi` its
// ends, `vlo`/`vhi` the viewport's, `startHigh` whether a short content keeps to the
// high end (the top).
static float correction(float lo, float hi, float vlo, float vhi, bool startHigh) {
    // With a viewport of 0..100, content at 20..320 moves by -20 and content at -250..50 by +50.
    // Content at 10..50 is short: it moves by +50 when it keeps to the high end, otherwise by -10.
    if (hi - lo <= vhi - vlo + 1e-4f) return startHigh ? vhi - hi : vlo - lo;
    if (lo > vlo) return vlo - lo;
    if (hi < vhi) return vhi - hi;
    return 0;
}

void ScrollRect::moveContent(Vector2 delta) {
    RectTransform* ct = content.get();
    // The setter below marks the layout changed even for an equal value, so a zero move must stop
    // here, or every settle() would report a change.
    if (!ct || (delta.x == 0 && delta.y == 0)) return;
    ct->anchoredPosition(ct->anchoredPosition() + delta);
}

void ScrollRect::clamp() {
    Rect c, v;
    if (!bounds(c, v)) return;
    // Both axes are corrected, including one that dragging leaves alone.
    Vector2 fix{correction(c.x, c.x + c.width, v.x, v.x + v.width, false),
                correction(c.y, c.y + c.height, v.y, v.y + v.height, true)};
    if (std::abs(fix.x) < 1e-4f) fix.x = 0;
    if (std::abs(fix.y) < 1e-4f) fix.y = 0;
    moveContent(fix);
}

void ScrollRect::onDrag(const PointerEventData& e) {
    RectTransform* vp = view();
    if (!vp) return;
    // Screen pixels to the viewport's units.
    Vector3 s = vp->gameObject().lossyScale();
    // A drag of 30 pixels at scale 1.5 moves the content 20 units.
    Vector2 d{horizontal && s.x != 0 ? e.delta.x / s.x : 0, vertical && s.y != 0 ? e.delta.y / s.y : 0};
    moveContent(d);
    clamp();
}

Vector2 ScrollRect::normalizedPosition() const {
    Rect c, v;
    if (!bounds(c, v)) return {0, 1};
    float spareX = c.width - v.width, spareY = c.height - v.height;
    // Content 300 high in a viewport of 100 has 200 to spare; with its bottom 50 below the
    // viewport's, y is 0.25.
    float x = spareX > 1e-4f ? (v.x - c.x) / spareX : 0;
    float y = spareY > 1e-4f ? (v.y - c.y) / spareY : 1;
    return {Mathf::clamp01(x), Mathf::clamp01(y)};
}

void ScrollRect::normalizedPosition(Vector2 p) {
    Rect c, v;
    if (!bounds(c, v)) return;
    float spareX = std::max(0.0f, c.width - v.width), spareY = std::max(0.0f, c.height - v.height);
    // Where the content's bottom left must be for the position asked.
    float wantX = v.x - Mathf::clamp01(p.x) * spareX, wantY = v.y - Mathf::clamp01(p.y) * spareY;
    moveContent({horizontal ? wantX - c.x : 0, vertical ? wantY - c.y : 0});
    clamp();
}

void ScrollRect::centerOn(const RectTransform& item) {
    RectTransform* vp = view();
    if (!vp) return;
    Vector2 at = item.screenCenter();
    Vector3 local = vp->gameObject().inverseTransformPoint({at.x, at.y, 0});
    Vector2 centre = vp->rect().center();
    moveContent({horizontal ? centre.x - local.x : 0, vertical ? centre.y - local.y : 0});
    clamp();
}

} // namespace Tolvane::Platform

TOLVANE_COMPONENT(Tolvane::Platform::ScrollRect, "ScrollRect")
