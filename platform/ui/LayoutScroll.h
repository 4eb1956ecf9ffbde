#pragma once
// A scrolling list: a viewport that shows part of a content widget (usually a layout
// group with a content-size fitter) and clips the rest, in drawing and in touches (a
// RectMask2D on the viewport, added if missing). Dragging anywhere on the list moves
// the content on the enabled axes; the content always stays inside its bounds: its
// top left sits at the viewport's top left when it is smaller than the viewport, and
// it never shows space beyond its ends when it is larger. A press on an item that
// turns into a drag scrolls without clicking the item.

#include "platform/engine/Object.h"
#include "platform/engine/PointerEvents.h"
#include "platform/ui/Layout.h"

namespace Tolvane::Platform {

class ScrollRect final : public LayoutController, public IDragHandler {
public:
    Ref<RectTransform> content;
    // The clipping area; the list's own rectangle when empty.
    Ref<RectTransform> viewport;
    bool horizontal = false;
    bool vertical = true;

    void awake() override;
    void visitFields(FieldVisitor& v) override;
    void onDrag(const PointerEventData& e) override;

    // 0..1 on each axis: x 0 shows the left end, y 1 the top end.
    Vector2 normalizedPosition() const;
    void normalizedPosition(Vector2 p);
    // Scrolls so that the item (a widget below the content) is centred in the
    // viewport, as far as the bounds allow.
    void centerOn(const RectTransform& item);

protected:
    void settle() override { clamp(); }

private:
    RectTransform* view() const;
    // The content's rectangle in the viewport's space, and the viewport's own.
    bool bounds(Rect& contentBox, Rect& viewBox) const;
    void moveContent(Vector2 delta);
    void clamp();
};

} // namespace Tolvane::Platform
