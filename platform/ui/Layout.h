#pragma once
// Automatic layout of widgets: groups that place their children in a row, a column or
// a grid, a fitter that sizes a widget to its content, and per-widget size hints.
//
// The frame's layout pass (Layout::pass) runs when the event system starts a frame
// (before touches are hit-tested), at the end of a frame (before the screen is drawn)
// and whenever hit-testing needs the layout; it does nothing unless something changed
// since the last pass: a rect transform's setter, a widget that was created, enabled,
// disabled or destroyed, a layout setting, the screen size. Widgets moved to another
// parent by code are not noticed by themselves: call Layout::markDirty() then.
//
// A pass first computes every group's sizes from the deepest group up (so a group in
// a group knows its content), applies content-size fitters, then places the children
// of every group from the top down, and finally keeps scroll lists inside their
// bounds. A group drives the rectangles of its active children (anchors at its top
// left; the child's pivot is kept): their positions always, their sizes on the axes
// whose childControl flag is set.
//
// Sizes of a child, per axis: min, preferred and flexible. A LayoutElement gives them
// (a value of -1 leaves it unset); a child that is a group itself offers its content's
// sizes; otherwise a child whose size the group controls offers 0, and one whose size
// it does not control keeps its own size. Space beyond the preferred sizes goes to
// children by their flexible weights (with childForceExpand, every child weighs at
// least 1); when space is short, children shrink from preferred towards min.

#include <cstdint>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace Tolvane::Platform {

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
    float horizontal() const { return left + right; }
    float vertical() const { return top + bottom; }
    bool operator==(const RectOffset&) const = default;
};

// Where a block of children sits in the space left over (the text alignments).
using LayoutAlignment = Text::Alignment;

namespace Layout {
// Runs the layout pass if anything changed since the last one; true if it ran.
bool pass();
// A value that affects layout changed (a size, a position, a setting).
void markChanged();
// Widgets, canvases or layout components appeared or went, or a widget moved to
// another parent (call it then): the cached links between rect transforms are
// looked up again, and the layout is redone.
void markDirty();
bool dirty();
// What the cached links are checked against.
std::uint64_t structureGeneration();
// Sizes the layout uses for a widget on an axis (0 horizontal, 1 vertical).
struct Sizes {
    float min = 0, preferred = 0, flexible = 0;
};
} // namespace Layout

// Common base of the components the layout pass runs.
class LayoutController : public Component {
public:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override { Layout::markDirty(); }
    // The depth of the object below its root (parents lay out before children).
    int depth() const { return depth_; }
    void setDepth(int d) { depth_ = d; }

protected:
    friend bool Layout::pass();
    // The pass's steps, each called in its order for every active controller.
    virtual void computeSizes() {}
    virtual void fit() {}
    virtual void placeChildren() {}
    virtual void settle() {}

private:
    int depth_ = 0;
};

// Size hints of one widget inside a group.
class LayoutElement : public Component {
public:
    void visitFields(FieldVisitor& v) override;
    void onEnable() override { Layout::markDirty(); }
    void onDisable() override { Layout::markDirty(); }
    void onDestroy() override { Layout::markDirty(); }

    // Not placed by its group at all.
    bool ignoreLayout() const { return ignoreLayout_; }
    void ignoreLayout(bool v);
    float minWidth() const { return min_[0]; }
    void minWidth(float v) { set(min_[0], v); }
    float minHeight() const { return min_[1]; }
    void minHeight(float v) { set(min_[1], v); }
    float preferredWidth() const { return preferred_[0]; }
    void preferredWidth(float v) { set(preferred_[0], v); }
    float preferredHeight() const { return preferred_[1]; }
    void preferredHeight(float v) { set(preferred_[1], v); }
    float flexibleWidth() const { return flexible_[0]; }
    void flexibleWidth(float v) { set(flexible_[0], v); }
    float flexibleHeight() const { return flexible_[1]; }
    void flexibleHeight(float v) { set(flexible_[1], v); }

    float min(int axis) const { return min_[axis]; }
    float preferred(int axis) const { return preferred_[axis]; }
    float flexible(int axis) const { return flexible_[axis]; }

private:
    static void set(float& field, float v) {
        field = v;
        Layout::markChanged();
    }
    bool ignoreLayout_ = false;
    float min_[2] = {-1, -1};
    float preferred_[2] = {-1, -1};
    float flexible_[2] = {-1, -1};
};

// Places the active children of its object (see above).
class LayoutGroup : public LayoutController {
public:
    void visitFields(FieldVisitor& v) override;

