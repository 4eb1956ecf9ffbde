/*
 * Copies the run's counters into text widgets and switches the game between paused and running.
 * The HUD reads TrafficPlayer::current() on each update and keeps no values of its own. The menu's
 * handlers are registered by name at the end, so screen files can bind buttons to them. They reach
 * sounds, banners and world changes through trafficServices() and test each function before the
 * call, since it may be unset.
 */
#include "platform/traffic/TrafficUI.h"

#include <cmath>
#include <cstdio>

#include "platform/audio/AudioSource.h"
#include "platform/engine/Core.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"
#include "platform/traffic/Traffic.h"
#include "platform/ui/Actions.h"
#include "platform/ui/Graphic.h"

namespace Tolvane::Platform {

namespace {
// Writes to the widget only when the formatted text differs from what it shows. `format` must take
// exactly one double, and snprintf cuts longer output to the 48-byte buffer.
void setText(const Ref<Text>& t, const char* format, double value) {
    Text* text = t.get();
    if (!text) return;
    char buf[48];
    std::snprintf(buf, sizeof buf, format, value);
    if (text->text() != buf) text->text(buf);
}
} // namespace

void TrafficHUD::visitFields(FieldVisitor& v) {
    v.field("scoreText", scoreText);
    v.field("speedText", speedText);
    v.field("distanceText", distanceText);
    v.field("nearMissText", nearMissText);
    v.field("highSpeedText", highSpeedText);
    v.field("oppositeText", oppositeText);
    v.field("oppositeSign", oppositeSign);
}

void TrafficHUD::update() {
    TrafficPlayer* p = TrafficPlayer::current();
    if (!p) return;
    // %.0f rounds, so the floor comes first: a score of 99.7 shows as 99, not 100.
    setText(scoreText, "%.0f", std::floor(p->score));
    setText(speedText, "%.0f km/h", p->speedKmh);
    setText(distanceText, "%.2f km", p->distance);
    setText(nearMissText, "%.0f", p->nearMiss);
    setText(highSpeedText, "%.1f s", p->highSpeed);
    setText(oppositeText, "%.1f s", p->opposite);
    // The sign also goes away on death, even if inOppositeLane is still true.
    if (GameObject* sign = oppositeSign.get())
        if (sign->activeSelf() != (p->inOppositeLane && !p->dead)) sign->setActive(p->inOppositeLane && !p->dead);
}

void TrafficPauseMenu::visitFields(FieldVisitor& v) {
    v.field("pausePanel", pausePanel);
    v.field("pauseButton", pauseButton);
}

void TrafficPauseMenu::onPause() {
    if (paused) return;
    paused = true;
    auto& s = trafficServices();
    // An unset soundOff counts as sound on.
    if (s.buttonSound && !(s.soundOff && s.soundOff())) s.buttonSound();
    if (GameObject* p = pausePanel.get()) p->setActive(true);
    if (GameObject* b = pauseButton.get()) b->setActive(false);
    AudioListener::pause(true);
    Time::timeScale(0);
    if (s.showBanner) s.showBanner();
}

void TrafficPauseMenu::onResume() {
    if (!paused) return;
    paused = false;
    auto& s = trafficServices();
    if (s.buttonSound && !(s.soundOff && s.soundOff())) s.buttonSound();
    if (GameObject* p = pausePanel.get()) p->setActive(false);
    if (GameObject* b = pauseButton.get()) b->setActive(true);
    // With the player's sound switch off, the listener stays paused after resuming.
    AudioListener::pause(s.soundOff && s.soundOff());
    Time::timeScale(1);
    if (s.hideBanner) s.hideBanner();
}

// Has no `paused` check, so it works from either state. The reload comes last, once the time scale
// is 1 again.
void TrafficPauseMenu::onRestart() {
    auto& s = trafficServices();
    if (s.buttonSound && !(s.soundOff && s.soundOff())) s.buttonSound();
    paused = false;
    Time::timeScale(1);
    if (s.hideBanner) s.hideBanner();
    if (s.interstitial) s.interstitial("retry_traffic");
    if (s.reloadWorld) s.reloadWorld();
}

void TrafficPauseMenu::onMainMenu() {
    auto& s = trafficServices();
    if (s.buttonSound && !(s.soundOff && s.soundOff())) s.buttonSound();
    paused = false;
    Time::timeScale(1);
    if (s.hideBanner) s.hideBanner();
    if (s.interstitial) s.interstitial("from_traffic_to_garage");
    if (s.toMainMenu) s.toMainMenu();
}

} // namespace Tolvane::Platform

// The action lines initialise namespace-scope constants, so binding needs no explicit call. The
// key is the method's own name: renaming a handler breaks the screen files that use it.
TOLVANE_COMPONENT(Tolvane::Platform::TrafficHUD, "TrafficHUD")
TOLVANE_COMPONENT(Tolvane::Platform::TrafficPauseMenu, "TrafficPauseMenu")
TOLVANE_UI_ACTION(Tolvane::Platform::TrafficPauseMenu, onPause)
TOLVANE_UI_ACTION(Tolvane::Platform::TrafficPauseMenu, onResume)
TOLVANE_UI_ACTION(Tolvane::Platform::TrafficPauseMenu, onRestart)
TOLVANE_UI_ACTION(Tolvane::Platform::TrafficPauseMenu, onMainMenu)
