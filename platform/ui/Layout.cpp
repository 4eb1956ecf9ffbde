/*
 * Sizes and places widgets in rows, columns and grids, and fits rectangles to their content.
 * Enabled controllers register in one shared state, and changes only mark it dirty; Layout::pass
 * then does the work in one go. Sizes are worked out from the deepest objects upwards, because a
 * parent sums up its children, and positions from the top downwards, because a child needs its own
 * final size before it places others. Groups keep their child list between passes and rebuild it
 * when the structure counter has moved.
 */
#include "platform/ui/Layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"

namespace Tolvane::Platform {

namespace {

// The state shared by the whole layout system. dirty starts true so that the first pass runs;
// structure is the number groups compare with to learn that their cached children are stale.
struct LayoutState {
    std::vector<LayoutController*> controllers; // enabled ones
    bool dirty = true;
    bool running = false;
    std::uint64_t structure = 1;
};

LayoutState& state() {
    // Built on the first call, so controllers do not depend on the initialisation order of source
    // files.
    static LayoutState s;
    return s;
}

std::string number(float v) {
    char buf[32];
    // "%g" drops trailing zeros, so a message says -0.5 and not -0.500000.
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

int depthOf(const GameObject& o) {
    int d = 0;
    for (const GameObject* p = o.parent(); p; p = p->parent()) ++d;
    return d;
}

// A size setting read from a file must not be negative.
void checkNotNegative(FieldVisitor& v, const char* name, float& value) {
    if (value < 0) {
        // Reports the bad value and then repairs it, so layout can go on with a usable number.
        v.reject(name, "must not be negative, is " + number(value));
        value = 0;
    }
}

void checkNotNegative(FieldVisitor& v, const char* name, Vector2& value) {
    if (value.x < 0 || value.y < 0) {
        v.reject(name, "must not be negative");
        value = {std::max(0.0f, value.x), std::max(0.0f, value.y)};
    }
}

// A size hint: -1 (or nothing) leaves it unset; another negative value is an error.
void checkHint(FieldVisitor& v, const char* name, float& value) {
    // Comparing exactly is sound here, as -1 has an exact float form. -0.5 is rejected and becomes
    // unset.
    if (value < 0 && value != -1) {
        v.reject(name, "must be -1 (unset) or not negative, is " + number(value));
        value = -1;
    }
}

// The hint if it is set, else the fallback.
float hint(float value, float fallback) { return value >= 0 ? value : fallback; }

} // namespace

// ---------------------------------------------------------------- the pass

namespace Layout {

void markChanged() {
    // For changes of size or settings. Ignored while a pass runs, otherwise the changes a pass
    // makes itself would ask for another one.
    if (!state().running) state().dirty = true;
}

void markDirty() {
    // For changes in which objects take part. Unlike markChanged it also counts during a pass, and
    // the new number makes groups collect their children again.
    ++state().structure;
    state().dirty = true;
}

bool dirty() { return state().dirty; }

std::uint64_t structureGeneration() { return state().structure; }

bool pass() {
    LayoutState& s = state();
    if (!s.dirty) return false;
    // Cleared before the work starts, so a markDirty made during the pass survives and leads to
    // another pass.
    s.dirty = false;
    s.running = true;
    // Works on a separate list, since enabling or disabling a controller changes the registered
    // one.
    std::vector<LayoutController*> list;
    list.reserve(s.controllers.size());
    for (LayoutController* c : s.controllers) {
        if (!c->alive() || !c->isActiveAndEnabled()) continue;
        // Stored once per pass, so the sort need not climb the parents at each comparison.
        c->setDepth(depthOf(c->gameObject()));
        list.push_back(c);
    }
    // Deepest first for sizes; at one depth, the groups' sizes before the fitters use them.
    std::stable_sort(list.begin(), list.end(), [](const LayoutController* a, const LayoutController* b) { return a->depth() > b->depth(); });
    // Handles one depth at a time. With depths 3, 3, 2 both controllers at 3 compute and then fit
    // before the one at 2 starts, so it reads finished sizes from its children.
    for (std::size_t i = 0; i < list.size();) {
        std::size_t end = i;
        while (end < list.size() && list[end]->depth() == list[i]->depth()) ++end;
        for (std::size_t k = i; k < end; ++k) list[k]->computeSizes();
        for (std::size_t k = i; k < end; ++k) list[k]->fit();
        i = end;
    }
    // Parents place their children before the children place theirs.
    for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)->placeChildren();
    // Runs after the last placement and while running is still set, so a markChanged made from
    // here is ignored too.
    for (LayoutController* c : list) c->settle();
    s.running = false;
    return true;
}

} // namespace Layout

void LayoutController::awake() { Layout::markDirty(); }

void LayoutController::onEnable() {
    // Registration follows the enabled state; pass still checks each controller, as the list may
    // hold one that is not active at that moment.
    state().controllers.push_back(this);
    Layout::markDirty();
}

void LayoutController::onDisable() {
    std::erase(state().controllers, this);
    Layout::markDirty();
}

// ---------------------------------------------------------------- LayoutElement

void LayoutElement::visitFields(FieldVisitor& v) {
    v.field("ignoreLayout", ignoreLayout_);
    v.field("minWidth", min_[0]);
    v.field("minHeight", min_[1]);
    v.field("preferredWidth", preferred_[0]);
    v.field("preferredHeight", preferred_[1]);
    v.field("flexibleWidth", flexible_[0]);
    v.field("flexibleHeight", flexible_[1]);
    checkHint(v, "minWidth", min_[0]);
    checkHint(v, "minHeight", min_[1]);
    checkHint(v, "preferredWidth", preferred_[0]);
    checkHint(v, "preferredHeight", preferred_[1]);
    checkHint(v, "flexibleWidth", flexible_[0]);
    checkHint(v, "flexibleHeight", flexible_[1]);
}

void LayoutElement::ignoreLayout(bool v) {
    ignoreLayout_ = v;
    // Marks the structure, not just a change: this flag decides whether a group lists the child at
    // all, and the cached lists would otherwise stay as they are.
    Layout::markDirty();
}

// ---------------------------------------------------------------- LayoutGroup

void LayoutGroup::visitFields(FieldVisitor& v) {
    if (v.beginStruct("padding")) {
        v.field("left", padding_.left);
        v.field("right", padding_.right);
        v.field("top", padding_.top);
        v.field("bottom", padding_.bottom);
        checkNotNegative(v, "left", padding_.left);
        checkNotNegative(v, "right", padding_.right);
        checkNotNegative(v, "top", padding_.top);
        checkNotNegative(v, "bottom", padding_.bottom);
        v.endStruct();
    }
    v.field("childAlignment", childAlignment_);
}

void LayoutGroup::padding(RectOffset p) {
    // The setter raises negative values to 0 silently, whereas a value read from a file is also
    // reported.
    padding_ = {std::max(0.0f, p.left), std::max(0.0f, p.right), std::max(0.0f, p.top), std::max(0.0f, p.bottom)};
    Layout::markChanged();
}

void LayoutGroup::childAlignment(LayoutAlignment a) {
    childAlignment_ = a;
    Layout::markChanged();
}

// Caches the group's own size and pivot for childSizes and placeChild. It must run again whenever
// the rectangle may have been resized, so both the size and the placing steps call it.
void LayoutGroup::measureSelf() {
    if (!self_) self_ = gameObject().getComponent<RectTransform>();
    if (RectTransform* r = self_.get()) {
        ownSize_ = r->size();
        ownPivot_ = r->effectivePivot();
    }
}

void LayoutGroup::collectChildren() {
    // The list is still valid while no structural change was marked, which spares most passes the
    // component lookups.
    if (childrenGeneration_ == Layout::structureGeneration()) return;
    childrenGeneration_ = Layout::structureGeneration();
    children_.clear();
    for (GameObject* ch : gameObject().children()) {
        if (!ch->alive() || !ch->activeSelf()) continue;
        RectTransform* r = ch->getComponent<RectTransform>();
        if (!r) continue;
        const LayoutElement* le = ch->getComponent<LayoutElement>();
        // Only an enabled LayoutElement can take its object out. A disabled one is still stored
        // with the child, and childSizes checks it again before using its hints.
        if (le && le->enabled() && le->ignoreLayout()) continue;
        children_.push_back(Child{r, le, ch->getComponent<LayoutGroup>(), {}});
    }
}

Layout::Sizes LayoutGroup::childSizes(const Child& child, int axis, bool controlSize) const {
    Layout::Sizes s;
    if (!controlSize) {
        // The child keeps its size: that is all the group can count on.
        Vector2 own = child.rect->sizeIn(ownSize_);
        float size = axis == 0 ? own.x : own.y;
        s = {size, size, 0};
    } else if (const LayoutGroup* g = child.group; g && g->isActiveAndEnabled()) {
        // These sizes are fresh, because the child group lies deeper and has been computed earlier
        // in the pass.
        s = g->sizes(axis);
    }
    if (const LayoutElement* le = child.element; le && le->enabled()) {
        // A hint of 0 counts as set and replaces the measured value; only a negative one falls
        // back.
        s.min = hint(le->min(axis), s.min);
        s.preferred = hint(le->preferred(axis), s.preferred);
        s.flexible = hint(le->flexible(axis), s.flexible);
    }
    // Keeps preferred at or above min, which the shrinking in placeChildren relies on. A min hint
    // of 80 over a preferred size of 50 gives 80 for both.
    s.preferred = std::max(s.preferred, s.min);
    return s;
}

float LayoutGroup::alignedStart(int axis, float space, float content) const {
    int a = static_cast<int>(childAlignment_);
    // Horizontal: left, centre, right by the column; vertical: upper, middle, lower by the row.
    float f = axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
    return (space - content) * f;
}

void LayoutGroup::placeChild(RectTransform& child, float x, float y, float w, float h) {
    Vector2 pivot = child.pivot();
    // x and y run right and down from the group's top left corner, while positions grow upwards,
    // hence the minus sign. A 100 by 40 child with a centred pivot at (10, 20) goes to (60, -40).
    child.drive({0, 1}, {x + pivot.x * w, -(y + (1 - pivot.y) * h)}, {w, h}, ownSize_, ownPivot_);
}

// ---------------------------------------------------------------- rows and columns

void HorizontalOrVerticalLayoutGroup::visitFields(FieldVisitor& v) {
    LayoutGroup::visitFields(v);
    v.field("spacing", spacing_);
    checkNotNegative(v, "spacing", spacing_);
    v.field("childControlWidth", control_[0]);
    v.field("childControlHeight", control_[1]);
    v.field("childForceExpandWidth", expand_[0]);
    v.field("childForceExpandHeight", expand_[1]);
}

void HorizontalOrVerticalLayoutGroup::spacing(float s) {
    spacing_ = std::max(0.0f, s);
    Layout::markChanged();
}

// Builds the group's sizes from its children: along the main axis they add up, across it the
// largest counts. Widths 50 and 70 with spacing 10 and padding 5 on both sides make a row 140
// wide. The sizes per child are kept for placeChildren.
void HorizontalOrVerticalLayoutGroup::computeSizes() {
    collectChildren();
    measureSelf();
    const float pad[2] = {padding_.horizontal(), padding_.vertical()};
    for (int axis = 0; axis < 2; ++axis) {
        Layout::Sizes total;
        for (Child& c : children_) {
            Layout::Sizes s = childSizes(c, axis, control_[axis]);
            // Forced expansion gives a weight of at least 1; a larger weight set by the child
            // stays.
            if (expand_[axis]) s.flexible = std::max(s.flexible, 1.0f);
            c.sizes[axis] = s;
            if (axis == main_) {
                total.min += s.min;
                total.preferred += s.preferred;
                total.flexible += s.flexible;
            } else {
                total.min = std::max(total.min, s.min);
                total.preferred = std::max(total.preferred, s.preferred);
                total.flexible = std::max(total.flexible, s.flexible);
            }
        }
        // The count is unsigned, so with no children the subtraction would wrap to a huge number.
        if (axis == main_ && children_.size() > 1) {
            float gaps = spacing_ * static_cast<float>(children_.size() - 1);
            total.min += gaps;
            total.preferred += gaps;
        }
        total.min += pad[axis];
        total.preferred += pad[axis];
        sizes_[axis] = total;
    }
}

void HorizontalOrVerticalLayoutGroup::placeChildren() {
    // Also guards the unsigned size() - 1 below.
    if (children_.empty()) return;
    // Measured again because a fitter or the parent's placement may have resized the group since
    // computeSizes.
    measureSelf();
    const Vector2 size = ownSize_;
    const float inner[2] = {std::max(0.0f, size.x - padding_.horizontal()), std::max(0.0f, size.y - padding_.vertical())};
    const float start[2] = {padding_.left, padding_.top};
    const int cross = 1 - main_;

    // Main axis: preferred sizes, grown by flexible weights or shrunk towards min.
    std::vector<float> lengths(children_.size());
    float sumMin = 0, sumPreferred = 0, sumFlexible = 0;
    for (const Child& c : children_) {
        sumMin += c.sizes[main_].min;
        sumPreferred += c.sizes[main_].preferred;
        sumFlexible += c.sizes[main_].flexible;
    }
    const float gaps = spacing_ * static_cast<float>(children_.size() - 1);
    const float space = inner[main_] - gaps;
    for (std::size_t i = 0; i < children_.size(); ++i) {
        const Layout::Sizes& s = children_[i].sizes[main_];
        float l = s.preferred;
        if (control_[main_]) {
            // Room to spare is shared by weight. With space 200, preferred 50 and 70 and weights 1
            // and 3, the spare 80 splits into 20 and 60, giving 70 and 130.
            if (space >= sumPreferred) {
                if (sumFlexible > 0) l += (space - sumPreferred) * s.flexible / sumFlexible;
            } else if (sumPreferred > sumMin) {
                // Too little room shrinks each child by the same share of its range. Mins 20 and
                // 40, preferred 50 and 70 and space 90 give t = 0.5, so 35 and 55. Below the sum
                // of the mins t stops at 0 and the children overflow.
                float t = std::max(0.0f, (space - sumMin) / (sumPreferred - sumMin));
                l = s.min + (s.preferred - s.min) * t;
            } else {
                // Preferred and min sums are equal here, so there is no range to shrink and the
                // division above would be by zero.
                l = s.min;
            }
        }
        lengths[i] = l;
    }
    float content = gaps;
    for (float l : lengths) content += l;
    // The start is held at the padding, so content that is too long runs out at the far end only.
    float pos = start[main_] + std::max(0.0f, alignedStart(main_, inner[main_], content));

    for (std::size_t i = 0; i < children_.size(); ++i) {
        const Child& c = children_[i];
        const Layout::Sizes& s = c.sizes[cross];
        float across = s.preferred;
        // A flexible child fills the group's inner size, another keeps its preferred size within
        // it. The upper bound is raised to min because std::clamp needs its bounds in order.
        if (control_[cross]) across = s.flexible > 0 ? std::max(inner[cross], s.min) : std::clamp(s.preferred, s.min, std::max(s.min, inner[cross]));
        float at = start[cross] + alignedStart(cross, inner[cross], across);
        if (main_ == 0)
            placeChild(*c.rect, pos, at, lengths[i], across);
        else
            placeChild(*c.rect, at, pos, across, lengths[i]);
        pos += lengths[i] + spacing_;
    }
}

// ---------------------------------------------------------------- grids

std::string_view enumName(GridLayoutGroup::Constraint c) {
    switch (c) {
    case GridLayoutGroup::Constraint::Flexible: return "Flexible";
    case GridLayoutGroup::Constraint::FixedColumnCount: return "FixedColumnCount";
    case GridLayoutGroup::Constraint::FixedRowCount: return "FixedRowCount";
    }
    return {};
}

void GridLayoutGroup::visitFields(FieldVisitor& v) {
    LayoutGroup::visitFields(v);
    v.field("cellSize", cellSize_);
    checkNotNegative(v, "cellSize", cellSize_);
    v.field("spacing", spacing_);
    checkNotNegative(v, "spacing", spacing_);
    v.field("constraint", constraint_);
    v.field("constraintCount", constraintCount_);
    // columnsFor divides by the count, so it must not be 0; the setter keeps the same limit.
    if (constraintCount_ < 1) {
        v.reject("constraintCount", "must be at least 1");
        constraintCount_ = 1;
    }
}

void GridLayoutGroup::cellSize(Vector2 s) {
    cellSize_ = {std::max(0.0f, s.x), std::max(0.0f, s.y)};
    Layout::markChanged();
}

void GridLayoutGroup::spacing(Vector2 s) {
    spacing_ = {std::max(0.0f, s.x), std::max(0.0f, s.y)};
    Layout::markChanged();
}

void GridLayoutGroup::constraint(Constraint c) {
    constraint_ = c;
    Layout::markChanged();
}

void GridLayoutGroup::constraintCount(int n) {
    constraintCount_ = std::max(1, n);
    Layout::markChanged();
}

int GridLayoutGroup::columnsFor(float width, std::size_t count) const {
    const int n = static_cast<int>(count);
    switch (constraint_) {
    case Constraint::FixedColumnCount: return constraintCount_;
    // Division rounded up: 7 children in 3 rows need (7 + 2) / 3 = 3 columns.
    case Constraint::FixedRowCount: return std::max(1, (n + constraintCount_ - 1) / constraintCount_);
    case Constraint::Flexible: break;
    }
    float inner = width - padding_.horizontal();
    // One spacing is added because the last cell has no gap after it: inner 320, cell 100 and
    // spacing 10 give 330 / 110 = 3. The small extra keeps rounding errors from losing a column
    // that just fits. Cells and gaps of zero width would divide by zero, so they count as one row.
    int fit = cellSize_.x + spacing_.x > 0 ? static_cast<int>(std::floor((inner + spacing_.x + 1e-3f) / (cellSize_.x + spacing_.x))) : n;
    // At least one column, as callers divide by the result, and no more than there are children.
    return std::max(1, std::min(fit, std::max(n, 1)));
}

void GridLayoutGroup::computeSizes() {
    collectChildren();
    measureSelf();
    const std::size_t n = children_.size();
    // Width 0 can be passed since the fixed constraints do not look at it.
    int cols = constraint_ == Constraint::Flexible ? std::max<int>(1, static_cast<int>(n)) : columnsFor(0, n);
    if (constraint_ == Constraint::Flexible) {
        // Preferred: roughly square; at least one column.
        cols = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n)))));
    }
    int rows = n ? static_cast<int>((n + static_cast<std::size_t>(cols) - 1) / static_cast<std::size_t>(cols)) : 0;
    auto extent = [](int cells, float cell, float gap) { return cells > 0 ? cells * cell + (cells - 1) * gap : 0.0f; };
    float w = padding_.horizontal() + extent(cols, cellSize_.x, spacing_.x);
    float h = padding_.vertical() + extent(rows, cellSize_.y, spacing_.y);
    // A flexible grid can shrink to a single column; a fixed column or row count needs its full
    // width as the minimum.
    float minW = padding_.horizontal() + (constraint_ == Constraint::Flexible ? extent(n ? 1 : 0, cellSize_.x, spacing_.x) : w - padding_.horizontal());
    sizes_[0] = {minW, w, 0};
    sizes_[1] = {h, h, 0};
}

