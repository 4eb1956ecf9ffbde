#pragma once
// The traffic kit's screens: the HUD of a run and the pause menu with its restart
// and main-menu buttons.

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace Tolvane::Platform {

class Text;

// Score, speed and the counters of the player's run, every frame.
class TrafficHUD : public Component {
public:
    Ref<Text> scoreText, speedText, distanceText, nearMissText, highSpeedText, oppositeText;
    Ref<GameObject> oppositeSign;  // shown while the player is in the opposite lane

    void update() override;
    void visitFields(FieldVisitor& v) override;
};

class TrafficPauseMenu : public Component {
public:
    Ref<GameObject> pausePanel;
    Ref<GameObject> pauseButton;   // hidden while paused
    bool paused = false;

    // Pause: the panel, the audio paused, time 0, the banner shown.
    void onPause();
    // Resume: the panel away, audio and time back, the banner hidden again.
    void onResume();
    // The run again: an interstitial, then the world loaded again.
    void onRestart();
    // Back to the garage: time 1, the banner hidden, an interstitial, the way to the menu.
    void onMainMenu();

    void visitFields(FieldVisitor& v) override;
};

} // namespace Tolvane::Platform
