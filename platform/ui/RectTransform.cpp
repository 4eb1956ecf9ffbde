/*
 * Turns anchors, pivot, anchored position and size delta into a local position and a rectangle.
 * The size is not stored but worked out from the parent's size whenever it is needed. Setters take
 * in outside moves with pull(), change their field, place this one widget and mark the layout
 * changed; drive() and driveSize() mark nothing, but re-place the widgets below after a resize.
 * Parent, canvas and child lookups are cached against the layout's structure generation, so a
 * change in the hierarchy has to advance it.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>

#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Layout.h"

namespace Tolvane::Platform {

void RectTransform::visitFields(FieldVisitor& v) {
    v.field("anchorMin", anchorMin_);
    v.field("anchorMax", anchorMax_);
    v.field("pivot", pivot_);
    v.field("anchoredPosition", anchoredPosition_);
    v.field("sizeDelta", sizeDelta_);
}

void RectTransform::awake() {
    // The first placement also records the local position that pull() compares with later.
    syncPlacement();
    Layout::markDirty();
}

// A widget that appears or goes changes the layout of the group it is in.
void RectTransform::onEnable() { Layout::markDirty(); }
void RectTransform::onDisable() { Layout::markDirty(); }
void RectTransform::onDestroy() { Layout::markDirty(); }

// Both anchors collapse onto one point, so the size delta becomes the size itself. That is why
// anchors that were apart count as a resize even when the size delta stays equal. Widgets below
// depend on this one's size and pivot but not on its position, so a mere move leaves them alone.
void RectTransform::drive(Vector2 anchor, Vector2 position, Vector2 s, Vector2 parentSize, Vector2 parentPivot) {
    // Taking in outside moves first lets the comparison below notice a widget that code has
    // shifted, and put it back.
    pull();
    bool resized = sizeDelta_ != s || anchorMin_ != anchorMax_;
    if (!resized && anchorMin_ == anchor && anchoredPosition_ == position) return;
    anchorMin_ = anchorMax_ = anchor;
    anchoredPosition_ = position;
    sizeDelta_ = s;
    layoutIn(parentSize, parentPivot);
    if (resized) syncDescendantsIn(s, pivot_);
}

void RectTransform::driveSize(int axis, float s) {
    pull();
    Vector2 ps = parentSize();
    float& current = axis == 0 ? sizeDelta_.x : sizeDelta_.y;
    // Only the part the anchors do not supply is stored: for a size of 300 with anchors 0 and 1 in
    // a parent 400 wide, the delta is -100.
    float delta = axis == 0 ? s - (anchorMax_.x - anchorMin_.x) * ps.x : s - (anchorMax_.y - anchorMin_.y) * ps.y;
    if (current == delta) return;
    current = delta;
    syncPlacement();
    syncDescendants();
}

const RectTransform::Links& RectTransform::links() const {
    Links& l = links_;
    const GameObject* p = gameObject().parent();
    // The had flags tell a component that was found and has since gone, which forces a new lookup,
    // from one that was never there. Without them a widget with no canvas would search again on
    // every call.
    if (l.generation != Layout::structureGeneration() || l.parentObject != p || (l.hadCanvas && !l.canvas) || (l.hadParent && !l.parent)) {
        l.generation = Layout::structureGeneration();
        l.parentObject = p;
        l.canvas = gameObject().getComponent<Canvas>();
        l.parent = p ? p->getComponent<RectTransform>() : nullptr;
        l.hadCanvas = l.canvas.exists();
        l.hadParent = l.parent.exists();
    }
    return l;
}

void RectTransform::syncDescendants() { syncDescendantsIn(size(), effectivePivot()); }

void RectTransform::syncDescendantsIn(Vector2 mySize, Vector2 myPivot) {
    if (childGeneration_ != Layout::structureGeneration()) {
        // The rect transforms right below (through objects without one).
        childRects_.clear();
        // Children are pushed last first, so they come off the stack in sibling order.
        std::vector<GameObject*> stack(gameObject().children().rbegin(), gameObject().children().rend());
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            if (!o->alive()) continue;
            if (RectTransform* r = o->getComponent<RectTransform>()) {
                childRects_.emplace_back(r);
                continue;
            }
            const auto& ch = o->children();
            stack.insert(stack.end(), ch.rbegin(), ch.rend());
        }
        childGeneration_ = Layout::structureGeneration();
    }
    for (const Ref<RectTransform>& r : childRects_) {
        // An entry can be empty when its widget was destroyed after the list was built.
        if (RectTransform* c = r.get()) {
            if (c->gameObject().parent() != &gameObject()) {
                // Below an object without a rect transform: placed as on its own.
                c->syncPlacement();
                c->syncDescendants();
                continue;
            }
            // Size and pivot are handed down, so no widget has to ask its chain of parents for
            // them again.
            Rect placed = c->layoutIn(mySize, myPivot);
            c->syncDescendantsIn(placed.size(), c->pivot_);
        }
    }
}

// Folds moves made directly on the game object into the anchored position: if x was last placed at
// 40 and is now 55, anchoredPosition_.x grows by 15. Before the first placement there is nothing
// to compare with, so nothing is taken in. A change of z alone does not count as a move.
void RectTransform::pull() const {
    if (!synced_) return;
    Vector3 lp = gameObject().localPosition();
    if (lp.x != lastLocal_.x || lp.y != lastLocal_.y) {
        anchoredPosition_.x += lp.x - lastLocal_.x;
        anchoredPosition_.y += lp.y - lastLocal_.y;
    }
    lastLocal_ = lp;
}

Vector2 RectTransform::anchoredPosition() const {
    pull();
    return anchoredPosition_;
}

void RectTransform::anchoredPosition(Vector2 v) {
    // The pending move must be taken in before the assignment. Otherwise syncPlacement() would add
    // it to the new value, and setting 100 after an outside move of 15 would end at 115.
    pull();
    anchoredPosition_ = v;
    syncPlacement();
    Layout::markChanged();
}

void RectTransform::anchorMin(Vector2 v) {
    pull();
    anchorMin_ = v;
    syncPlacement();
    Layout::markChanged();
}

void RectTransform::anchorMax(Vector2 v) {
    pull();
    anchorMax_ = v;
    syncPlacement();
    Layout::markChanged();
}

void RectTransform::pivot(Vector2 v) {
    pull();
    pivot_ = v;
    // When both anchors are at one point, the local position stays and the rectangle shifts around
    // it.
    syncPlacement();
    Layout::markChanged();
}

void RectTransform::sizeDelta(Vector2 v) {
    pull();
    sizeDelta_ = v;
    syncPlacement();
    Layout::markChanged();
}

Canvas* RectTransform::canvas() const {
    Canvas* found = nullptr;
    // The walk goes on past the first canvas it meets, so the outermost one is returned, or null
    // when there is none.
    for (GameObject* o = &gameObject(); o; o = o->parent())
        if (Canvas* c = o->getComponent<Canvas>()) found = c;
    return found;
}

Vector2 RectTransform::parentSize() const {
    if (RectTransform* pr = parentRect()) return pr->size();
    return {static_cast<float>(Input::screenWidth()), static_cast<float>(Input::screenHeight())};
}

// The rectangle is relative to the pivot, which is its origin. With anchors 0.25 and 0.75 in a
// parent 400 wide and a size delta of 20, the width is 220, and a pivot of 0.5 puts the left edge
// at -110. A root canvas ignores these fields and is centred on its origin.
Rect RectTransform::rect() const {
    if (Canvas* c = ownCanvas(); c && c->isRootCanvas()) {
        Vector2 s = c->size();
        return {-s.x * 0.5f, -s.y * 0.5f, s.x, s.y};
    }
    Vector2 ps = parentSize();
    float w = (anchorMax_.x - anchorMin_.x) * ps.x + sizeDelta_.x;
    float h = (anchorMax_.y - anchorMin_.y) * ps.y + sizeDelta_.y;
    return {-pivot_.x * w, -pivot_.y * h, w, h};
}

void RectTransform::size(Vector2 s) {
    pull();
    Vector2 ps = parentSize();
    // This holds for the parent's present size; with anchors apart, a later resize of the parent
    // changes this widget's size too.
    sizeDelta_ = {s.x - (anchorMax_.x - anchorMin_.x) * ps.x, s.y - (anchorMax_.y - anchorMin_.y) * ps.y};
    syncPlacement();
    Layout::markChanged();
}

void RectTransform::setSizeWithCurrentAnchors(Axis axis, float s) {
    Vector2 now = size();
    if (axis == Axis::Horizontal)
        now.x = s;
    else
        now.y = s;
    size(now);
}

// Must agree with rect(), which centres a root canvas whatever its pivot field says; otherwise its
// children would be placed off by the difference.
Vector2 RectTransform::effectivePivot() const {
    if (Canvas* c = ownCanvas(); c && c->isRootCanvas()) return {0.5f, 0.5f};
    return pivot_;
}

Vector2 RectTransform::anchorReference(Vector2 ps, Vector2 parentPivot) const {
    // The anchor box in the parent's rectangle (origin at its bottom left), then the
    // pivot-weighted point of that box, relative to the parent's pivot.
    float minX = anchorMin_.x * ps.x, maxX = anchorMax_.x * ps.x;
    float minY = anchorMin_.y * ps.y, maxY = anchorMax_.y * ps.y;
    // In a parent 400 wide with pivot 0.5, anchors 0.25 and 0.75 span 100 to 300; this widget's
    // pivot of 0.5 picks 200, which is 0 from the parent's pivot.
    return {minX + (maxX - minX) * pivot_.x - parentPivot.x * ps.x, minY + (maxY - minY) * pivot_.y - parentPivot.y * ps.y};
}

void RectTransform::syncPlacement() {
    if (Canvas* c = ownCanvas(); c && c->isRootCanvas()) {
        c->placeOnScreen();
        // Recording where the canvas put itself keeps pull() from taking that for an outside move.
        lastLocal_ = gameObject().localPosition();
        synced_ = true;
        return;
    }
    pull();
    RectTransform* pr = parentRect();
    Vector2 ref;
    if (pr) {
        ref = anchorReference(pr->size(), pr->effectivePivot());
    } else {
        // Without a parent rectangle, positions count from the bottom left of an area the size of
        // the screen.
        ref = anchorReference(parentSize(), {0, 0});
    }
    Vector3 lp = gameObject().localPosition();
    lp.x = ref.x + anchoredPosition_.x;
    lp.y = ref.y + anchoredPosition_.y;
    gameObject().localPosition(lp);
    lastLocal_ = lp;
    synced_ = true;
}

// Does the work of syncPlacement() and rect() in one step from a parent size and pivot given by
// the caller, so its formulas must stay in line with theirs. The local position is written only
// when x or y differs.
Rect RectTransform::layoutIn(Vector2 ps, Vector2 parentPivot) {
    pull();
    float w = (anchorMax_.x - anchorMin_.x) * ps.x + sizeDelta_.x;
    float h = (anchorMax_.y - anchorMin_.y) * ps.y + sizeDelta_.y;
    Vector2 ref = anchorReference(ps, parentPivot);
    Vector3 lp = gameObject().localPosition();
    float x = ref.x + anchoredPosition_.x, y = ref.y + anchoredPosition_.y;
    if (lp.x != x || lp.y != y) {
        lp.x = x;
        lp.y = y;
        gameObject().localPosition(lp);
    }
    lastLocal_ = lp;
    synced_ = true;
    return {-pivot_.x * w, -pivot_.y * h, w, h};
}

void RectTransform::worldCorners(Vector3 out[4]) const {
    Rect r = rect();
    Matrix4 m = gameObject().localToWorldMatrix();
    // The order is bottom left, top left, top right, bottom right in the widget's own axes.
    out[0] = m.multiplyPoint({r.x, r.y, 0});
    out[1] = m.multiplyPoint({r.x, r.y + r.height, 0});
    out[2] = m.multiplyPoint({r.x + r.width, r.y + r.height, 0});
    out[3] = m.multiplyPoint({r.x + r.width, r.y, 0});
}

// The upright box around the four corners, so for a rotated widget it is larger than the widget
// itself.
Rect RectTransform::screenRect() const {
    Vector3 c[4];
    worldCorners(c);
    float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, c[i].x);
        maxX = std::max(maxX, c[i].x);
        minY = std::min(minY, c[i].y);
        maxY = std::max(maxY, c[i].y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

Vector2 RectTransform::screenCenter() const {
    Rect r = rect();
    // The object's own position is its pivot, so the middle is taken from the rectangle: width 100
    // with pivot 0 gives a local x of 50.
    Vector3 c = gameObject().localToWorldMatrix().multiplyPoint({r.x + r.width * 0.5f, r.y + r.height * 0.5f, 0});
    return {c.x, c.y};
}

bool RectTransform::containsScreenPoint(Vector2 p) const {
    // Testing in local space follows the widget's rotation and scale, which the box from
    // screenRect() would not.
    Vector3 local = gameObject().inverseTransformPoint({p.x, p.y, 0});
    return rect().contains({local.x, local.y});
}

} // namespace Tolvane::Platform

TOLVANE_COMPONENT(Tolvane::Platform::RectTransform, "RectTransform")
