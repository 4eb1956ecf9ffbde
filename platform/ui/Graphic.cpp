/*
 * Holds the data and small rules of the visible widgets: colour, image, texture and text settings,
 * and how they are read through a field visitor. Each kind visits the shared Graphic fields first
 * and then its own. Waking a graphic makes sure its object has a RectTransform, which later calls
 * rely on.
 */
#include "platform/ui/Graphic.h"

#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"

namespace Tolvane::Platform {

void Graphic::visitFields(FieldVisitor& v) {
    v.field("color", color_);
    v.field("raycastTarget", raycastTarget);
}

// Called for its side effect: it adds the RectTransform if the object has none.
void Graphic::awake() { rectTransform(); }

RectTransform* Graphic::rectTransform() {
    RectTransform* r = gameObject().getComponent<RectTransform>();
    if (!r) r = gameObject().addComponent<RectTransform>();
    return r;
}

Color Graphic::effectiveColor() const {
    Color c = color_;
    // The walk starts at the graphic's own object. Groups with alpha 0.5 and 0.8 scale the alpha
    // by 0.4; a group that ignores its parents still applies its own alpha before the walk stops.
    for (const GameObject* o = &gameObject(); o; o = o->parent()) {
        if (const CanvasGroup* g = o->getComponent<CanvasGroup>()) {
            c.a *= g->alpha;
            if (g->ignoreParentGroups) break;
        }
    }
    return c;
}

std::string_view enumName(Image::Type t) {
    switch (t) {
    case Image::Type::Simple: return "Simple";
    case Image::Type::Sliced: return "Sliced";
    case Image::Type::Tiled: return "Tiled";
    case Image::Type::Filled: return "Filled";
    }
    return {};
}

void Image::visitFields(FieldVisitor& v) {
    Graphic::visitFields(v);
    v.field("sprite", sprite);
    v.field("imageType", type); // "type" names the component in files
    v.field("fillAmount", fillAmount_);
    v.field("preserveAspect", preserveAspect);
    // The visitor writes the member directly, past the setter, so the range is restored here: 1.5
    // becomes 1.
    fillAmount_ = Mathf::clamp01(fillAmount_);
}

void Image::fillAmount(float v) { fillAmount_ = Mathf::clamp01(v); }

void Image::setNativeSize() {
    if (!sprite) return;
    rectTransform()->size({static_cast<float>(sprite->width()), static_cast<float>(sprite->height())});
}

void RawImage::visitFields(FieldVisitor& v) {
    Graphic::visitFields(v);
    v.field("texture", texture);
}

std::string_view enumName(Text::Alignment a) {
    // Indexed by the enumerator's value, so the order must match the declaration of Alignment. A
    // value outside 0 to 8 gives an empty name.
    static constexpr std::string_view names[] = {"UpperLeft",  "UpperCenter",  "UpperRight", "MiddleLeft", "MiddleCenter",
                                                 "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
    auto i = static_cast<int>(a);
    return i >= 0 && i < 9 ? names[i] : std::string_view{};
}

void Text::visitFields(FieldVisitor& v) {
    Graphic::visitFields(v);
    v.field("text", text_);
    v.field("fontSize", fontSize);
    v.field("alignment", alignment);
}

} // namespace Tolvane::Platform

TOLVANE_COMPONENT(Tolvane::Platform::Image, "Image")
TOLVANE_COMPONENT(Tolvane::Platform::RawImage, "RawImage")
TOLVANE_COMPONENT(Tolvane::Platform::Text, "Text")
