/*
 * Turns the active canvases and the current adverts into clipped, batched triangles each frame,
 * and decides which SDL events the interface keeps from the game. Drawing walks the object tree
 * from build() through drawObject() down to quad(), which appends to the frame's vertex and batch
 * lists; adverts go last and so lie on top. Event handling runs on what drawing left behind:
 * takeEvent() tests clicks against the button rectangles that the latest build() stored. Each
 * frame beginEvents() has to run before takeEvent(), because it picks the input field that
 * receives the typed text.
 */
#include "platform/frontend/UiLayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/ads/Advertisement.h"
#include "platform/engine/Core.h"
#include "platform/frontend/InputMapping.h"
#include "platform/render/Font.h"
#include "platform/store/StoredSettings.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Sprite.h"

namespace Tolvane::Platform {

namespace {

// Seconds since the first call, from a steady clock, so adverts and the caret keep their own time
// whatever the game's clock does.
double realNow() {
    using clock = std::chrono::steady_clock;
    static const auto start = clock::now();
    return std::chrono::duration<double>(clock::now() - start).count();
}

// Adding 0.5 rounds to the nearest step instead of cutting down: 0.5 gives 127.5 + 0.5 = 128. The
// clamp comes first because converting an out-of-range float to a byte is undefined.
std::uint8_t c8(float v) { return static_cast<std::uint8_t>(Mathf::clamp01(v) * 255.0f + 0.5f); }

// Gives null unless the selected object is alive and its field is both focused and enabled.
// Without an engine it returns before it asks for the event system.
InputField* focusedInputField() {
    if (!Engine::exists()) return nullptr;
    GameObject* sel = EventSystem::current().currentSelectedGameObject();
    if (!sel || !sel->alive()) return nullptr;
    InputField* f = sel->getComponent<InputField>();
    return f && f->isFocused() && f->isActiveAndEnabled() ? f : nullptr;
}

bool typingKey(SDL_Scancode s) {
    // SDL's scancodes run 1 to 9 and then 0, so the range from 1 to 0 is the whole digit row.
    // Keypad digits lie outside it.
    return (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) || (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0) || s == SDL_SCANCODE_SPACE;
}

} // namespace

// ---------------------------------------------------------------- geometry

void UiLayer::quad(FrameData& f, TextureData* tex, const Vector2 (&p)[4], const Vector2 (&uv)[4], Color c, const Clip& clip) {
    // Corners must go round the outline, since the two triangles share the edge from corner 0 to
    // corner 2. Vertices are appended in call order and batches are never reordered, which is what
    // keeps later widgets over earlier ones.
    UiBatch want;
    want.texture = tex;
    if (clip.on) {
        // The clip grows outwards to whole pixels so that a partly covered edge pixel is kept: x
        // from 10.4 to 20.2 becomes start 10, width 11. Masks that do not overlap give a negative
        // size, which max turns into 0.
        want.clip[0] = static_cast<int>(std::floor(clip.x0));
        want.clip[1] = static_cast<int>(std::floor(clip.y0));
        want.clip[2] = std::max(0, static_cast<int>(std::ceil(clip.x1)) - want.clip[0]);
        want.clip[3] = std::max(0, static_cast<int>(std::ceil(clip.y1)) - want.clip[1]);
        if (want.clip[2] == 0 || want.clip[3] == 0) return; // clipped away
    }
    // A quad joins the last batch only if texture and clip match and that batch ends exactly where
    // the new vertices begin. Only the last one is looked at, as joining an earlier batch would
    // change the drawing order.
    bool extend = !f.uiBatches.empty();
    if (extend) {
        const UiBatch& last = f.uiBatches.back();
        extend = last.texture == tex && std::equal(last.clip, last.clip + 4, want.clip) &&
                 last.first + last.count == f.uiVertices.size();
    }
    if (!extend) {
        want.first = static_cast<std::uint32_t>(f.uiVertices.size());
        want.count = 0;
        f.uiBatches.push_back(want);
    }
    std::uint8_t r = c8(c.r), g = c8(c.g), b = c8(c.b), a = c8(c.a);
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int k : order) f.uiVertices.push_back({p[k].x, p[k].y, uv[k].x, uv[k].y, r, g, b, a});
    f.uiBatches.back().count += 6;
}

