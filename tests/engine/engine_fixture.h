/*
 * SetUp empties the call list before it makes the engine and then the world, so a test finds in
 * calls() only what happened since, in order; what components record while TearDown drops the
 * engine is cleared by the next SetUp.
 */
#pragma once
// A fresh engine with an empty world per test, and a component that records its calls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Core.h"

namespace Tolvane::Testing {

using namespace Tolvane::Platform;

// An inline function has one static for the whole program, so the test files that include this
// header share one list.
inline std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
}

// Records "<object>.<callback>" for each life-cycle callback.
class Recorder : public Component {
public:
    std::string label;
    void awake() override { rec("awake"); }
    void onEnable() override { rec("onEnable"); }
    void start() override { rec("start"); }
    void update() override { rec("update"); }
    void fixedUpdate() override { rec("fixedUpdate"); }
    void lateUpdate() override { rec("lateUpdate"); }
    void onDisable() override { rec("onDisable"); }
    void onDestroy() override { rec("onDestroy"); }
    void rec(const char* what) { calls().push_back(name() + "." + what); }
    std::string name() const { return label.empty() ? gameObject().name() : label; }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls().clear();
        engine = std::make_unique<Engine>();
        world = Worlds::createEmpty("TestWorld");
    }
    void TearDown() override { engine.reset(); }
    void frames(int n, float dt = 1.0f / 60.0f) { engine->runFrames(n, dt); }
    // Keeps the order of the calls; the fragment may match the object's name or the callback's.
    static std::vector<std::string> only(const std::string& fragment) {
        std::vector<std::string> out;
        for (auto& c : calls())
            if (c.find(fragment) != std::string::npos) out.push_back(c);
        return out;
    }

    std::unique_ptr<Engine> engine;
    // Not owned here, and not to be used once TearDown has reset the engine.
    World* world = nullptr;
};

} // namespace Tolvane::Testing
