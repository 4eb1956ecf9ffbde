#pragma once
// A fresh engine on the game's own assets folder, with helpers to load a world and
// run physics steps.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "modes/traffic/TrafficGame.h"
#include "platform/engine/Core.h"
#include "platform/physics/Physics.h"

namespace Tolvane::Testing {

using namespace Tolvane::Platform;

inline std::string gameAssetsDir() {
    return std::filesystem::weakly_canonical(std::filesystem::path(TOLVANE_TEST_DATA) / ".." / ".." / "assets").string();
}
inline std::string testDataDir() { return std::filesystem::weakly_canonical(TOLVANE_TEST_DATA).string(); }

class WorldsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // What start-up gives the traffic worlds' kit in the game.
        setUpTrafficGame();
        engine = std::make_unique<Engine>();
        Resources::root(gameAssetsDir());
        ASSERT_TRUE(Worlds::loadBuildList());
    }
    void TearDown() override {
        engine.reset();
        Physics::groundLayers(0);
    }
    // Loads a world of the build list into a fresh engine and runs its first frame (the
    // looks build); none when the world's scripts moved on to another world.
    World* load(const std::string& name) {
        engine.reset();
        engine = std::make_unique<Engine>();
        Worlds::load(name);
        engine->runFrames(1, 0.02f);
        World* w = Worlds::byName(name);
        if (w) Worlds::setActive(w);
        return w;
    }
    void steps(int n) { engine->runFrames(n, 0.02f); }

    std::unique_ptr<Engine> engine;
};

} // namespace Tolvane::Testing
