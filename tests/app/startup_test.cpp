// The game's start-up list and the order in which the engine's systems run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Startup.h"
#include "platform/ads/Advertisement.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/tween/Tween.h"
#include "platform/ui/EventSystem.h"
#include "support/test_support.h"

using namespace Tolvane::Platform;

namespace {

// Where the fake systems write their calls: the log of the running test. It is null between tests,
// so a fake may be driven only between SetUp and TearDown.
std::vector<std::string>* calls = nullptr;

// An engine system that does nothing but record its name and the step it was called for, so the
// order of a whole frame can be compared as a list of strings.
class FakeSystem final : public EngineSystem {
public:
    FakeSystem(FramePhase phase, std::string name) : phase_(phase), name_(std::move(name)) {}
    FramePhase phase() const override { return phase_; }
    void beginFrame() override { calls->push_back(name_ + ".begin"); }
    void physicsStep(float) override { calls->push_back(name_ + ".physics"); }
    void endFrame() override { calls->push_back(name_ + ".end"); }

private:
    FramePhase phase_;
    std::string name_;
};

// One fake for each of the seven phases, declared in phase order. Tests pass them in whatever
// order or number they need.
struct Fakes {
    FakeSystem input{FramePhase::Input, "input"}, network{FramePhase::Network, "network"},
        ui{FramePhase::Interface, "ui"}, tweens{FramePhase::Tweens, "tweens"}, physics{FramePhase::Physics, "physics"},
        audio{FramePhase::Audio, "audio"}, adverts{FramePhase::Adverts, "adverts"};
};

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { calls = &log; }
    void TearDown() override { calls = nullptr; }
    std::vector<std::string> log;
};

// The frame calls the systems by phase, not in the order they were listed, and a
// system that joins on first use takes its phase's place.
TEST_F(StartupTest, FrameCallsSystemsInPhaseOrder) {
    Engine engine;
    Fakes f;
    // Listed out of phase order on purpose: had the engine kept the order of the list, the log
    // would open with "adverts.begin".
    ASSERT_EQ(engine.startSystems({&f.adverts, &f.physics, &f.input, &f.audio, &f.tweens, &f.ui, &f.network}), "");
    engine.addSystem(&f.tweens); // again: nothing changes
    engine.frame(0.02f);         // one physics step
    // Seven begins, seven physics calls and seven ends, 21 entries in all. A second physics step
    // would add seven more, and a doubled tweens system would add three.
    const std::vector<std::string> expected = {
        "input.begin",   "network.begin", "ui.begin",  "tweens.begin", "physics.begin", "audio.begin", "adverts.begin",
        "input.physics", "network.physics", "ui.physics", "tweens.physics", "physics.physics", "audio.physics",
        "adverts.physics", "input.end", "network.end", "ui.end", "tweens.end", "physics.end", "audio.end", "adverts.end",
    };
    EXPECT_EQ(log, expected);

    // Leaving and joining again (first use) puts it back at its phase's place.
    engine.removeSystem(&f.tweens);
    engine.addSystem(&f.tweens);
    EXPECT_EQ(engine.systems(),
              (std::vector<EngineSystem*>{&f.input, &f.network, &f.ui, &f.tweens, &f.physics, &f.audio, &f.adverts}));
}

// A refused list must leave no part of itself behind: whatever is wrong with it, the engine holds
// afterwards exactly the systems it held before the call.
TEST_F(StartupTest, WrongSystemListsAreRefusedWhole) {
    Fakes f;
    FakeSystem secondAudio(FramePhase::Audio, "audio2");
    struct Case {
        const char* what;
        std::vector<EngineSystem*> systems;
        std::string error;
    };
    // The expected texts are searched for within the result, so the engine may say more around
    // them. The "missing" list lacks two phases, and both must be named in one message. In the
    // "null" list the bad entry has index 1 and is reported as system 2, since positions are
    // counted from one.
    const std::vector<Case> cases = {
        {"listed twice", {&f.input, &f.network, &f.ui, &f.tweens, &f.physics, &f.audio, &f.audio, &f.adverts},
         "the Audio system is registered twice"},
        {"two for a phase", {&f.input, &f.network, &f.ui, &f.tweens, &f.physics, &f.audio, &secondAudio, &f.adverts},
         "two systems are registered for the Audio phase"},
        {"missing", {&f.input, &f.ui, &f.tweens, &f.physics, &f.audio}, "no system is registered for the phase(s) Network, Adverts"},
        {"null", {&f.input, nullptr}, "system 2 of the start-up list is missing"},
    };
    for (const Case& c : cases) {
        // A new engine for each list, so that no case depends on what the one before it left
        // registered.
        Engine engine;
        EXPECT_NE(engine.startSystems(c.systems).find(c.error), std::string::npos) << c.what;
        EXPECT_TRUE(engine.systems().empty()) << c.what;
    }
    // A different system that joined before start-up for a phase of the list.
    Engine engine;
    engine.addSystem(&secondAudio);
    EXPECT_NE(engine.startSystems({&f.input, &f.network, &f.ui, &f.tweens, &f.physics, &f.audio, &f.adverts})
                  .find("another Audio system joined before start-up"),
              std::string::npos);
    // The system that joined first keeps its place, and none of the seven listed ones was added
    // beside it.
    EXPECT_EQ(engine.systems(), (std::vector<EngineSystem*>{&secondAudio}));
}

