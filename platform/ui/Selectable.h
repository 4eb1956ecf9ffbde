#pragma once
// The controls: Button, Slider, Toggle and InputField, on the common base Selectable
// (interactable switch, the graphic that shows the control). A control is usable
// when it is enabled, on an active object, interactable, and every CanvasGroup above
// it is interactable.
//
// Each control raises its event (an Event<...> member that code adds handlers to and
// removes them from) and, after it, the handlers bound in the screen file (Actions.h).

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Event.h"
#include "platform/engine/Component.h"
#include "platform/engine/PointerEvents.h"
#include "platform/ui/Actions.h"

namespace Tolvane::Platform {

class Graphic;
class RectTransform;
class Text;

class Selectable : public Component {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;

    void visitFields(FieldVisitor& v) override;
    // Enabled, active, interactable and allowed by the canvas groups above.
    bool isInteractable() const;
    // Makes this control the event system's selected object.
    void select();
};

class Button : public Selectable, public IPointerClickHandler {
public:
    Event<> onClick;
    std::vector<PersistentCall> onClickCalls; // "onClick" in files

    void visitFields(FieldVisitor& v) override;
    void onPointerClick(const PointerEventData&) override;
    // Clicks the button from code (as a finger would); nothing when it is not usable.
    void press();
};

class Slider : public Selectable, public IPointerDownHandler, public IDragHandler {
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    Direction direction = Direction::LeftToRight;
    bool wholeNumbers = false;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Event<float> onValueChanged;
    std::vector<PersistentCall> onValueChangedCalls; // "onValueChanged" in files

    void awake() override;
    void visitFields(FieldVisitor& v) override;
    void onPointerDown(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;

    float value() const { return value_; }
    // Sets the value (clamped to the range, rounded with wholeNumbers); raises
    // onValueChanged when it changed.
    void value(float v);
    void setValueWithoutNotify(float v);
    float minValue() const { return min_; }
    void minValue(float v);
    float maxValue() const { return max_; }
    void maxValue(float v);
    float normalizedValue() const;
    void normalizedValue(float t);

private:
    float clampValue(float v) const;
    void set(float v, bool notify);
    void updateVisuals();
    void fromPointer(Vector2 screen);

    float min_ = 0, max_ = 1, value_ = 0;
};
std::string_view enumName(Slider::Direction d);

class Toggle : public Selectable, public IPointerClickHandler {
public:
    Ref<Graphic> graphic; // the check mark: shown while on
    Event<bool> onValueChanged;
    std::vector<PersistentCall> onValueChangedCalls;

    void awake() override;
    void visitFields(FieldVisitor& v) override;
    void onPointerClick(const PointerEventData&) override;

    bool isOn() const { return isOn_; }
    // Raises onValueChanged when the state changes.
    void isOn(bool on);
    void setIsOnWithoutNotify(bool on);

private:
    void set(bool on, bool notify);
    bool isOn_ = false;
};

// A one-line text entry. A click focuses it; while focused, typed keys edit the
// text (letters, digits, space, backspace) and Return (or losing focus) ends the
// edit, raising onEndEdit.
class InputField : public Selectable, public IPointerClickHandler {
public:
    int characterLimit = 0; // 0: no limit
    Ref<Text> textComponent;
    Ref<Graphic> placeholder; // shown while the text is empty
    Event<std::string> onValueChanged;
    Event<std::string> onEndEdit;
    std::vector<PersistentCall> onValueChangedCalls;
    std::vector<PersistentCall> onEndEditCalls;

    void awake() override;
    void update() override;
    void onDisable() override;
    void visitFields(FieldVisitor& v) override;
    void onPointerClick(const PointerEventData&) override;

    const std::string& text() const { return text_; }
    // Raises onValueChanged when the text changes (the limit applies).
    void text(std::string value);
    void setTextWithoutNotify(std::string value);
    bool isFocused() const { return focused_; }
    void activateInputField();
    // Types the characters one by one (as keys would) while focused, focusing first.
    void type(std::string_view characters);
    // Ends the edit: raises onEndEdit with the text.
    void deactivateInputField();

private:
    void set(std::string value, bool notify);
    void refresh();
    std::string text_;
    bool focused_ = false;
};

} // namespace Tolvane::Platform