void GridLayoutGroup::placeChildren() {
    const std::size_t n = children_.size();
    measureSelf();
    const Vector2 size = ownSize_;
    // Counted from the real width now, which can differ from the guess in computeSizes. Both
    // counts are stored before the return, so an empty grid reports 0 rows.
    columns_ = columnsFor(size.x, n);
    rows_ = n ? static_cast<int>((n + static_cast<std::size_t>(columns_) - 1) / static_cast<std::size_t>(columns_)) : 0;
    if (!n) return;
    // Alignment uses the columns really filled: 3 children in a grid of 5 fixed columns are
    // centred as a block of 3.
    const int usedColumns = std::min<int>(columns_, static_cast<int>(n));
    const float blockW = usedColumns * cellSize_.x + (usedColumns - 1) * spacing_.x;
    const float blockH = rows_ * cellSize_.y + (rows_ - 1) * spacing_.y;
    const float x0 = padding_.left + alignedStart(0, size.x - padding_.horizontal(), blockW);
    const float y0 = padding_.top + alignedStart(1, size.y - padding_.vertical(), blockH);
    for (std::size_t i = 0; i < n; ++i) {
        // Fills row by row: with 3 columns, child 7 lands in column 1 of row 2, both counted from
        // 0.
        int col = static_cast<int>(i) % columns_, row = static_cast<int>(i) / columns_;
        placeChild(*children_[i].rect, x0 + col * (cellSize_.x + spacing_.x), y0 + row * (cellSize_.y + spacing_.y), cellSize_.x, cellSize_.y);
    }
}

