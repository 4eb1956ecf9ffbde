// The front-end in a real (offscreen) window: what it draws, how the window's focus
// pauses the game, and how mouse, fingers and keys reach the widgets.

#include <array>

#include "frontend/window_fixture.h"
#include "platform/app/Application.h"
#include "platform/frontend/UiLayer.h"
#include "platform/render/Font.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Selectable.h"

namespace Tolvane::Testing {

namespace {

class PauseRecorder : public Component {
public:
    std::vector<bool> calls;
    void onApplicationPause(bool paused) override { calls.push_back(paused); }
};

bool near(std::array<int, 3> px, int r, int g, int b, int tolerance = 40) {
    return std::abs(px[0] - r) <= tolerance && std::abs(px[1] - g) <= tolerance && std::abs(px[2] - b) <= tolerance;
}

} // namespace

TEST_F(WindowTest, DrawsTheWorldThroughItsCamera) {
    EXPECT_EQ(front->pixelWidth(), 800);
    EXPECT_EQ(front->pixelHeight(), 600);
    auto* cam = GameObject::create("Main Camera");
    cam->tag("MainCamera");
    auto* c = cam->addComponent<Camera>();
    c->clearFlags = Camera::ClearFlags::SolidColor;
    c->backgroundColor = {0, 0, 1, 1};
    auto* boxObj = GameObject::create("Box");
    boxObj->position({0, 0, 5});
    auto* box = boxObj->addComponent<MeshRenderer>();
    box->color = Color::red();
    box->unlit = true;
    for (int level : {0, 3}) {
        QualitySettings::setQualityLevel(level);
        frames(2);
        SCOPED_TRACE("quality " + std::to_string(level));
        auto centre = pixel(400, 300);
        auto corner = pixel(20, 20);
        EXPECT_TRUE(near(centre, 255, 0, 0)) << centre[0] << "," << centre[1] << "," << centre[2];
        EXPECT_TRUE(near(corner, 0, 0, 255)) << corner[0] << "," << corner[1] << "," << corner[2];
    }
    // Glass lets the colour behind it through.
    box->color = {1, 0, 0, 0.5f};
    frames(2);
    auto glass = pixel(400, 300);
    EXPECT_TRUE(near(glass, 128, 0, 128, 30)) << glass[0] << "," << glass[1] << "," << glass[2];
}

TEST_F(WindowTest, LosingFocusOrMinimisingPausesTheGame) {
    auto* rec = GameObject::create("Listener")->addComponent<PauseRecorder>();
    frame();
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    frame();
    EXPECT_TRUE(Application::isPaused());
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    frame();
    EXPECT_FALSE(Application::isPaused());
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    frame();
    EXPECT_TRUE(Application::isPaused());
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    frame();
    EXPECT_FALSE(Application::isPaused());
    EXPECT_EQ(rec->calls, (std::vector<bool>{true, false, true, false}));
    // A pause raised by the game itself is not undone by the window.
    Application::pause(true);
    frames(3);
    EXPECT_TRUE(Application::isPaused());
    Application::pause(false);
}

TEST_F(WindowTest, FocusLossLetsGoOfHeldKeys) {
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.keysym.scancode = SDL_SCANCODE_UP;
    push(down);
    frame();
    EXPECT_TRUE(Input::getKey(KeyCode::UpArrow));
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    frame();
    EXPECT_FALSE(Input::getKey(KeyCode::UpArrow)); // the key-up went to another window
}

TEST_F(WindowTest, AMousePressIsATouchAndOneWidgetPress) {
    GameObject* ui = canvas();
    GameObject* b = widget(ui, "Start_Button", 100, 100, 200, 80);
    b->addComponent<Image>()->color(Color::green());
    auto* button = b->addComponent<Button>();
    int clicks = 0;
    auto subscription = button->onClick.add([&] { ++clicks; });
    frame();

    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 200;
    e.button.y = 140;
    push(e);
    frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(Input::getTouch(0).position.y, 600 - 140);
    auto pressed = EventSystem::current().pressedObjects();
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0], b);
    e.type = SDL_MOUSEBUTTONUP;
    push(e);
    frames(2);
    EXPECT_EQ(clicks, 1);

    // A finger on the touch screen presses it the same way; a press beside it does not.
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 42;
    f.tfinger.x = 150.0f / 800;
    f.tfinger.y = 120.0f / 600;
    push(f);
    frame();
    f.type = SDL_FINGERUP;
    push(f);
    frames(2);
    EXPECT_EQ(clicks, 2);
    click(500, 400);
    frames(2);
    EXPECT_EQ(clicks, 2);
    // And it is drawn where it is placed.
    auto inside = pixel(200, 140), outside = pixel(350, 140);
    EXPECT_TRUE(near(inside, 0, 255, 0, 10));
    EXPECT_FALSE(near(outside, 0, 255, 0, 60));
}

