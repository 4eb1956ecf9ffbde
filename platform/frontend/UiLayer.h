#pragma once
// The interface over the world: every root canvas in drawing order with its images,
// raw images and texts (a real font, see Font), clipped by RectMask2D and faded by
// CanvasGroup; the caret of the focused input field; and the advertising client's
// adverts as overlays: the banner at its position, and a full-screen interstitial or
// rewarded advert with its close or skip button.
//
// While a full-screen advert shows, it takes every touch and click (the game below
// sees none); its button closes it through the advertising client: "Close" ends it
// with its configured result, "Skip" (a rewarded advert before its end) with Skipped.
// While an input field is focused, typed text goes to it (SDL text input; printable
// ASCII, as the field edits one byte per character) and the letter, digit and space
// keys do not reach the game.

#include <SDL2/SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/render/RenderDevice.h"

namespace Tolvane::Platform {

class InputMapper;
class InputField;
class Font;

class UiLayer {
public:
    // Adds the interface of this frame to `frame` (window pixels, top-left origin).
    void build(FrameData& frame);

    // Call for every event before the input mapper; true when the interface took it.
    bool takeEvent(const SDL_Event& e, int windowW, int windowH, int pixelW, int pixelH);
    // Once per frame before the events: starts or stops text entry with the focus, and
    // releases the game's pointers when a full-screen advert appears.
    void beginEvents(InputMapper& input);

    // --- what is on screen (tests, tools) ---
    struct Button {
        std::string label; // "Close" or "Skip"
        float x = 0, y = 0, w = 0, h = 0; // window pixels, top-left origin
        bool contains(float px, float py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
    };
    const std::vector<Button>& advertButtons() const { return buttons_; }
    bool advertOnScreen() const { return advertShown_; }
    bool bannerOnScreen() const { return bannerShown_; }
    const Button& bannerRect() const { return banner_; }
    // The caret of the focused input field, when drawn this frame.
    bool caretShown() const { return caretShown_; }
    float caretX() const { return caretX_; }
    float caretY() const { return caretY_; }
    int widgetsDrawn() const { return widgets_; }

private:
    struct Clip {
        float x0, y0, x1, y1; // top-left origin
        bool on;
    };
    void quad(FrameData& f, TextureData* tex, const Vector2 (&p)[4], const Vector2 (&uv)[4], Color c, const Clip& clip);
    void rect(FrameData& f, float x, float y, float w, float h, Color c, const Clip& clip, TextureData* tex = nullptr);
    void text(FrameData& f, Font& font, const std::string& s, float px, float x, float y, float w, float h, float hAlign,
              float vAlign, Color c, const Clip& clip, float* caretX = nullptr, float* caretY = nullptr, float* caretH = nullptr);
    void drawObject(FrameData& f, class GameObject& o, Clip clip, int screenH);
    void drawAdverts(FrameData& f);
    SharedTexture pictureOf(const class Asset* asset, int width, int height, const std::vector<std::uint8_t>& rgba);

    struct Picture {
        Ref<Asset> asset;
        SharedTexture texture;
    };
    std::map<const void*, Picture> pictures_;
    std::vector<Button> buttons_;
    Button banner_;
    bool advertShown_ = false, bannerShown_ = false, advertWasShowing_ = false;
    std::string pressedButton_;
    double advertStarted_ = 0;
    std::string advertPlacement_;
    bool caretShown_ = false;
    float caretX_ = 0, caretY_ = 0;
    int widgets_ = 0;
    Ref<Component> focusedField_;
    Ref<Component> drawFocus_;
    bool textInput_ = false;
    bool textInputKnown_ = false;
};

} // namespace Tolvane::Platform
