#pragma once
// The kits' tests: an engine with input and the event system (the UI fixture), plus
// helpers for joysticks on a 1000 x 500 screen and for flat ground.

#include <gtest/gtest.h>

#include <string>

#include "platform/bicycle/Bicycle.h"
#include "platform/joystick/Joystick.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "ui/ui_fixture.h"

namespace Tolvane::Testing {

// A game-like subclass: writes the bicycle's hub from the stick and clears it on release.
class HubStick : public FixedJoystick {
public:
    Ref<controlHub> outsideControls;
    void update() override {
        if (!outsideControls) return;
        outsideControls->Horizontal = Horizontal();
        outsideControls->Vertical = Vertical();
    }
    void onPointerUp(const PointerEventData& e) override {
        FixedJoystick::onPointerUp(e);
        if (outsideControls) outsideControls->clear();
    }
};

class KitsTest : public UiTest {
protected:
    void TearDown() override {
        FixedJoystick::input = {};
        FloatingJoystick::onPointerDownEvent.clear();
        FloatingJoystick::onPointerUpEvent.clear();
        Input::releaseAll();
        UiTest::TearDown();
    }

    // Screen pixels of a point given from the screen's centre.
    static Vector2 at(float x, float y) { return {500 + x, 250 + y}; }

    // A joystick of type T on `holder`: a background `size` big at `centre` (from the
    // parent's centre) with a knob child in its middle.
    template <class T>
    T* joystick(GameObject* parent, const std::string& name, Vector2 centre, Vector2 size = {200, 200}) {
        GameObject* bg = makeImage(parent, name, centre, size);
        GameObject* knob = makeImage(bg, name + "Knob", {0, 0}, {50, 50});
        T* j = bg->addComponent<T>();
        j->background = bg->getComponent<Image>();
        j->handle = knob->getComponent<Image>();
        return j;
    }

    void finger(int id, Vector2 p, TouchPhase phase) { touches({touch(id, p, phase)}); }

    GameObject* flatGround(float size = 400) {
        GameObject* g = GameObject::create("Ground");
        g->position({0, -0.5f, 0});
        g->addComponent<BoxCollider>()->size = {size, 1, size};
        return g;
    }
};

} // namespace Tolvane::Testing