void UiLayer::rect(FrameData& f, float x, float y, float w, float h, Color c, const Clip& clip, TextureData* tex) {
    const Vector2 p[4] = {{x, y + h}, {x, y}, {x + w, y}, {x + w, y + h}};
    const Vector2 uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    quad(f, tex, p, uv, c, clip);
}

// The layout aligns lines horizontally within w; the vertical place is worked out here from the
// height left over. A 20 pixel layout in a 60 pixel box with vAlign 0.5 starts 20 pixels down. The
// caret outputs are optional and come back in screen pixels.
void UiLayer::text(FrameData& f, Font& font, const std::string& s, float px, float x, float y, float w, float h, float hAlign,
                   float vAlign, Color c, const Clip& clip, float* caretX, float* caretY, float* caretH) {
    Font::Layout l;
    font.layout(s, px, w, hAlign, l);
    // The origin is rounded to whole pixels so that glyphs do not start between two pixels and
    // blur.
    float ox = std::round(x), oy = std::round(y + (h - l.height) * vAlign);
    TextureData* tex = l.texture.get();
    for (const Font::Quad& q : l.quads) {
        const Vector2 p[4] = {{ox + q.x0, oy + q.y1}, {ox + q.x0, oy + q.y0}, {ox + q.x1, oy + q.y0}, {ox + q.x1, oy + q.y1}};
        const Vector2 uv[4] = {{q.u0, q.v1}, {q.u0, q.v0}, {q.u1, q.v0}, {q.u1, q.v1}};
        quad(f, tex, p, uv, c, clip);
    }
    if (caretX) *caretX = ox + l.caretX;
    if (caretY) *caretY = oy + l.caretY;
    if (caretH) *caretH = l.lineHeight;
}

SharedTexture UiLayer::pictureOf(const Asset* asset, int width, int height, const std::vector<std::uint8_t>& rgba) {
    auto it = pictures_.find(asset);
    // The address alone is not enough, as a new asset may be created where a destroyed one was;
    // the stored reference must still lead to the same asset. On a hit the size and pixels passed
    // in are ignored, so later changes to them do not show.
    if (it != pictures_.end() && it->second.asset.get() == asset) return it->second.texture;
    auto t = std::make_shared<TextureData>();
    t->repeat = false;
    // Four bytes per pixel are required, so a 2 by 2 picture needs 16. Anything shorter or without
    // a size gets the placeholder, which is cached under the asset as well.
    if (width > 0 && height > 0 && rgba.size() >= static_cast<std::size_t>(width) * height * 4) {
        t->width = width;
        t->height = height;
        t->pixels = rgba;
    } else {
        t = TextureLibrary::placeholder();
    }
    pictures_[asset] = Picture{Ref<Asset>(const_cast<Asset*>(asset)), t};
    return t;
}

// ---------------------------------------------------------------- widgets

