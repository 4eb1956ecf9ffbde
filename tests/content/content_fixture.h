#pragma once
// A fresh engine per test over the game's own assets folder, with the layer names of
// the build list and a flat ground whose top is at y 0. The physics helpers live in
// physics_helpers.cpp: the physics and render headers do not go into one file.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/Core.h"

namespace Tolvane::Testing {

using namespace Tolvane::Platform;

inline std::string gameAssets() {
    return std::filesystem::weakly_canonical(std::filesystem::path(TOLVANE_TEST_DATA) / ".." / ".." / "assets").string();
}

// The box collider of an object, as far as the tests look at it.
struct BoxInfo {
    bool exists = false;
    bool trigger = false;
    Vector3 size;
};
BoxInfo boxColliderOf(const GameObject* o);
// The game's scripts on a car and the smoke and fire point they use.
struct CarScripts {
    bool vehicleScript = false;
    bool arenaPlayerScript = false;
    GameObject* particlePos = nullptr;
};
CarScripts carScriptsOf(const GameObject* car);

class ContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<Engine>();
        Worlds::createEmpty("ContentWorld");
        Resources::root(gameAssets());
        Worlds::loadBuildList();
    }
    void TearDown() override { engine.reset(); }

    GameObject* flatGround();
    GameObject* spawn(const std::string& path, Vector3 at = {0, 0, 0}) {
        const Template* t = Resources::load<Template>(path);
        EXPECT_NE(t, nullptr) << path;
        return t ? t->instantiate(at, Quaternion::identity()) : nullptr;
    }
    void steps(int n) { engine->runFrames(n, 0.02f); }

    std::unique_ptr<Engine> engine;
};

} // namespace Tolvane::Testing