// ---------------------------------------------------------------- fitting

std::string_view enumName(ContentSizeFitter::FitMode m) {
    switch (m) {
    case ContentSizeFitter::FitMode::Unconstrained: return "Unconstrained";
    case ContentSizeFitter::FitMode::MinSize: return "MinSize";
    case ContentSizeFitter::FitMode::PreferredSize: return "PreferredSize";
    }
    return {};
}

void ContentSizeFitter::visitFields(FieldVisitor& v) {
    v.field("horizontalFit", fit_[0]);
    v.field("verticalFit", fit_[1]);
}

void ContentSizeFitter::horizontalFit(FitMode m) {
    fit_[0] = m;
    Layout::markChanged();
}

void ContentSizeFitter::verticalFit(FitMode m) {
    fit_[1] = m;
    Layout::markChanged();
}

// Resizes the object to its own content. pass calls this after computeSizes of the same depth, so
// the group on this object has its new sizes, and before the parent's depth, which may measure the
// result.
void ContentSizeFitter::fit() {
    RectTransform* r = gameObject().getComponent<RectTransform>();
    if (!r) return;
    const LayoutGroup* g = gameObject().getComponent<LayoutGroup>();
    const LayoutElement* le = gameObject().getComponent<LayoutElement>();
    // A group that is switched off has no current sizes to offer, so it is treated as absent.
    if (g && !g->isActiveAndEnabled()) g = nullptr;
    if (le && !le->enabled()) le = nullptr;
    for (int axis = 0; axis < 2; ++axis) {
        if (fit_[axis] == FitMode::Unconstrained) continue;
        Layout::Sizes s = g ? g->sizes(axis) : Layout::Sizes{};
        if (le) {
            // The element's hints win over the group's sizes, as they do in childSizes.
            s.min = hint(le->min(axis), s.min);
            s.preferred = hint(le->preferred(axis), s.preferred);
        }
        // PreferredSize does not go below the minimum: min 80 and preferred 50 give 80.
        float want = fit_[axis] == FitMode::MinSize ? s.min : std::max(s.min, s.preferred);
        r->driveSize(axis, want);
    }
}

} // namespace Tolvane::Platform

TOLVANE_COMPONENT(Tolvane::Platform::LayoutElement, "LayoutElement")
TOLVANE_COMPONENT(Tolvane::Platform::HorizontalLayoutGroup, "HorizontalLayoutGroup")
TOLVANE_COMPONENT(Tolvane::Platform::VerticalLayoutGroup, "VerticalLayoutGroup")
TOLVANE_COMPONENT(Tolvane::Platform::GridLayoutGroup, "GridLayoutGroup")
TOLVANE_COMPONENT(Tolvane::Platform::ContentSizeFitter, "ContentSizeFitter")
