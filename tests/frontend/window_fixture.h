#pragma once
// The desktop front-end opened in the test process on SDL's offscreen video driver
// (a real OpenGL ES context without a display), with an engine and an empty world.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Core.h"
#include "platform/frontend/SdlFrontEnd.h"
#include "platform/input/Input.h"
#include "platform/store/StoredSettings.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "support/driver_leaks.h"
#include "frontend/scoped_env.h"
#include "support/test_support.h"

namespace Tolvane::Testing {

using namespace Tolvane::Platform;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("SDL_VIDEODRIVER", "offscreen");
        env.set("TOLVANE_AUDIO", "0");
        env.set("TOLVANE_VSYNC", "0");
        env.set("TOLVANE_WINDOW", "800x600");
        StoredSettings::open(dir.file("settings.db"));
        front = std::make_unique<SdlFrontEnd>();
        std::string message;
        ASSERT_TRUE(front->open(RunOptions{}, message)) << message;
        pinLoadedLibraries();
        engine = std::make_unique<Engine>();
        engine->addSystem(&input);
        world = Worlds::createEmpty("WindowWorld");
    }
    void TearDown() override {
        if (front) front->close();
        if (engine) engine->removeSystem(&input);
        engine.reset();
        StoredSettings::close();
        Input::releaseAll(); // no key or finger of this test is still down in the next
        env.restore();
    }
    // One frame as the runner runs it.
    void frame() {
        ASSERT_TRUE(front->pumpEvents());
        engine->frame(1.0f / 60.0f);
        front->present();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    static void push(SDL_Event e) { SDL_PushEvent(&e); }
    static void click(float x, float y) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(x);
        e.button.y = static_cast<int>(y);
        push(e);
        e.type = SDL_MOUSEBUTTONUP;
        push(e);
    }
    static void windowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        push(e);
    }
    // What the window shows now: pixels by window position, y from the top.
    struct Picture {
        std::vector<std::uint8_t> rgba;
        int w = 0, h = 0;
        std::array<int, 3> at(int x, int y) const {
            if (x < 0 || y < 0 || x >= w || y >= h) return {-1, -1, -1};
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            return {p[0], p[1], p[2]};
        }
    };
    Picture grab() {
        Picture p;
        EXPECT_TRUE(front->capture(p.rgba, p.w, p.h));
        return p;
    }
    std::array<int, 3> pixel(int x, int y) { return grab().at(x, y); }

    // A canvas over the screen at one canvas unit per pixel.
    GameObject* canvas() {
        auto* c = GameObject::create("Canvas");
        c->addComponent<RectTransform>();
        c->addComponent<Canvas>();
        return c;
    }
    // A widget placed by its top-left corner in window pixels.
    GameObject* widget(GameObject* parent, const std::string& name, float x, float y, float w, float h) {
        auto* o = GameObject::create(name);
        o->setParent(parent, false);
        auto* rt = o->addComponent<RectTransform>();
        rt->anchorMin({0, 1});
        rt->anchorMax({0, 1});
        rt->pivot({0, 1});
        rt->anchoredPosition({x, -y});
        rt->sizeDelta({w, h});
        return o;
    }

    ScopedEnv env;
    TempDir dir;
    std::unique_ptr<SdlFrontEnd> front;
    std::unique_ptr<Engine> engine;
    InputSystem input;
    World* world = nullptr;
};

} // namespace Tolvane::Testing
