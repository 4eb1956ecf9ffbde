/*
 * Sets up a fresh engine and world for each test and turns the scene into frame data that can be
 * checked without a graphics device. A test places objects in the active world, calls frame() to
 * step the engine by a sixtieth of a second, then build() to fill the shared `data`. build()
 * returns a reference into `data`, so the next build changes what an earlier result shows.
 */
#pragma once
// An engine with an empty world, a camera at the origin looking along +Z, and helpers
// to place renderers.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/app/Application.h"
#include "platform/engine/Core.h"
#include "platform/input/Input.h"
#include "platform/render/Renderer.h"

namespace Tolvane::Testing {

using namespace Tolvane::Platform;

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<Engine>();
        world = Worlds::createEmpty("RenderWorld");
    }
    void TearDown() override { engine.reset(); }

    Camera* camera(const std::string& name = "Main Camera", Vector3 pos = {0, 0, 0}, bool mainTag = true) {
        auto* o = GameObject::create(name);
        if (mainTag) o->tag("MainCamera");
        o->position(pos);
        return o->addComponent<Camera>();
    }
    MeshRenderer* box(const std::string& name, Vector3 pos, Color c = Color::white(), const char* mesh = "Box") {
        auto* o = GameObject::create(name);
        o->position(pos);
        auto* r = o->addComponent<MeshRenderer>();
        r->mesh = mesh;
        r->color = c;
        return r;
    }
    void frame() { engine->frame(1.0f / 60.0f); }
    // The view of the first camera after building a frame.
    const ViewData& build(int w = 1280, int h = 720) {
        renderer.build(w, h, data);
        // Expects a view, so a test of a world without a camera calls renderer.build() itself.
        EXPECT_GE(data.viewCount, 1u);
        return data.views[0];
    }
    // Finds an object by its mesh and its x and z within a millimetre. Height is not compared, so
    // objects sharing a mesh need different x or z to be told apart.
    static bool drawn(const ViewData& v, const MeshRenderer* r) {
        auto has = [&](const std::vector<DrawItem>& items) {
            for (const auto& it : items)
                if (it.mesh == const_cast<MeshRenderer*>(r)->meshData().get() &&
                    std::abs(it.model.m[3][0] - r->gameObject().position().x) < 1e-3f &&
                    std::abs(it.model.m[3][2] - r->gameObject().position().z) < 1e-3f)
                    return true;
            return false;
        };
        return has(v.opaque) || has(v.transparent);
    }

    std::unique_ptr<Engine> engine;
    World* world = nullptr;
    Renderer renderer;
    FrameData data;
};

} // namespace Tolvane::Testing