void UiLayer::drawObject(FrameData& f, GameObject& o, Clip clip, int H) {
    // Returning here drops the whole subtree, because the children are visited from this same
    // call. The clip is passed by value, so a mask narrows this object and its descendants but not
    // its siblings.
    if (!o.alive() || !o.activeInHierarchy()) return;
    RectTransform* rt = o.getComponent<RectTransform>();
    if (rt) {
        if (RectMask2D* mask = o.getComponent<RectMask2D>(); mask && mask->isActiveAndEnabled()) {
            Rect r = rt->screenRect();
            // Interface rectangles count y upwards from the bottom, the frame counts down from the
            // top. With H 720, a mask at y 100 and 50 high runs from 570 to 620.
            Clip m{r.x, H - (r.y + r.height), r.x + r.width, H - r.y, true};
            // Nested masks intersect, so an inner mask can only shrink the visible area.
            if (clip.on) m = {std::max(m.x0, clip.x0), std::max(m.y0, clip.y0), std::min(m.x1, clip.x1), std::min(m.y1, clip.y1), true};
            clip = m;
        }
    }
    InputField* focused = dynamic_cast<InputField*>(drawFocus_.get());
    for (const auto& comp : o.components()) {
        auto* g = dynamic_cast<Graphic*>(comp.get());
        if (!g || !rt || !g->isActiveAndEnabled()) continue;
        Color c = g->effectiveColor();
        // Skips this graphic only: the children are still drawn, and it is not counted as a
        // widget.
        if (c.a <= 0.002f) continue;
        Rect r = rt->rect();
        Matrix4 m = o.localToWorldMatrix();
        // Corners pass through the full world matrix, so rotated and scaled images keep their
        // shape; y is flipped last.
        auto toScreen = [&](float lx, float ly) {
            Vector3 w = m.multiplyPoint({lx, ly, 0});
            return Vector2{w.x, H - w.y};
        };
        if (auto* img = dynamic_cast<Image*>(g)) {
            Sprite* sprite = img->sprite.get();
            float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
            if (sprite && img->preserveAspect && r.width > 0 && r.height > 0) {
                float a = sprite->aspect();
                // Fits the sprite inside the rectangle and centres it. An aspect of 2 in a 100 by
                // 100 box gives height 50, starting 25 up; an aspect of 0.5 gives width 50,
                // starting 25 in.
                if (a > r.width / r.height) {
                    float h = r.width / a;
                    y0 = r.y + (r.height - h) * 0.5f;
                    y1 = y0 + h;
                } else {
                    float w = r.height * a;
                    x0 = r.x + (r.width - w) * 0.5f;
                    x1 = x0 + w;
                }
            }
            float u1 = 1;
            if (img->type == Image::Type::Filled) {
                float fill = Mathf::clamp01(img->fillAmount());
                if (fill <= 0) continue;
                // The picture is cut off from the right, not squeezed: with fill 0.25 a 200 wide
                // image ends 50 in, and u stops at 0.25 to match.
                x1 = x0 + (x1 - x0) * fill;
                u1 = fill;
            }
            TextureData* tex = nullptr;
            if (sprite) tex = pictureOf(sprite, sprite->width(), sprite->height(), sprite->pixels().rgba).get();
            const Vector2 p[4] = {toScreen(x0, y0), toScreen(x0, y1), toScreen(x1, y1), toScreen(x1, y0)};
            // Corners run bottom left, top left, top right, bottom right. The first pixel row is
            // the top one, so v is 0 at the top and 1 at the bottom.
            const Vector2 uv[4] = {{0, 1}, {0, 0}, {u1, 0}, {u1, 1}};
            quad(f, tex, p, uv, c, clip);
        } else if (auto* raw = dynamic_cast<RawImage*>(g)) {
            TextureData* tex = nullptr;
            if (Texture* t = raw->texture.get()) tex = pictureOf(t, t->width(), t->height(), t->pixels().rgba).get();
            const Vector2 p[4] = {toScreen(r.x, r.y), toScreen(r.x, r.y + r.height), toScreen(r.x + r.width, r.y + r.height),
                                  toScreen(r.x + r.width, r.y)};
            const Vector2 uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
            quad(f, tex, p, uv, c, clip);
        } else if (auto* t = dynamic_cast<Text*>(g)) {
            // Text is laid out in the upright screen rectangle, unlike images, which follow the
            // matrix corner by corner. Scale therefore has to be applied to the font size by hand;
            // a scale of zero counts as 1.
            Rect sr = rt->screenRect();
            float scale = std::abs(o.lossyScale().y);
            float px = std::max(1.0f, t->fontSize * (scale > 0 ? scale : 1));
            int a = static_cast<int>(t->alignment);
            // The alignment value is a cell in a 3 by 3 grid: the remainder picks the column and
            // the quotient the row. Value 5 gives hA 1 and vA 0.5, right and middle.
            float hA = (a % 3) * 0.5f, vA = (a / 3) * 0.5f;
            bool isCaretText = focused && focused->textComponent.get() == t;
            float cx = 0, cy = 0, ch = 0;
            text(f, Font::get(), t->text(), px, sr.x, H - (sr.y + sr.height), sr.width, sr.height, hA, vA, c, clip,
                 isCaretText ? &cx : nullptr, isCaretText ? &cy : nullptr, isCaretText ? &ch : nullptr);
            if (isCaretText) {
                caretX_ = cx;
                caretY_ = cy;
                // The caret blinks twice a second (it is shown on the first half).
                bool on = std::fmod(realNow(), 1.06) < 0.53;
                // Set in both halves of the blink, so callers see a steady answer while the field
                // has focus.
                caretShown_ = true;
                // The caret takes the text's colour at full opacity, and its width grows with the
                // font: 3 pixels at size 42, never under 2.
                if (on) rect(f, cx + 1, cy, std::max(2.0f, px / 14), ch, {c.r, c.g, c.b, 1}, clip);
            }
        }
        ++widgets_;
    }
    // The children, in order: later siblings lie over earlier ones.
    std::vector<GameObject*> children = o.children();
    // Parents are drawn before their children, so a child covers its parent's graphics.
    for (GameObject* ch : children) drawObject(f, *ch, clip, H);
}