// The game's own list: every phase has its real system, in the documented order.
TEST_F(StartupTest, GameListStartsEveryEngineSystemInDocumentedOrder) {
    Startup s = Tolvane::App::startup();
    Engine engine;
    ASSERT_EQ(engine.startSystems(s.systems), "");
    const auto& got = engine.systems();
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kFramePhaseCount));
    // Holds only while the phase values run from 0 without gaps in the order of the frame. A new
    // phase needs a system in the game's list as well, or the size check above fails.
    for (int k = 0; k < kFramePhaseCount; ++k) EXPECT_EQ(got[k]->phase(), static_cast<FramePhase>(k)) << k;
    EXPECT_EQ(got[2], &EventSystem::current());
    EXPECT_EQ(got[3], &Tween::system());
    EXPECT_EQ(got[4], &Physics::system());
    EXPECT_EQ(got[5], &Audio::system());
    EXPECT_EQ(got[6], &Ads::Advertisement::system());
    EXPECT_EQ(checkStartupSteps(s.steps), "");
    EXPECT_TRUE(s.frontEnd);
}

// An empty string means the list is good. The faults are compared as whole texts here, so a change
// of wording in checkStartupSteps has to be made here as well.
TEST_F(StartupTest, WrongStepListsAreNamed) {
    auto noop = [] {};
    EXPECT_EQ(checkStartupSteps({{"a", noop}, {"b", noop}}), "");
    EXPECT_EQ(checkStartupSteps({{"a", noop}, {"b", noop}, {"a", noop}}), "the start-up step \"a\" is listed twice");
    EXPECT_EQ(checkStartupSteps({{"a", noop}, {"b", nullptr}}), "the start-up step \"b\" has no code");
}

// The game stops before its first world on a wrong list: exit 2, the reason on the
// console, and no step has run.
TEST_F(StartupTest, GameRefusesAWrongListBeforeAnythingRuns) {
    struct Case {
        const char* what;
        void (*spoil)(Startup&);
        std::string says;
    };
    // Each entry spoils the game's real list in one way. The expected texts rely on its order: the
    // last system has to be the Adverts one and the first the Input one. The last entry needs at
    // least one step to copy.
    const std::vector<Case> cases = {
        {"a system missing", [](Startup& s) { s.systems.pop_back(); }, "no system is registered for the phase(s) Adverts"},
        {"a system twice", [](Startup& s) { s.systems.push_back(s.systems.front()); }, "the Input system is registered twice"},
        {"a step twice", [](Startup& s) { s.steps.push_back(s.steps.back()); }, "is listed twice"},
    };
    for (const Case& c : cases) {
        Tolvane::Testing::TempDir dir;
        RunOptions options;
        options.headless = true;
        options.frames = 2;
        options.dataDir = dir.path();
        Startup s = Tolvane::App::startup();
        c.spoil(s);
        bool ran = false;
        // Put in front after the list was spoiled, so it would be the first step to run. If it did
        // not run, no later step did either.
        s.steps.insert(s.steps.begin(), StartupStep{"test: marks the start", [&ran] { ran = true; }});
        ::testing::internal::CaptureStderr();
        int code = runGame(options, s);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 2) << c.what;
        EXPECT_NE(err.find("tolvane-drive: start-up: "), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.what << ": " << err;
        EXPECT_FALSE(ran) << c.what;
        // The refusal must leave no engine alive, which also lets the next case start from
        // nothing.
        EXPECT_FALSE(Engine::exists()) << c.what;
    }
}

} // namespace
