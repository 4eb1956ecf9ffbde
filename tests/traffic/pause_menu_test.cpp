// The kit's pause menu and its buttons, and what the manager does with the player's
// sound settings, seen through the services the game gives the kit.

#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/traffic/TrafficUI.h"
#include "traffic_fixture.h"

namespace Tolvane::Testing {
namespace {

// Swaps the game's services for ones that write down their calls, so a test can compare what was
// called and in which order.
class PauseMenuTest : public TrafficTest {
protected:
    void SetUp() override {
        // A copy of the services as they were; they are shared by the whole process and go back in
        // TearDown.
        saved = trafficServices();
        auto& s = trafficServices();
        s.interstitial = [this](const std::string& tag) { calls.push_back("interstitial " + tag); };
        s.showBanner = [this] { calls.push_back("banner shown"); };
        s.hideBanner = [this] { calls.push_back("banner hidden"); };
        s.buttonSound = [this] { calls.push_back("click"); };
        // Asks the field at each call, so a test can switch the sound off after the set-up.
        s.soundOff = [this] { return soundOff; };
        s.soundVolume = [] { return 0.3f; };
        // Records the time scale at the moment of leaving, which a check made afterwards could not
        // tell.
        s.toMainMenu = [this] { calls.push_back("to the garage at time scale " + std::to_string(Time::timeScale())); };
        s.reloadWorld = [this] { calls.push_back("reload"); };
        // Follows the swap, so whatever the base set-up starts already meets the recording
        // services.
        TrafficTest::SetUp();
        GameObject* g = GameObject::create("Pause");
        menu = g->addComponent<TrafficPauseMenu>();
        panel = GameObject::create("Panel");
        panel->setActive(false);
        button = GameObject::create("PauseButton");
        menu->pausePanel = panel;
        menu->pauseButton = button;
        engine->runFrames(1, 0.02f);
        // Drops what the set-up and its first frame have called; tests compare the whole list.
        calls.clear();
    }
    void TearDown() override {
        Time::timeScale(1);
        AudioListener::pause(false);
        AudioListener::volume(1);
        TrafficTest::TearDown();
        // The recorders hold a pointer to this fixture, so they must be gone before it is
        // destroyed. They stay until the base has torn down, which may still call them.
        trafficServices() = saved;
    }
    TrafficServices saved;
    std::vector<std::string> calls;
    bool soundOff = false;
    TrafficPauseMenu* menu = nullptr;
    GameObject* panel = nullptr;
    GameObject* button = nullptr;
};

TEST_F(PauseMenuTest, PauseStopsTimeAndSoundAndShowsTheBannerAndResumeUndoesIt) {
    menu->onPause();
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_FALSE(button->activeSelf());
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_TRUE(AudioListener::pause());
    // The exact list also fixes the order: the click comes before the banner.
    EXPECT_EQ(calls, (std::vector<std::string>{"click", "banner shown"}));
    calls.clear();
    menu->onResume();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_TRUE(button->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_EQ(calls, (std::vector<std::string>{"click", "banner hidden"}));
}

TEST_F(PauseMenuTest, RestartAndMainMenuShowTheirInterstitialsAndLeaveAtNormalTime) {
    menu->onPause();
    calls.clear();
    menu->onRestart();
    EXPECT_EQ(calls, (std::vector<std::string>{"click", "banner hidden", "interstitial retry_traffic", "reload"}));
    EXPECT_EQ(Time::timeScale(), 1);
    // The reload was just written down, so the same menu is still there and can be paused again.
    menu->onPause();
    calls.clear();
    menu->onMainMenu();
    // "1.000000" is how std::to_string prints 1: time runs normally again before the garage is
    // called, not after.
    EXPECT_EQ(calls, (std::vector<std::string>{"click", "banner hidden", "interstitial from_traffic_to_garage",
                                               "to the garage at time scale 1.000000"}));
}

TEST_F(PauseMenuTest, WithTheSoundOffTheButtonsAreSilentAndTheRunStartsMuted) {
    soundOff = true;
    GameObject* g = GameObject::create("Traffic again");
    // Kept inactive while the manager is added and its templates are emptied, so that it starts
    // with the empty list. A second manager is needed because the first one started with the sound
    // on.
    g->setActive(false);
    g->addComponent<TrafficManager>()->carTemplates.clear();
    g->setActive(true);
    engine->runFrames(1, 0.02f);
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.3f);
    menu->onPause();
    menu->onResume();
    EXPECT_TRUE(AudioListener::pause()) << "resuming keeps the player's sound off";
    // No "click" in the list, and nothing from the new manager's start either, as the calls were
    // last cleared in the set-up.
    EXPECT_EQ(calls, (std::vector<std::string>{"banner shown", "banner hidden"}));
}

} // namespace
} // namespace Tolvane::Testing
