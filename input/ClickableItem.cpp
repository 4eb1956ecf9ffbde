/*
 * Turns presses on a menu item into touch registry entries and resizes the item while it is held.
 * start() works out both sizes once, and the pointer handlers switch between them through
 * setSize(). One info object belongs to the item and is refilled at each press.
 */
#include "input/ClickableItem.h"

#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"
#include "platform/input/Input.h"
#include "platform/ui/EventSystem.h"

namespace Tolvane {

using namespace Platform;

std::string_view enumName(InputManager::Type t) {
    switch (t) {
    case InputManager::Type::SingleClick: return "SingleClick";
    case InputManager::Type::Switchable: return "Switchable";
    case InputManager::Type::Holdable: return "Holdable";
    }
    // Reached only by a value outside the enumerators.
    return {};
}

void ClickableItem::visitFields(FieldVisitor& v) {
    v.field("clickType", type); // "type" names the component in a file
    v.field("sizeChange", sizeChange);
}

void ClickableItem::start() {
    GameObject& o = gameObject();
    // The first child is resized when there is one, so the item's own rectangle keeps its size.
    GameObject* holder = o.childCount() > 0 ? o.child(0) : &o;
    rectTransform = holder->getComponent<RectTransform>();
    if (RectTransform* r = rectTransform.get()) normalSize = r->size();
    changedSize = normalSize * sizeChange;
}

Image* ClickableItem::switchableImage() const {
    if (gameObject().childCount() == 0) return nullptr;
    return gameObject().child(0)->getComponent<Image>();
}

void ClickableItem::setSize(bool active) {
    RectTransform* r = rectTransform.get();
    // Without a RectTransform neither the size nor active() changes.
    if (!r) return;
    r->size(active ? changedSize : normalSize);
    _active = active;
}

void ClickableItem::OnPointerDown(const PointerEventData& e) {
    pressed = true;
    GameObject* selected = EventSystem::current().currentSelectedGameObject();
    // With nothing selected there is no name to register, so only pressed is set.
    if (!selected) return;
    setSize(true);
    info->position = e.position;
    info->pressPosition = e.pressPosition;
    info->pointerId = e.pointerId;
    info->pressedObject = selected;
    info->objectName = selected->name();
    info->type = type;
    // Reset first, so a pointer without a matching finger does not keep the touch of an earlier
    // press.
    info->touch = Touch{};
    for (const Touch& t : Input::touches())
        if (t.fingerId == e.pointerId) info->touch = t;
    InputManager::lastClickedObjectName = info->objectName;
    InputManager::lastClickInfo = info;
    InputManager::registerTouch(info);
}

void ClickableItem::OnPointerUp(const PointerEventData&) {
    pressed = false;
    setSize(false);
    showAnim = false;
    InputManager::unRegisterTouch(gameObject().name());
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::ClickableItem, "ClickableItem")
