#pragma once
// An engine on the game's real assets with a fresh data folder, for the tests of
// the game flow. Each test case runs in its own process, so the process-wide
// managers start fresh.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/Application.h"
#include "platform/engine/Core.h"
#include "platform/store/StoredSettings.h"
#include "support/test_support.h"

namespace Tolvane::Testing {

using namespace Tolvane::Platform;

class SpineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application::persistentDataPath(dir.path());
        engine = std::make_unique<Engine>();
    }
    void TearDown() override { engine.reset(); }

    void frames(int n) { engine->runFrames(n, 1.0f / 60.0f); }
    // Runs frames until the condition holds; the number of frames run, or -1.
    int framesUntil(const std::function<bool()>& condition, int limit = 600) {
        for (int i = 1; i <= limit; ++i) {
            engine->frame(1.0f / 60.0f);
            if (condition()) return i;
        }
        return -1;
    }
    // Runs frames until the condition holds and records the loaded worlds after each.
    std::vector<std::string> worldTrail(const std::function<bool()>& until, int limit = 600) {
        std::vector<std::string> trail;
        for (int i = 0; i < limit; ++i) {
            engine->frame(1.0f / 60.0f);
            std::string names;
            for (const auto& n : Worlds::loadedNames()) names += (names.empty() ? "" : "+") + n;
            if (trail.empty() || trail.back() != names) trail.push_back(names);
            if (until()) break;
        }
        return trail;
    }

    TempDir dir;
    std::unique_ptr<Engine> engine;
};

} // namespace Tolvane::Testing