TEST_F(WindowTest, AFocusedInputFieldTakesTypedTextAndShowsACaret) {
    GameObject* ui = canvas();
    GameObject* f = widget(ui, "Name", 50, 50, 300, 60);
    f->addComponent<Image>()->color(Color::white());
    GameObject* label = widget(f, "Text", 0, 0, 300, 60);
    auto* text = label->addComponent<Text>();
    text->fontSize = 30;
    text->alignment = Text::Alignment::MiddleLeft;
    text->color(Color::black());
    auto* field = f->addComponent<InputField>();
    field->textComponent = text;
    frame();
    click(100, 80); // a click focuses it (text entry starts on the next frame)
    frames(3);
    ASSERT_TRUE(field->isFocused());
    EXPECT_TRUE(SDL_IsTextInputActive());

    // The key goes to the field as text, not to the game as a key.
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.scancode = SDL_SCANCODE_W;
    push(k);
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    std::snprintf(t.text.text, sizeof t.text.text, "%s", "Wa7\xC3\xA9!");
    push(t);
    frame();
    EXPECT_EQ(field->text(), "Wa7!");
    EXPECT_FALSE(Input::getKey(KeyCode::W));
    // Editing keys still work through the field.
    SDL_Event bs{};
    bs.type = SDL_KEYDOWN;
    bs.key.keysym.scancode = SDL_SCANCODE_BACKSPACE;
    push(bs);
    frame();
    EXPECT_EQ(field->text(), "Wa7");
    frame();
    ASSERT_NE(front->ui(), nullptr);
    EXPECT_TRUE(front->ui()->caretShown());
    EXPECT_GT(front->ui()->caretX(), 55); // after the text
    // Return ends the edit; text entry stops and keys drive the game again.
    bs.key.keysym.scancode = SDL_SCANCODE_RETURN;
    push(bs);
    frames(2);
    EXPECT_FALSE(field->isFocused());
    EXPECT_FALSE(SDL_IsTextInputActive());
    push(k);
    frame();
    EXPECT_TRUE(Input::getKey(KeyCode::W));
}

TEST_F(WindowTest, TextUsesTheFontFromTheSettingOrAVisibleBlockFont) {
    // The default folder holds the DejaVu fonts.
    EXPECT_TRUE(Font::get().loaded()) << Font::folder();
    Font::Layout l;
    Font::get().layout("Tolvane", 32, 0, 0, l);
    EXPECT_TRUE(l.texture);
    EXPECT_EQ(l.quads.size(), 7u);

    // A folder without the font: one log line, and text still drawn.
    Font::clear();
    StoredSettings::setString(Font::kFolderKey, dir.path());
    LogCapture log;
    GameObject* ui = canvas();
    GameObject* w = widget(ui, "Label", 100, 100, 400, 80);
    auto* text = w->addComponent<Text>();
    text->text("START");
    text->fontSize = 40;
    text->color(Color::white());
    frames(3);
    EXPECT_FALSE(Font::get().loaded());
    int lines = 0;
    for (const auto& line : log.lines()) lines += line.text.find("drawing text with the built-in block font") != std::string::npos;
    EXPECT_EQ(lines, 1);
    int white = 0;
    Picture pic = grab();
    for (int y = 100; y < 180; y += 2)
        for (int x = 100; x < 500; x += 2) white += near(pic.at(x, y), 255, 255, 255, 30);
    EXPECT_GT(white, 20);
    Font::clear();
}

} // namespace Tolvane::Testing
