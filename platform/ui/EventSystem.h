#pragma once
// The UI's event system: takes the engine's touches and mouse every frame, finds the
// widgets under each pointer and delivers pointer events (down, up, click, drag,
// enter, exit; platform/engine/PointerEvents.h) to them, for several fingers at once.
//
// Hit-testing: every graphic with raycastTarget set, enabled, on an active object
// below an active root canvas, whose rectangle (with its object's scale and
// rotation) holds the point, and that no RectMask2D above it clips away and no
// CanvasGroup above it hides from touches. Canvases are tested by drawing order
// (sortingOrder, then activation order) and, inside a canvas, later siblings lie over
// earlier ones and children over their parents: the topmost hit wins.
//
// Delivery: an event goes to the nearest object, from the hit widget up through its
// parents, that has an active component implementing the event's interface; every
// such component of that object receives it. The press goes to the pointer-down
// handler (or, without one, the click handler); the click follows on release over the
// same handler; the drag handler receives drags once the pointer moved dragThreshold
// pixels (if it is not the pressed object, the press is released without a click).
// A pointer down over a control (Selectable) selects it before the press is
// delivered; a press elsewhere clears the selection.
//
// Pointers: touches by finger id, the left mouse button as -1, and scenario presses.
// The game starts the system with the others (its frame phase is Interface, after
// input and network); an engine without that list gets it when the first canvas
// appears. It answers the scenario's `press` and `hold`: the press lands at the
// centre of the named widget as a finger would; an object that cannot be hit there
// receives the events directly.
//
// After the pointers it runs the focus navigation of screens that ask for it
// (FocusNavigation.h): a game controller or the keys move a visible focus between the
// controls and press them.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/engine/PointerEvents.h"
#include "platform/ui/FocusNavigation.h"
#include "platform/ui/RectTransform.h"

namespace Tolvane::Platform {

class Graphic;

struct RaycastResult {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
};

class EventSystem final : public EngineSystem {
public:
    static constexpr int kMousePointer = -1;
    static constexpr int kScenarioPointer = 100;
    static constexpr int kNavigationPointer = 101; // presses of the focus navigation

    static EventSystem& current();
    // Adds the system to the running engine (once per engine).
    static void install();

    FramePhase phase() const override { return FramePhase::Interface; }
    void beginFrame() override;
    void endFrame() override;

    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    void setSelectedGameObject(GameObject* o) { selected_ = o; }

    // Hit-testing in screen pixels against the widgets as they are now: all hits,
    // topmost first, or the topmost object.
    std::vector<RaycastResult> raycastAll(Vector2 screenPoint);
    GameObject* raycast(Vector2 screenPoint);
    // The same against the layout of this frame (laid out again after every event
    // delivered, and when canvases change): what the frame's pointers use.
    GameObject* hitTest(Vector2 screenPoint);
    // Widgets that can be hit now (rebuilds the layout if anything changed).
    std::size_t targetCount();
    // Forces the next hit-test to lay the canvases out again.
    void invalidate() { layoutValid_ = false; }

    // True while the pointer is over a widget (mouse: -1).
    bool isPointerOverGameObject(int pointerId = kMousePointer);
    // Objects pressed by pointers now.
    std::vector<GameObject*> pressedObjects() const;

    // Feeding pointers directly (tests, tools, the scenario); the frame's touches and
    // mouse are fed by beginFrame.
    void pointerDown(int pointerId, Vector2 position);
    void pointerMove(int pointerId, Vector2 position);
    void pointerUp(int pointerId, Vector2 position, bool allowClick = true);

    // The scenario's press: down (true) or up (false) on the named active object.
    bool scenarioPointer(const std::string& objectName, bool down);

    float dragThreshold = 10.0f;

    // The focus navigation of the controller and the keys (FocusNavigation.h).
    FocusNavigator& navigation() { return navigation_; }

private:
    struct Affine {
        float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    };
    struct Target {
        GameObject* object;
        Graphic* graphic;
        Affine inverse; // screen -> the widget's own space
        Rect rect;
        Rect clip;
        bool clipped;
    };
    struct Pointer {
        int id = 0;
        bool down = false;
        Vector2 position, pressPosition;
        Ref<GameObject> press, drag, hover;
        bool dragging = false;
        bool eligibleForClick = false;
    };

    void ensureLayout();
    void layoutCanvas(class Canvas& canvas);
    Pointer& pointer(int id);
    Pointer* findPointer(int id);
    void updateHover(Pointer& p, GameObject* over);
    PointerEventData eventData(const Pointer& p, Vector2 delta) const;

    std::vector<Target> targets_;
    bool layoutValid_ = false;
    long long layoutFrame_ = -1;
    std::uint64_t layoutGeneration_ = 0;
    std::vector<Pointer> pointers_;
    Ref<GameObject> selected_;
    Ref<GameObject> scenarioDirect_; // a scenario press delivered without hit-testing
    Vector2 lastMouse_;
    FocusNavigator navigation_;
};

} // namespace Tolvane::Platform
