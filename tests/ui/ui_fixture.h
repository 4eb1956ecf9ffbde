#pragma once
// An engine with input and the UI's event system per test, a canvas of a known
// screen size, and helpers to build widgets and to write screen files.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Core.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiScenario.h"

namespace Tolvane::Testing {

using namespace Tolvane::Platform;

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input::screenSize(1000, 500);
        Input::setTouches({});
        engine = std::make_unique<Engine>();
        engine->addSystem(&input);
        EventSystem::install();
        registerUiScenario();
        world = Worlds::createEmpty("UiWorld");
    }
    void TearDown() override { engine.reset(); }
    void frames(int n, float dt = 1.0f / 60.0f) { engine->runFrames(n, dt); }

    // A root canvas without scaling: canvas units are screen pixels.
    GameObject* makeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
        GameObject* o = GameObject::create(name);
        o->addComponent<RectTransform>();
        Canvas* c = o->addComponent<Canvas>();
        c->sortingOrder = sortingOrder;
        return o;
    }
    // A widget with an image, `size` big, its centre `at` from the parent's centre.
    GameObject* makeImage(GameObject* parent, const std::string& name, Vector2 at, Vector2 size) {
        GameObject* o = GameObject::create(name);
        o->setParent(parent, false);
        RectTransform* r = o->addComponent<RectTransform>();
        r->sizeDelta(size);
        r->anchoredPosition(at);
        o->addComponent<Image>();
        return o;
    }
    void touches(std::vector<Touch> t) {
        Input::setTouches(std::move(t));
        frames(1);
    }
    static Touch touch(int finger, Vector2 at, TouchPhase phase) {
        Touch t;
        t.fingerId = finger;
        t.position = at;
        t.phase = phase;
        return t;
    }

    InputSystem input;
    std::unique_ptr<Engine> engine;
    World* world = nullptr;
};

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

} // namespace Tolvane::Testing
