/*
 * Turns touches, the mouse and scenario presses into pointer events for widgets. ensureLayout()
 * flattens the active canvases into targets_, a list in drawing order with an inverse transform
 * per widget, and hit-tests walk that list backwards so the topmost widget answers first.
 * beginFrame() feeds pointerDown, pointerMove and pointerUp, which keep one Pointer entry per
 * finger or mouse and pick the handler objects by climbing from the hit widget. The targets hold
 * raw pointers, so endFrame() drops the layout and a later hit-test rebuilds it. Handlers may
 * change widgets, so press, drag and release drop it too.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Selectable.h"

namespace Tolvane::Platform {

namespace {

// The nearest object from `o` up through its parents with a usable handler of I.
template <class I>
GameObject* handlerFor(GameObject* o) {
    for (; o; o = o->parent()) {
        // A dead object ends the search instead of passing the event on to its parents.
        if (!o->alive()) return nullptr;
        for (const auto& c : o->components())
            if (c->alive() && c->isActiveAndEnabled() && dynamic_cast<I*>(c.get())) return o;
    }
    return nullptr;
}

// The control a press on `o` selects, if any.
GameObject* selectableFor(GameObject* o) {
    // A control that is not interactable is passed over, so a press on it can select a control
    // further up.
    for (; o; o = o->parent())
        if (Selectable* s = o->getComponent<Selectable>(); s && s->isInteractable()) return o;
    return nullptr;
}

template <class I, class F>
void send(GameObject* target, F&& f) {
    if (target && target->alive()) sendPointerEvent<I>(*target, std::forward<F>(f));
}

std::vector<GameObject*> chain(GameObject* o) {
    std::vector<GameObject*> out;
    for (; o; o = o->parent()) out.push_back(o);
    return out;
}

// What a component is to the layout, found once per component type (a pointer
// comparison afterwards instead of a dynamic cast per component and question).
enum Kind : unsigned { KindRect = 1, KindGraphic = 2, KindGroup = 4, KindMask = 8 };

struct NodeParts {
    RectTransform* rect = nullptr;
    Graphic* graphic = nullptr; // the first enabled raycast target
    CanvasGroup* group = nullptr;
    bool mask = false;
};

// Compares the addresses of type_info objects, so a lookup is a short scan over the component
// types met so far.
unsigned kindOf(Component* c) {
    static std::vector<std::pair<const std::type_info*, unsigned>> cache;
    const std::type_info* t = &typeid(*c);
    for (const auto& [type, kind] : cache)
        if (type == t) return kind;
    unsigned k = 0;
    if (dynamic_cast<RectTransform*>(c)) k |= KindRect;
    if (dynamic_cast<Graphic*>(c)) k |= KindGraphic;
    if (dynamic_cast<CanvasGroup*>(c)) k |= KindGroup;
    if (dynamic_cast<RectMask2D*>(c)) k |= KindMask;
    cache.emplace_back(t, k);
    return k;
}

NodeParts partsOf(const GameObject& o) {
    NodeParts n;
    for (const auto& up : o.components()) {
        Component* c = up.get(); // a destroyed one is filtered when hit
        unsigned k = kindOf(c);
        if (!k) continue;
        if ((k & KindRect) && !n.rect) n.rect = static_cast<RectTransform*>(c);
        if ((k & KindGraphic) && !n.graphic) {
            auto* g = static_cast<Graphic*>(c);
            if (g->enabled() && g->raycastTarget) n.graphic = g;
        }
        if ((k & KindGroup) && !n.group) n.group = static_cast<CanvasGroup*>(c);
        if ((k & KindMask) && static_cast<RectMask2D*>(c)->enabled()) n.mask = true;
    }
    return n;
}

} // namespace

EventSystem& EventSystem::current() {
    static EventSystem system;
    return system;
}

void EventSystem::install() {
    EventSystem& s = current();
    if (Engine::exists()) Engine::instance().addSystem(&s);
}

// ---------------------------------------------------------------- layout and hit-testing

void EventSystem::ensureLayout() {
    // Groups place their widgets first (only when something changed).
    if (Layout::pass()) layoutValid_ = false;
    long long frame = Engine::exists() ? Time::frameCount() : 0;
    // The list is reused only while the flag is still set, the frame is the same and no canvas has
    // changed. Without an engine the frame stays 0, so only the other two conditions can force a
    // rebuild.
    if (layoutValid_ && frame == layoutFrame_ && Canvas::generation() == layoutGeneration_) return;
    targets_.clear();
    for (Canvas* c : Canvas::activeCanvases()) layoutCanvas(*c);
    layoutValid_ = true;
    layoutFrame_ = frame;
    layoutGeneration_ = Canvas::generation();
}

void EventSystem::layoutCanvas(Canvas& canvas) {
    struct Node {
        GameObject* object;
        Affine m;      // the object's space -> screen
        Vector2 size;  // its rectangle's size
        Vector2 pivot;
        Rect clip;
        bool clipped;
        bool blocks;   // touches allowed by the canvas groups above
    };
    const float f = canvas.scaleFactor();
    const Vector2 csize = canvas.size();
    // Maps canvas units, with the origin at the canvas centre, to screen pixels. On a 1600x1200
    // screen with factor 2 the canvas is 800x600, and its corner (-400, -300) lands on pixel (0,
    // 0).
    Node root{&canvas.gameObject(),
              Affine{f, 0, 0, f, static_cast<float>(Input::screenWidth()) * 0.5f, static_cast<float>(Input::screenHeight()) * 0.5f},
              csize, {0.5f, 0.5f}, Rect{}, false, true};
    canvas.placeOnScreen();

    // Walks depth first and appends a parent's target before those of its children, and earlier
    // siblings before later ones. The backward walk of the hit-tests depends on this order.
    auto visit = [&](auto&& self, const Node& n, const NodeParts& parts) -> void {
        GameObject* o = n.object;
        bool blocks = n.blocks;
        if (parts.group && !parts.group->blocksRaycasts) blocks = false;
        // The origin of a widget's own space is its pivot: size 200x100 with pivot (0.5, 0) gives
        // a rectangle from (-100, 0) to (100, 100).
        Rect local{-n.pivot.x * n.size.x, -n.pivot.y * n.size.y, n.size.x, n.size.y};
        Rect clip = n.clip;
        bool clipped = n.clipped;
        if (parts.mask) {
            // The mask's screen box (axis-aligned), intersected with the clip above.
            float xs[4], ys[4];
            const float lx[4] = {local.x, local.x, local.x + local.width, local.x + local.width};
            const float ly[4] = {local.y, local.y + local.height, local.y + local.height, local.y};
            for (int i = 0; i < 4; ++i) {
                xs[i] = n.m.a * lx[i] + n.m.b * ly[i] + n.m.tx;
                ys[i] = n.m.c * lx[i] + n.m.d * ly[i] + n.m.ty;
            }
            float x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
            float y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
            if (clipped) {
                x0 = std::max(x0, clip.x);
                y0 = std::max(y0, clip.y);
                x1 = std::min(x1, clip.x + clip.width);
                y1 = std::min(y1, clip.y + clip.height);
            }
            // Boxes that do not meet give a negative extent, which is held at 0: a mask from x 0
            // to 100 under a clip from 150 to 300 yields x0 150, x1 100 and width 0.
            clip = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
            clipped = true;
        }
        if (blocks && parts.graphic) {
            float det = n.m.a * n.m.d - n.m.b * n.m.c;
            // A widget scaled to nothing has no inverse and cannot be hit, so it gets no target;
            // its children are still visited.
            if (std::abs(det) >= 1e-12f) {
                Affine inv;
                inv.a = n.m.d / det;
                inv.b = -n.m.b / det;
                inv.c = -n.m.c / det;
                inv.d = n.m.a / det;
                inv.tx = -(inv.a * n.m.tx + inv.b * n.m.ty);
                inv.ty = -(inv.c * n.m.tx + inv.d * n.m.ty);
                targets_.push_back(Target{o, parts.graphic, inv, local, clip, clipped});
            }
        }
        for (GameObject* ch : o->children()) {
            if (!ch->activeSelf()) continue; // destroyed objects are filtered when hit
            NodeParts cp = partsOf(*ch);
            Node cn;
            cn.object = ch;
            cn.clip = clip;
            cn.clipped = clipped;
            cn.blocks = blocks;
            if (cp.rect) {
                // Only the size is taken from the rectangle; the position comes from localPosition
                // below.
                Rect r = cp.rect->layoutIn(n.size, n.pivot);
                cn.size = r.size();
                cn.pivot = cp.rect->pivot();
            } else {
                cn.size = {0, 0};
                cn.pivot = {0.5f, 0.5f};
            }
            Vector3 lp = ch->localPosition();
            // local = T(position) R(rotation about the view axis) S(scale)
            Quaternion q = ch->localRotation();
            // The upper left 2x2 part of the quaternion's rotation matrix. A quarter turn about z
            // has q.z = q.w = 0.707, giving r00 0, r01 -1, r10 1 and r11 0.
            float r00 = 1 - 2 * (q.y * q.y + q.z * q.z), r01 = 2 * (q.x * q.y - q.w * q.z);
            float r10 = 2 * (q.x * q.y + q.w * q.z), r11 = 1 - 2 * (q.x * q.x + q.z * q.z);
            Vector3 s = ch->localScale();
            float la = r00 * s.x, lb = r01 * s.y, lc = r10 * s.x, ld = r11 * s.y;
            const Affine& p = n.m;
            // Parent times local, so the child's matrix leads straight to the screen. A parent
            // with scale 2 and tx 800, unrotated, puts a child at local x 50 on screen x 900.
            cn.m.a = p.a * la + p.b * lc;
            cn.m.b = p.a * lb + p.b * ld;
            cn.m.c = p.c * la + p.d * lc;
            cn.m.d = p.c * lb + p.d * ld;
            cn.m.tx = p.a * lp.x + p.b * lp.y + p.tx;
            cn.m.ty = p.c * lp.x + p.d * lp.y + p.ty;
            self(self, cn, cp);
        }
    };
    visit(visit, root, partsOf(canvas.gameObject()));
}

std::vector<RaycastResult> EventSystem::raycastAll(Vector2 p) {
    invalidate();
    ensureLayout();
    std::vector<RaycastResult> out;
    for (auto it = targets_.rbegin(); it != targets_.rend(); ++it) {
        const Target& t = *it;
        if (t.clipped && !t.clip.contains(p)) continue;
        float x = t.inverse.a * p.x + t.inverse.b * p.y + t.inverse.tx;
        float y = t.inverse.c * p.x + t.inverse.d * p.y + t.inverse.ty;
        if (!t.rect.contains({x, y})) continue;
        // Objects may have been destroyed or switched off since the layout was built, so their
        // state is asked again at the hit.
        if (!t.object->alive() || !t.object->activeInHierarchy() || !t.graphic->alive() || !t.graphic->enabled()) continue;
        out.push_back(RaycastResult{t.object, t.graphic});
    }
    return out;
}

GameObject* EventSystem::raycast(Vector2 p) {
    invalidate();
    return hitTest(p);
}

GameObject* EventSystem::hitTest(Vector2 p) {
    ensureLayout();
    for (auto it = targets_.rbegin(); it != targets_.rend(); ++it) {
        const Target& t = *it;
        if (t.clipped && !t.clip.contains(p)) continue;
        float x = t.inverse.a * p.x + t.inverse.b * p.y + t.inverse.tx;
        float y = t.inverse.c * p.x + t.inverse.d * p.y + t.inverse.ty;
        if (x < t.rect.x || x > t.rect.x + t.rect.width || y < t.rect.y || y > t.rect.y + t.rect.height) continue;
        if (!t.object->alive() || !t.object->activeInHierarchy() || !t.graphic->alive() || !t.graphic->enabled()) continue;
        return t.object;
    }
    return nullptr;
}

std::size_t EventSystem::targetCount() {
    invalidate();
    ensureLayout();
    return targets_.size();
}

// ---------------------------------------------------------------- pointers

EventSystem::Pointer* EventSystem::findPointer(int id) {
    for (auto& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

// Creates the entry on first use. The reference holds only until pointers_ grows or loses an
// entry, so look the pointer up again after handlers have run.
EventSystem::Pointer& EventSystem::pointer(int id) {
    if (Pointer* p = findPointer(id)) return *p;
    pointers_.push_back(Pointer{});
    pointers_.back().id = id;
    return pointers_.back();
}

PointerEventData EventSystem::eventData(const Pointer& p, Vector2 delta) const {
    PointerEventData e;
    e.pointerId = p.id;
    e.position = p.position;
    e.pressPosition = p.pressPosition;
    e.delta = delta;
    e.pressed = p.press.get();
    return e;
}

void EventSystem::updateHover(Pointer& p, GameObject* over) {
    GameObject* old = p.hover.get();
    if (old == over) return;
    // Only the difference between the two parent chains gets events: moving from one button to its
    // neighbour in the same panel exits the first and enters the second, while the panel hears
    // nothing. Exits run from the inside out, enters from the outside in.
    std::vector<GameObject*> before = chain(old), after = chain(over);
    PointerEventData e = eventData(p, {});
    for (GameObject* o : before)
        if (std::find(after.begin(), after.end(), o) == after.end())
            send<IPointerExitHandler>(o, [&](IPointerExitHandler& h) { h.onPointerExit(e); });
    p.hover = over;
    for (auto it = after.rbegin(); it != after.rend(); ++it)
        if (std::find(before.begin(), before.end(), *it) == before.end())
            send<IPointerEnterHandler>(*it, [&](IPointerEnterHandler& h) { h.onPointerEnter(e); });
}

void EventSystem::pointerDown(int id, Vector2 position) {
    // A second press of an id that is still down closes the first one without a click, so the
    // earlier handler still gets its release.
    if (Pointer* existing = findPointer(id); existing && existing->down) pointerUp(id, existing->position, false);
    GameObject* over = hitTest(position);
    {
        Pointer& p = pointer(id);
        p.down = true;
        p.position = p.pressPosition = position;
        p.dragging = false;
        p.eligibleForClick = true;
        p.press = nullptr;
        p.drag = nullptr;
        updateHover(p, over);
    }
    GameObject* sel = selectableFor(over);
    if (sel != selected_.get()) selected_ = sel;
    // The roles may fall to different objects, for example with a button inside a scrolling list:
    // the button takes the press, the list the drag.
    GameObject* down = handlerFor<IPointerDownHandler>(over);
    GameObject* press = down ? down : handlerFor<IPointerClickHandler>(over);
    GameObject* drag = handlerFor<IDragHandler>(over);
    {
        Pointer& p = pointer(id);
        p.press = press;
        p.drag = drag;
    }
    // A press taken by a click handler alone is just remembered for the release; there is nobody
    // to receive the down.
    if (down) {
        PointerEventData e = eventData(pointer(id), {});
        send<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.onPointerDown(e); });
    }
    invalidate();
}

void EventSystem::pointerMove(int id, Vector2 position) {
    Vector2 delta;
    GameObject* over = hitTest(position);
    {
        Pointer& p = pointer(id);
        delta = position - p.position;
        p.position = position;
        updateHover(p, over);
    }
    Pointer& p = pointer(id);
    if (!p.down || !p.drag) return;
    // Distance is measured from the press, so small steps add up: from (100, 100) to (106, 108) is
    // exactly 10 and starts a drag at the default threshold. The first onDrag still carries just
    // the last step as its delta.
    if (!p.dragging && (position - p.pressPosition).magnitude() >= dragThreshold) {
        p.dragging = true;
        // When one object handles both press and drag, it keeps the press and may still be clicked
        // on release.
        if (p.press.get() != p.drag.get()) {
            // The drag takes the pointer over: the press ends without a click.
            PointerEventData e = eventData(p, {});
            GameObject* pressed = p.press.get();
            p.eligibleForClick = false;
            p.press = nullptr;
            send<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.onPointerUp(e); });
        }
    }
    // The up handler may have released this pointer or added others, so it is looked up again.
    Pointer& q = pointer(id);
    if (q.dragging && (delta.x != 0 || delta.y != 0)) {
        PointerEventData e = eventData(q, delta);
        GameObject* drag = q.drag.get();
        send<IDragHandler>(drag, [&](IDragHandler& h) { h.onDrag(e); });
        invalidate();
    }
}

void EventSystem::pointerUp(int id, Vector2 position, bool allowClick) {
    Pointer* found = findPointer(id);
    if (!found || !found->down) return;
    // The last stretch of movement is delivered as a move first, so it can still start or continue
    // a drag and thereby cancel the click.
    if (position.x != found->position.x || position.y != found->position.y) pointerMove(id, position);
    Pointer& p = pointer(id);
    // Built before the fields are cleared, so the handlers still see the pressed object. Clearing
    // comes before sending: a handler that calls pointerUp for the same id finds it up and returns
    // at once.
    PointerEventData e = eventData(p, {});
    GameObject* pressed = p.press.get();
    bool eligible = p.eligibleForClick && allowClick;
    p.down = false;
    p.press = nullptr;
    p.drag = nullptr;
    p.dragging = false;
    send<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.onPointerUp(e); });
    if (eligible && pressed) {
        // The release must lead to the same object as the press: sliding off a button before
        // letting go gives an up and no click.
        GameObject* click = handlerFor<IPointerClickHandler>(hitTest(position));
        if (click == pressed) send<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.onPointerClick(e); });
    }
    // A finger leaves the screen: it is over nothing any more. The mouse stays.
    if (id != kMousePointer) {
        if (Pointer* q = findPointer(id)) {
            updateHover(*q, nullptr);
            std::erase_if(pointers_, [id](const Pointer& x) { return x.id == id; });
        }
    }
    invalidate();
}

bool EventSystem::isPointerOverGameObject(int id) {
    if (Pointer* p = findPointer(id)) return hitTest(p->position) != nullptr;
    if (id == kMousePointer) {
        Vector3 m = Input::mousePosition();
        return hitTest({m.x, m.y}) != nullptr;
    }
    return false;
}

std::vector<GameObject*> EventSystem::pressedObjects() const {
    std::vector<GameObject*> out;
    for (const auto& p : pointers_)
        if (p.down && p.press) out.push_back(p.press.get());
    return out;
}

void EventSystem::endFrame() {
    // Destroyed objects are freed by now: nothing may use this frame's layout again.
    invalidate();
    // What the scripts changed this frame is laid out before the screen is drawn.
    Layout::pass();
}

void EventSystem::beginFrame() {
    Layout::pass();
    // Touches, by finger id.
    const std::vector<Touch>& touches = Input::touches();
    for (const Touch& t : touches) {
        Pointer* p = findPointer(t.fingerId);
        switch (t.phase) {
        case TouchPhase::Began: pointerDown(t.fingerId, t.position); break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            // A finger first seen in mid-touch is treated as a fresh press at its current
            // position.
            if (!p || !p->down)
                pointerDown(t.fingerId, t.position);
            else
                pointerMove(t.fingerId, t.position);
            break;
        case TouchPhase::Ended: pointerUp(t.fingerId, t.position, true); break;
        case TouchPhase::Canceled: pointerUp(t.fingerId, t.position, false); break;
        }
    }
    // Fingers that vanished without ending are released without a click.
    std::vector<int> gone;
    // Ids are gathered first because pointerUp erases entries from pointers_, which must not
    // happen inside this loop. Mouse, scenario and navigation pointers have no touch and would
    // otherwise be released every frame.
    for (const auto& p : pointers_) {
        if (p.id == kMousePointer || p.id == kScenarioPointer || p.id == kNavigationPointer || !p.down) continue;
        bool present = std::any_of(touches.begin(), touches.end(), [&](const Touch& t) { return t.fingerId == p.id; });
        if (!present) gone.push_back(p.id);
    }
    for (int id : gone) pointerUp(id, findPointer(id)->position, false);

    // The mouse: the left button, and hovering when it moves.
    Vector3 m3 = Input::mousePosition();
    Vector2 m{m3.x, m3.y};
    bool moved = m.x != lastMouse_.x || m.y != lastMouse_.y;
    // Press and release are tested separately, so a click that starts and ends within one frame
    // delivers both. A held button feeds a move even at rest, which updates the hover when widgets
    // shift under it; a zero delta sends no drag.
    if (Input::getMouseButtonDown(0))
        pointerDown(kMousePointer, m);
    else if (Input::getMouseButton(0) || moved)
        pointerMove(kMousePointer, m);
    if (Input::getMouseButtonUp(0)) pointerUp(kMousePointer, m, true);
    lastMouse_ = m;
    navigation_.step(*this);
}

// ---------------------------------------------------------------- scenarios

bool EventSystem::scenarioPointer(const std::string& name, bool down) {
    if (!down) {
        // A press that went through hit-testing is released like a finger's, at its last position;
        // the name plays no part then.
        if (Pointer* p = findPointer(kScenarioPointer); p && p->down) {
            pointerUp(kScenarioPointer, p->position, true);
            return true;
        }
        GameObject* o = scenarioDirect_.get();
        scenarioDirect_ = nullptr;
        if (!o) return Worlds::find(name) != nullptr;
        PointerEventData e;
        e.pointerId = kScenarioPointer;
        e.pressed = o;
        if (RectTransform* r = o->getComponent<RectTransform>()) e.position = e.pressPosition = r->screenCenter();
        send<IPointerUpHandler>(o, [&](IPointerUpHandler& h) { h.onPointerUp(e); });
        send<IPointerClickHandler>(o, [&](IPointerClickHandler& h) { h.onPointerClick(e); });
        invalidate();
        return true;
    }
    GameObject* o = Worlds::find(name);
    if (!o) return false;
    invalidate();
    if (RectTransform* r = o->getComponent<RectTransform>()) {
        Vector2 centre = r->screenCenter();
        // A hit on the object or a descendant will do, even below another widget. pointerDown then
        // tests the point again and gives the press to the topmost one.
        for (const RaycastResult& hit : raycastAll(centre)) {
            if (hit.gameObject == o || hit.gameObject->isChildOf(o)) {
                pointerDown(kScenarioPointer, centre);
                return true;
            }
        }
    }
    // Not a widget that can be hit at its centre: the events go to it directly.
    scenarioDirect_ = o;
    // This path bypasses pointers_, so it repeats the selection step of pointerDown itself, and
    // pressedObjects() does not list the object.
    if (GameObject* sel = selectableFor(o)) selected_ = sel;
    else selected_ = nullptr;
    PointerEventData e;
    e.pointerId = kScenarioPointer;
    e.pressed = o;
    if (RectTransform* r = o->getComponent<RectTransform>()) e.position = e.pressPosition = r->screenCenter();
    send<IPointerDownHandler>(o, [&](IPointerDownHandler& h) { h.onPointerDown(e); });
    invalidate();
    return true;
}

} // namespace Tolvane::Platform
