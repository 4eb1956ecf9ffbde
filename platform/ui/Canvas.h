#pragma once
// Canvases: the screen-space surfaces the widgets are placed on.
//
// A root canvas (a Canvas with no canvas above it) covers the whole screen. Its
// size in canvas units is the screen size divided by its scale factor, which its
// CanvasScaler computes: constant (scaleFactor) or scaled with the screen against a
// reference resolution, matching width, height or a mix (matchWidthOrHeight 0..1).
// The canvas object is placed at the centre of the screen and scaled by the factor,
// so world positions of widgets are screen pixels (origin bottom left).
//
// Canvases are drawn and hit-tested by sortingOrder, then in the order they first
// became active: a later canvas lies over an earlier one.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"

namespace Tolvane::Platform {

class Canvas : public Component {
public:
    int sortingOrder = 0;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void update() override;
    void visitFields(FieldVisitor& v) override;

    // True when no canvas lies above this one.
    bool isRootCanvas() const;
    float scaleFactor() const;
    // The canvas size in canvas units.
    Vector2 size() const;
    // Places the canvas object over the screen (root canvases).
    void placeOnScreen();
    // Re-places every widget below the canvas (after the screen or scale changed).
    void layoutSubtree();
    std::uint64_t order() const { return order_; }

    // The root canvases that are active, in drawing order (bottom first).
    static std::vector<Canvas*> activeCanvases();
    // Changes whenever a canvas appears, goes or changes its layout.
    static std::uint64_t generation();

private:
    std::uint64_t order_ = 0;
    int lastWidth_ = -1, lastHeight_ = -1;
    float lastScale_ = -1;
};

class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;
    Vector2 referenceResolution{800, 600};
    float matchWidthOrHeight = 0.0f;

    void visitFields(FieldVisitor& v) override;
    // The factor for a screen of this size.
    float factorFor(int screenWidth, int screenHeight) const;
};
std::string_view enumName(CanvasScaler::ScaleMode m);

// Fades and locks a group of widgets: alpha multiplies the widgets' colours,
// interactable switches the controls below, blocksRaycasts hides them from touches.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
    void visitFields(FieldVisitor& v) override;
};

// Clips touches (and drawing) of the widgets below it to its rectangle.
class RectMask2D : public Component {};

} // namespace Tolvane::Platform
