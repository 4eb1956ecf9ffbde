#pragma once
// The pressable item of the garage and menu screens: a widget that grows while it is
// pressed and announces the press in the touch registry (InputManager) under the
// name of the event system's selected object, taking the entry away again on release.

#include "input/InputManager.h"
#include "platform/engine/PointerEvents.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace Tolvane {

class ClickableItem : public Platform::Component, public Platform::IPointerDownHandler, public Platform::IPointerUpHandler {
public:
    bool pressed = false;
    InputManager::Type type = InputManager::Type::SingleClick;
    float sizeChange = 1.0f;
    Platform::Vector2 normalSize, changedSize;
    Platform::Ref<Platform::RectTransform> rectTransform;
    bool showAnim = false;
    InputManager::ClickInfoRef info = std::make_shared<InputManager::ClickInfo>();

    void start() override;
    void visitFields(Platform::FieldVisitor& v) override;

    // The item is drawn at its pressed size.
    bool active() const { return _active; }
    // The image of the item's first child; none without children.
    Platform::Image* switchableImage() const;
    void setSize(bool active);

    virtual void OnPointerDown(const Platform::PointerEventData& eventData);
    virtual void OnPointerUp(const Platform::PointerEventData& eventData);
    void onPointerDown(const Platform::PointerEventData& e) final { OnPointerDown(e); }
    void onPointerUp(const Platform::PointerEventData& e) final { OnPointerUp(e); }

private:
    bool _active = false;
};

std::string_view enumName(InputManager::Type t);

} // namespace Tolvane
