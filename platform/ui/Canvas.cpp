/*
 * Keeps a process-wide list of enabled canvases and fits the root ones to the screen. Enabling a
 * canvas enters it in the list and lays out its subtree; after that a root compares screen size
 * and scale in update() and lays out again only on a difference. These changes raise a shared
 * generation count, which tells the event system that its stored hit targets are stale. The scale
 * comes from a CanvasScaler on the same object, or is 1 without one.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/input/Input.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectTransform.h"

namespace Tolvane::Platform {

namespace {

struct CanvasList {
    std::vector<Canvas*> live; // enabled canvases (root or not)
    std::uint64_t nextOrder = 1;
    std::uint64_t generation = 1;
};

CanvasList& canvases() {
    static CanvasList l;
    return l;
}

} // namespace

std::string_view enumName(CanvasScaler::ScaleMode m) {
    switch (m) {
    case CanvasScaler::ScaleMode::ConstantPixelSize: return "ConstantPixelSize";
    case CanvasScaler::ScaleMode::ScaleWithScreenSize: return "ScaleWithScreenSize";
    }
    return {};
}

void Canvas::visitFields(FieldVisitor& v) { v.field("sortingOrder", sortingOrder); }

void Canvas::awake() {
    if (!gameObject().getComponent<RectTransform>()) gameObject().addComponent<RectTransform>();
    Layout::markDirty(); // rect transforms look up their canvas again
}

void Canvas::onDestroy() { Layout::markDirty(); }

void Canvas::onEnable() {
    auto& l = canvases();
    // 0 stands for never enabled, so numbering starts at 1. A canvas keeps its number when it is
    // disabled and enabled again, and with it its place among canvases of equal sortingOrder.
    if (order_ == 0) order_ = l.nextOrder++;
    l.live.push_back(this);
    ++l.generation;
    EventSystem::install();
    layoutSubtree();
}

void Canvas::onDisable() {
    auto& l = canvases();
    std::erase(l.live, this);
    ++l.generation;
}

void Canvas::update() {
    // A nested canvas is skipped here: the walk of the root's layoutSubtree passes through it.
    if (!isRootCanvas()) return;
    int w = Input::screenWidth(), h = Input::screenHeight();
    float s = scaleFactor();
    if (w != lastWidth_ || h != lastHeight_ || s != lastScale_) layoutSubtree();
}

bool Canvas::isRootCanvas() const {
    for (GameObject* o = gameObject().parent(); o; o = o->parent())
        if (o->getComponent<Canvas>()) return false;
    return true;
}

float Canvas::scaleFactor() const {
    const CanvasScaler* s = gameObject().getComponent<CanvasScaler>();
    float f = s ? s->factorFor(Input::screenWidth(), Input::screenHeight()) : 1.0f;
    // The floor keeps the divisions in size() finite for a zero or negative factor; a NaN fails
    // the comparison and ends up at the floor too.
    return f > 1e-4f ? f : 1e-4f;
}

Vector2 Canvas::size() const {
    float f = scaleFactor();
    return {static_cast<float>(Input::screenWidth()) / f, static_cast<float>(Input::screenHeight()) / f};
}

void Canvas::placeOnScreen() {
    if (!isRootCanvas()) return;
    float f = scaleFactor();
    GameObject& o = gameObject();
    o.position({static_cast<float>(Input::screenWidth()) * 0.5f, static_cast<float>(Input::screenHeight()) * 0.5f, 0});
    o.rotation(Quaternion::identity());
    // The world scale is to equal the factor, so the parent's scale is divided out: factor 2 under
    // a parent scaled by 4 gives a local scale of 0.5. A parent scale near zero would blow up the
    // quotient, so the factor is then used as it is.
    Vector3 parentScale = o.parent() ? o.parent()->lossyScale() : Vector3::one();
    auto div = [](float a, float b) { return std::abs(b) > 1e-6f ? a / b : a; };
    o.localScale({div(f, parentScale.x), div(f, parentScale.y), div(f, parentScale.z)});
}

void Canvas::layoutSubtree() {
    lastWidth_ = Input::screenWidth();
    lastHeight_ = Input::screenHeight();
    lastScale_ = scaleFactor();
    // Parents first: a child's placement depends on its parent's size.
    std::vector<GameObject*> stack{&gameObject()};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (RectTransform* r = o->getComponent<RectTransform>()) r->syncPlacement();
        const auto& ch = o->children();
        // Pushed in reverse, so that siblings are popped and placed first to last.
        for (auto it = ch.rbegin(); it != ch.rend(); ++it)
            if ((*it)->alive()) stack.push_back(*it);
    }
    ++canvases().generation;
    Layout::markChanged();
}

std::vector<Canvas*> Canvas::activeCanvases() {
    std::vector<Canvas*> out;
    for (Canvas* c : canvases().live)
        if (c->alive() && c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
    // Canvases with (sortingOrder, order) of (0, 3), (1, 1) and (0, 2) come out as (0, 2), (0, 3),
    // (1, 1).
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->order() < b->order();
    });
    return out;
}

std::uint64_t Canvas::generation() { return canvases().generation; }

void CanvasScaler::visitFields(FieldVisitor& v) {
    v.field("uiScaleMode", uiScaleMode);
    v.field("scaleFactor", scaleFactor);
    v.field("referenceResolution", referenceResolution);
    v.field("matchWidthOrHeight", matchWidthOrHeight);
}

float CanvasScaler::factorFor(int w, int h) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || w <= 0 || h <= 0) return 1.0f;
    // Blend the width and height ratios in log space, so that doubling one and
    // halving the other at a match of 0.5 keeps the scale.
    float logW = std::log2(static_cast<float>(w) / referenceResolution.x);
    float logH = std::log2(static_cast<float>(h) / referenceResolution.y);
    float m = Mathf::clamp01(matchWidthOrHeight);
    // A 1600x600 screen against a reference of 800x600 gives logs 1 and 0: match 0 yields 2, match
    // 1 yields 1, and match 0.5 yields 2^0.5, about 1.41.
    return std::pow(2.0f, logW + (logH - logW) * m);
}

void CanvasGroup::visitFields(FieldVisitor& v) {
    v.field("alpha", alpha);
    v.field("interactable", interactable);
    v.field("blocksRaycasts", blocksRaycasts);
    v.field("ignoreParentGroups", ignoreParentGroups);
}

} // namespace Tolvane::Platform

TOLVANE_COMPONENT(Tolvane::Platform::Canvas, "Canvas")
TOLVANE_COMPONENT(Tolvane::Platform::CanvasScaler, "CanvasScaler")
TOLVANE_COMPONENT(Tolvane::Platform::CanvasGroup, "CanvasGroup")
TOLVANE_COMPONENT(Tolvane::Platform::RectMask2D, "RectMask2D")