void UiLayer::build(FrameData& f) {
    widgets_ = 0;
    caretShown_ = false;
    // Looked up once per build and kept in a member, so each drawObject() call compares against
    // the same field.
    drawFocus_ = focusedInputField();
    if (Engine::exists()) {
        for (Canvas* canvas : Canvas::activeCanvases()) drawObject(f, canvas->gameObject(), Clip{0, 0, 0, 0, false}, f.height);
        // Pictures of destroyed sprites and textures go.
        for (auto it = pictures_.begin(); it != pictures_.end();)
            it = it->second.asset ? std::next(it) : pictures_.erase(it);
    }
    // Runs without an engine too, and after the canvases so that adverts cover them.
    drawAdverts(f);
}

// ---------------------------------------------------------------- adverts

void UiLayer::drawAdverts(FrameData& f) {
    using namespace Ads;
    const float W = static_cast<float>(f.width), H = static_cast<float>(f.height);
    // Advert sizes are designed for a short side of 720 pixels. A 1280 by 720 frame gives 1, and
    // the floor of 0.4 keeps the texts readable in a tiny window.
    const float s = std::max(0.4f, std::min(W, H) / 720.0f);
    const Clip none{0, 0, 0, 0, false};
    Font& font = Font::get();

    bannerShown_ = Banner::isShowing();
    if (bannerShown_) {
        float w = std::min(W, 468 * s), h = 60 * s;
        float x = 0, y = 0;
        switch (Banner::position()) {
        case BannerPosition::TopLeft: break;
        case BannerPosition::TopCenter: x = (W - w) / 2; break;
        case BannerPosition::TopRight: x = W - w; break;
        case BannerPosition::BottomLeft: y = H - h; break;
        case BannerPosition::BottomCenter: x = (W - w) / 2, y = H - h; break;
        case BannerPosition::BottomRight: x = W - w, y = H - h; break;
        case BannerPosition::Center: x = (W - w) / 2, y = (H - h) / 2; break;
        }
        // This rectangle stays as it was once the banner is gone; bannerShown_ tells whether it
        // counts.
        banner_ = {"Banner", x, y, w, h};
        const auto& games = Advertisement::creatives();
        // Moves to the next name every 8 seconds: at 20 seconds with three names the index is 2.
        // The empty list is handled first because the remainder by zero is undefined.
        std::string game = games.empty() ? std::string("Tolvane Drive") : games[static_cast<std::size_t>(realNow() / 8) % games.size()];
        rect(f, x, y, w, h, {0.08f, 0.1f, 0.18f, 0.96f}, none);
        rect(f, x, y, 6 * s, h, {1.0f, 0.62f, 0.1f, 1}, none);
        rect(f, x + w - 34 * s, y + 6 * s, 28 * s, 16 * s, {1.0f, 0.8f, 0.2f, 1}, none);
        text(f, font, "Ad", 12 * s, x + w - 34 * s, y + 6 * s, 28 * s, 16 * s, 0.5f, 0.5f, {0.1f, 0.1f, 0.1f, 1}, none);
        text(f, font, "Play " + game + " - free now", 22 * s, x + 18 * s, y, w - 60 * s, h, 0, 0.5f, Color::white(), none);
    }

    // Cleared before the early return below, so no button remains to be hit once the advert has
    // closed.
    buttons_.clear();
    bool showing = Advertisement::isShowing();
    // The clock starts when an advert appears, and again when the placement changes while one is
    // showing.
    if (showing && (!advertShown_ || advertPlacement_ != Advertisement::showingPlacement())) {
        advertStarted_ = realNow();
        advertPlacement_ = Advertisement::showingPlacement();
    }
    advertShown_ = showing;
    if (!showing) {
        advertPlacement_.clear();
        return;
    }
    bool rewarded = advertPlacement_ == "rewardedVideo";
    float elapsed = static_cast<float>(realNow() - advertStarted_);
    float length = StoredSettings::isOpen() ? StoredSettings::getFloat(Advertisement::kShowSecondsKey, 5.0f) : 5.0f;

    rect(f, 0, 0, W, H, {0, 0, 0, 0.88f}, none);
    // The panel is limited by both the frame and the design size. At 1280 by 720 it is 900 by 520,
    // placed at 190, 100.
    float cw = std::min(W * 0.8f, 900 * s), chh = std::min(H * 0.75f, 520 * s);
    float cx = (W - cw) / 2, cy = (H - chh) / 2;
    rect(f, cx, cy, cw, chh, {0.14f, 0.19f, 0.32f, 1}, none);
    rect(f, cx, cy, cw, 8 * s, {1.0f, 0.62f, 0.1f, 1}, none);
    text(f, font, rewarded ? "REWARDED ADVERT" : "ADVERTISEMENT", 18 * s, cx + 24 * s, cy + 24 * s, cw, 30 * s, 0, 0,
         {0.75f, 0.8f, 0.9f, 1}, none);
    const std::string& creative = Advertisement::showingCreative();
    text(f, font, creative.empty() ? std::string("Tolvane Drive") : creative, 56 * s, cx, cy + chh * 0.3f, cw, 80 * s, 0.5f, 0.5f,
         Color::white(), none);
    text(f, font, "A game from the makers of Tolvane Drive. Play it free!", 24 * s, cx + 40 * s, cy + chh * 0.3f + 90 * s,
         cw - 80 * s, 80 * s, 0.5f, 0, {0.85f, 0.88f, 0.95f, 1}, none);
    if (rewarded) {
        text(f, font, "Watch to the end for your reward", 20 * s, cx, cy + chh - 90 * s, cw, 30 * s, 0.5f, 0.5f,
             {1.0f, 0.8f, 0.3f, 1}, none);
    }
    // Progress of the advert.
    float barW = cw - 48 * s;
    // With length 5 and 2 seconds gone the bar is 0.4 full. A length of zero would divide by zero,
    // so it draws no progress at all.
    float t = length > 0 ? Mathf::clamp01(elapsed / length) : 0;
    rect(f, cx + 24 * s, cy + chh - 40 * s, barW, 10 * s, {0.3f, 0.34f, 0.45f, 1}, none);
    if (length > 0) rect(f, cx + 24 * s, cy + chh - 40 * s, barW * t, 10 * s, {1.0f, 0.62f, 0.1f, 1}, none);

    // Buttons: a rewarded advert can be skipped (no reward); the close button ends it
    // with its configured result (an interstitial at once, a rewarded one once watched).
    float bw = 130 * s, bh = 48 * s;
    // A rewarded advert of 5 seconds offers Skip until second 5 and Close from then on; with no
    // length set the wait is 3 seconds. Exactly one of the two buttons exists at a time, both in
    // the same place.
    bool closeAllowed = !rewarded || (length > 0 ? elapsed >= length : elapsed >= 3.0f);
    if (rewarded && !closeAllowed) buttons_.push_back({"Skip", cx + cw - bw - 16 * s, cy + 20 * s, bw, bh});
    if (closeAllowed) buttons_.push_back({"Close", cx + cw - bw - 16 * s, cy + 20 * s, bw, bh});
    for (const Button& b : buttons_) {
        bool pressed = pressedButton_ == b.label;
        rect(f, b.x, b.y, b.w, b.h, pressed ? Color{0.75f, 0.45f, 0.05f, 1} : Color{0.95f, 0.95f, 0.97f, 1}, none);
        text(f, font, b.label == "Close" ? "Close  X" : "Skip  >>", 22 * s, b.x, b.y, b.w, b.h, 0.5f, 0.5f,
             {0.1f, 0.1f, 0.15f, 1}, none);
    }
}

