/*
 * Gives a test a temporary data directory and a new engine over it, then advances the game by hand
 * in fixed steps for a number of frames, a time or until a condition holds.
 */
#pragma once
// An engine over the game's assets with a fresh store, and frame helpers.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/app/Application.h"
#include "platform/engine/Core.h"
#include "support/test_support.h"

namespace Tolvane::Testing {

class PursuitTest : public ::testing::Test {
protected:
    // The data path is set before the engine is built, so the engine starts on this test's store.
    void SetUp() override {
        Platform::Application::persistentDataPath(dir.path());
        engine = std::make_unique<Platform::Engine>();
    }
    void TearDown() override { engine.reset(); }

    void frames(int n, float step = 1.0f / 60.0f) { engine->runFrames(n, step); }
    // The added half rounds to the nearest frame: 0.3 s gives 18.
    void seconds(float s) { frames(static_cast<int>(s * 60.0f + 0.5f)); }
    // The condition is checked after each frame, so success returns at least 1 and -1 means the
    // limit ran out.
    int framesUntil(const std::function<bool()>& condition, int limit = 1200) {
        for (int i = 1; i <= limit; ++i) {
            engine->frame(1.0f / 60.0f);
            if (condition()) return i;
        }
        return -1;
    }

    TempDir dir;
    std::unique_ptr<Platform::Engine> engine;
};

} // namespace Tolvane::Testing