    RectOffset padding() const { return padding_; }
    void padding(RectOffset p);
    LayoutAlignment childAlignment() const { return childAlignment_; }
    void childAlignment(LayoutAlignment a);

    // The sizes of the group's content (padding included), from the last pass.
    Layout::Sizes sizes(int axis) const { return sizes_[axis]; }

protected:
    // Children, their size hints and their own groups: looked up again only when the
    // structure changed.
    struct Child {
        RectTransform* rect;
        const LayoutElement* element;
        const LayoutGroup* group;
        Layout::Sizes sizes[2];
    };
    // The children the group places, in sibling order.
    void collectChildren();
    // The group's own size and pivot, for placing its children.
    void measureSelf();
    Ref<RectTransform> self_;
    Vector2 ownSize_, ownPivot_{0.5f, 0.5f};
    // A child's sizes on an axis, as the group sees them.
    Layout::Sizes childSizes(const Child& child, int axis, bool controlSize) const;
    // Places a child with its top left corner at (x, y) from the group's top left
    // (x to the right, y downwards), size (w, h).
    void placeChild(RectTransform& child, float x, float y, float w, float h);
    // Where a block of `content` units starts in `space` on an axis, by the alignment.
    float alignedStart(int axis, float space, float content) const;

    std::vector<Child> children_;
    std::uint64_t childrenGeneration_ = 0;
    Layout::Sizes sizes_[2];
    RectOffset padding_;
    LayoutAlignment childAlignment_ = LayoutAlignment::UpperLeft;
};

// A row (horizontal) or a column (vertical) of children with spacing between them.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    void visitFields(FieldVisitor& v) override;

    float spacing() const { return spacing_; }
    void spacing(float s);
    bool childControlWidth() const { return control_[0]; }
    void childControlWidth(bool v) { set(control_[0], v); }
    bool childControlHeight() const { return control_[1]; }
    void childControlHeight(bool v) { set(control_[1], v); }
    bool childForceExpandWidth() const { return expand_[0]; }
    void childForceExpandWidth(bool v) { set(expand_[0], v); }
    bool childForceExpandHeight() const { return expand_[1]; }
    void childForceExpandHeight(bool v) { set(expand_[1], v); }

protected:
    explicit HorizontalOrVerticalLayoutGroup(int mainAxis) : main_(mainAxis) {}
    void computeSizes() override;
    void placeChildren() override;

private:
    static void set(bool& field, bool v) {
        field = v;
        Layout::markChanged();
    }
    int main_;
    float spacing_ = 0;
    bool control_[2] = {false, false};
    bool expand_[2] = {false, false};
};

class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(0) {}
};

class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(1) {}
};

// Cells of one size, filled row by row from the top left.
class GridLayoutGroup final : public LayoutGroup {
public:
    // Flexible: as many columns as fit the width; otherwise a fixed number of
    // columns or rows (constraintCount).
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    void visitFields(FieldVisitor& v) override;

    Vector2 cellSize() const { return cellSize_; }
    void cellSize(Vector2 s);
    Vector2 spacing() const { return spacing_; }
    void spacing(Vector2 s);
    Constraint constraint() const { return constraint_; }
    void constraint(Constraint c);
    int constraintCount() const { return constraintCount_; }
    void constraintCount(int n);
    // Columns and rows of the last pass.
    int columns() const { return columns_; }
    int rows() const { return rows_; }

protected:
    void computeSizes() override;
    void placeChildren() override;

private:
    int columnsFor(float width, std::size_t count) const;
    Vector2 cellSize_{100, 100};
    Vector2 spacing_{0, 0};
    Constraint constraint_ = Constraint::Flexible;
    int constraintCount_ = 2;
    int columns_ = 0, rows_ = 0;
};
std::string_view enumName(GridLayoutGroup::Constraint c);

// Sizes its widget to the widget's content: the layout group on the same object.
class ContentSizeFitter final : public LayoutController {
public:
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

    void visitFields(FieldVisitor& v) override;

    FitMode horizontalFit() const { return fit_[0]; }
    void horizontalFit(FitMode m);
    FitMode verticalFit() const { return fit_[1]; }
    void verticalFit(FitMode m);

protected:
    void fit() override;

private:
    FitMode fit_[2] = {FitMode::Unconstrained, FitMode::Unconstrained};
};
std::string_view enumName(ContentSizeFitter::FitMode m);

} // namespace Tolvane::Platform
