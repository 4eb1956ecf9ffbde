#pragma once
// Rectangle placement of UI widgets on a canvas.
//
// A widget's rectangle is given, as on every screen of the game, by anchors (a box
// in fractions of the parent's rectangle), a pivot (the point of the rectangle that
// sits at the anchored position, in fractions of its own size), the anchored
// position (the pivot's offset from the anchor reference point) and the size delta
// (the size beyond the anchor box). Units are canvas units; the canvas maps them to
// screen pixels (see Canvas).
//
// The object's local position follows the rectangle: it is the pivot's position in
// the parent's rectangle, relative to the parent's pivot. Code that moves the object
// itself (localPosition, a move tween) moves the anchored position by as much.

#include <cstdint>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace Tolvane::Platform {

class Canvas;

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vector2 size() const { return {width, height}; }
    bool contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

class RectTransform : public Component {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void visitFields(FieldVisitor& v) override;

    Vector2 anchorMin() const { return anchorMin_; }
    void anchorMin(Vector2 v);
    Vector2 anchorMax() const { return anchorMax_; }
    void anchorMax(Vector2 v);
    Vector2 pivot() const { return pivot_; }
    void pivot(Vector2 v);
    Vector2 anchoredPosition() const;
    void anchoredPosition(Vector2 v);
    Vector2 sizeDelta() const { return sizeDelta_; }
    void sizeDelta(Vector2 v);

    // The rectangle in the object's own space (origin at the pivot), in canvas units.
    Rect rect() const;
    Vector2 size() const { return rect().size(); }
    // Sets the size on both axes keeping the anchors (sizeDelta absorbs the difference).
    void size(Vector2 s);
    void setSizeWithCurrentAnchors(Axis axis, float size);
    // The parent's rectangle size (the canvas for a top-level widget; the screen
    // outside any canvas).
    Vector2 parentSize() const;

    // Corners in world space (screen pixels under a canvas): bottom left, top left,
    // top right, bottom right.
    void worldCorners(Vector3 out[4]) const;
    // The screen rectangle that holds the four corners.
    Rect screenRect() const;
    Vector2 screenCenter() const;
    bool containsScreenPoint(Vector2 p) const;

    // Writes the object's local position from the rectangle (after anchors, the
    // parent's size or the screen changed); done by the canvas once per frame when needed.
    void syncPlacement();
    // The same for a known parent size and pivot, returning the rectangle in the
    // object's own space (used when a whole canvas is laid out top-down).
    Rect layoutIn(Vector2 parentSize, Vector2 parentPivot);
    // Set by a layout group or fitter (platform/ui/Layout.h) during the layout pass:
    // anchors at one point, the anchored position and the size; the object and its
    // descendants are placed again when the size changed.
    // The parent's size and pivot are the caller's (the group's own).
    void drive(Vector2 anchor, Vector2 anchoredPosition, Vector2 size, Vector2 parentSize, Vector2 parentPivot);
    // The size on one axis, keeping the anchors.
    void driveSize(int axis, float size);
    // Places every widget below this one again (after its size changed).
    void syncDescendants();
    // The size this widget has in a parent of that size.
    Vector2 sizeIn(Vector2 parentSize) const {
        return {(anchorMax_.x - anchorMin_.x) * parentSize.x + sizeDelta_.x, (anchorMax_.y - anchorMin_.y) * parentSize.y + sizeDelta_.y};
    }
    // The root canvas this widget is drawn on, if any.
    Canvas* canvas() const;

    // The anchor reference point for a parent of the given size, relative to the
    // parent's pivot.
    Vector2 anchorReference(Vector2 parentSize, Vector2 parentPivot) const;
    // The pivot (a root canvas is centred on the screen).
    Vector2 effectivePivot() const;

private:
    // The canvas on this object and the parent's rect transform, looked up again
    // when the layout's structure changed (lookups by type are the costly part of
    // placing widgets).
    struct Links {
        std::uint64_t generation = 0;
        const GameObject* parentObject = nullptr;
        Ref<Canvas> canvas;
        Ref<RectTransform> parent;
        bool hadCanvas = false, hadParent = false;
    };
    const Links& links() const;
    Canvas* ownCanvas() const { return links().canvas.get(); }
    RectTransform* parentRect() const { return links().parent.get(); }
    void pull() const;
    void syncDescendantsIn(Vector2 size, Vector2 pivot);

    mutable Links links_;
    mutable std::vector<Ref<RectTransform>> childRects_;
    mutable std::uint64_t childGeneration_ = 0;

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    mutable Vector2 anchoredPosition_{0, 0};
    Vector2 sizeDelta_{100, 100};
    mutable Vector3 lastLocal_;
    mutable bool synced_ = false;
};

} // namespace Tolvane::Platform
