#pragma once
// The visible widgets: Graphic (colour, touch target) and its kinds Image (a
// sprite, filled partly or whole), RawImage (a texture) and Text.
//
// A graphic lives on an object with a RectTransform (one is added when missing). A
// graphic with raycastTarget set, enabled, on an active object, catches the touches
// that fall inside its rectangle (see EventSystem).

#include <string>
#include <string_view>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace Tolvane::Platform {

class RectTransform;
class Sprite;
class Texture;

class Graphic : public Component {
public:
    void awake() override;
    void visitFields(FieldVisitor& v) override;

    Color color() const { return color_; }
    void color(Color c) { color_ = c; }
    bool raycastTarget = true;

    RectTransform* rectTransform();
    // The colour with the alpha of the canvas groups above multiplied in.
    Color effectiveColor() const;

protected:
    Color color_ = Color::white();
};

class Image : public Graphic {
public:
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };

    Ref<Sprite> sprite;
    Type type = Type::Simple;
    bool preserveAspect = false;

    void visitFields(FieldVisitor& v) override;
    float fillAmount() const { return fillAmount_; }
    void fillAmount(float v);
    // Sizes the rectangle to the sprite's pixels.
    void setNativeSize();

private:
    float fillAmount_ = 1.0f;
};
std::string_view enumName(Image::Type t);

class RawImage : public Graphic {
public:
    Ref<Texture> texture;
    void visitFields(FieldVisitor& v) override;
};

class Text : public Graphic {
public:
    enum class Alignment { UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

    int fontSize = 14;
    Alignment alignment = Alignment::UpperLeft;

    void visitFields(FieldVisitor& v) override;
    const std::string& text() const { return text_; }
    void text(std::string value) { text_ = std::move(value); }

private:
    std::string text_;
};
std::string_view enumName(Text::Alignment a);

} // namespace Tolvane::Platform