// ---------------------------------------------------------------- events

void UiLayer::beginEvents(InputMapper& input) {
    bool showing = Ads::Advertisement::isShowing();
    // An advert that appears under a finger: the game's pointers end without a click.
    if (showing && !advertWasShowing_) input.releaseAll();
    if (!showing) pressedButton_.clear();
    advertWasShowing_ = showing;

    InputField* field = focusedInputField();
    focusedField_ = field;
    bool want = field != nullptr;
    // SDL is called only on a change, except the first time, when its own starting state is not
    // assumed.
    if (!textInputKnown_ || want != textInput_) {
        if (want) SDL_StartTextInput();
        else SDL_StopTextInput();
        textInput_ = want;
        textInputKnown_ = true;
    }
}

// The focused field is served before the advert check, so typed text still reaches it while an
// advert shows. Returning true means the caller must not pass the event on.
bool UiLayer::takeEvent(const SDL_Event& e, int windowW, int windowH, int pixelW, int pixelH) {
    if (auto* field = dynamic_cast<InputField*>(focusedField_.get())) {
        if (e.type == SDL_TEXTINPUT) {
            // The field edits bytes, so it gets the characters of one byte only.
            std::string typed;
            for (const char* c = e.text.text; *c; ++c)
                if (*c >= 0x20 && *c < 0x7F) typed += *c;
            // Focus is tested again because an earlier event of this frame may have ended it. The
            // text is swallowed either way.
            if (!typed.empty() && field->isFocused()) field->type(typed);
            return true;
        }
        // Typed characters come as text; their keys do not also drive the game.
        if (e.type == SDL_KEYDOWN && typingKey(e.key.keysym.scancode) && !(e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT)))
            return true;
    }
    if (!Ads::Advertisement::isShowing()) return false;
    // Mouse positions come in window units while buttons are stored in pixels. A 1280 wide window
    // with 2560 pixels gives sx 2, so a click at 100 lands on 200. Finger positions run from 0 to
    // 1 and are scaled by the pixel size directly.
    float sx = static_cast<float>(pixelW) / std::max(1, windowW), sy = static_cast<float>(pixelH) / std::max(1, windowH);
    float x = 0, y = 0;
    int phase = 0; // 1 down, 2 up, 3 move
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // SDL also reports touches as mouse events; those are dropped because the finger events
        // below already handle them, and one tap would count twice.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return true;
        x = e.button.x * sx, y = e.button.y * sy;
        phase = e.type == SDL_MOUSEBUTTONDOWN ? 1 : 2;
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
        x = e.tfinger.x * pixelW, y = e.tfinger.y * pixelH;
        phase = e.type == SDL_FINGERDOWN ? 1 : 2;
        break;
    case SDL_MOUSEMOTION:
    case SDL_FINGERMOTION:
    case SDL_MOUSEWHEEL: return true;
    // Keys, window events and the rest still go to the game's own handling during an advert.
    default: return false;
    }
    const Button* hit = nullptr;
    for (const Button& b : buttons_)
        if (b.contains(x, y)) hit = &b;
    if (phase == 1) {
        pressedButton_ = hit ? hit->label : std::string();
    } else if (phase == 2) {
        std::string label = hit ? hit->label : std::string();
        // A click counts only if press and release fall on the same label. If Skip turns into
        // Close while the finger is down, the release does nothing, so the player does not trigger
        // a button they never pressed.
        if (!label.empty() && label == pressedButton_) {
            if (label == "Skip") Ads::Advertisement::close(Ads::ShowResult::Skipped);
            else Ads::Advertisement::close();
        }
        pressedButton_.clear();
    }
    return true;
}

} // namespace Tolvane::Platform
