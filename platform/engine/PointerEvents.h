#pragma once
// Pointer events delivered to components of the object under a finger or the mouse.
// A component receives the events of the interfaces it implements.

#include "platform/base/Math.h"

namespace Tolvane::Platform {

class GameObject;

struct PointerEventData {
    int pointerId = -1;  // finger id, or -1 for the left mouse button
    Vector2 position;    // screen pixels, origin bottom left
    Vector2 pressPosition;
    Vector2 delta;
    GameObject* pressed = nullptr; // the object that received the press
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void onPointerDown(const PointerEventData&) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void onPointerUp(const PointerEventData&) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void onPointerClick(const PointerEventData&) = 0;
};
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void onPointerEnter(const PointerEventData&) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void onPointerExit(const PointerEventData&) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void onDrag(const PointerEventData&) = 0;
};

// Sends a pointer event to every live component of `target` implementing interface I.
template <class I, class F>
int sendPointerEvent(GameObject& target, F&& call);

} // namespace Tolvane::Platform

#include "platform/engine/GameObject.h"

namespace Tolvane::Platform {

template <class I, class F>
int sendPointerEvent(GameObject& target, F&& call) {
    int n = 0;
    // Copy first: a handler may add or remove components.
    std::vector<Ref<Component>> list;
    for (const auto& c : target.components())
        if (c->isActiveAndEnabled() && dynamic_cast<I*>(c.get())) list.emplace_back(c.get());
    for (auto& r : list)
        if (r && r->isActiveAndEnabled()) {
            call(*dynamic_cast<I*>(r.get()));
            ++n;
        }
    return n;
}

} // namespace Tolvane::Platform
