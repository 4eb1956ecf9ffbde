/*
 * Counts down the start of a session and then hands control to the mode being played. Showing the
 * message starts a routine that puts up one step a second, and the game type read after the last
 * step decides what follows. A pursuit goes to its intro camera, or straight to the chase when
 * that camera is not active; online play opens the controls and starts its timer. The message
 * hides itself at the end in every mode.
 */
#include "session/ui/CountDownTimerScript.h"

#include "core/GameManager.h"
#include "modes/pursuit/PursuitScreens.h"
#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "services/SoundEffects.h"
#include "session/GameScript.h"
#include "session/ui/GameMenuManager.h"

namespace Tolvane::UI::GameUI {

void CountDownTimerScript::visitFields(Platform::FieldVisitor& v) {
    v.field("num", num);
    v.field("numSprites", numSprites);
    v.field("go", go);
    v.field("sounds", sounds);
}

void CountDownTimerScript::show() {
    ++timesShown;
    AbstractMessageUIScript::show();
    // A second showing restarts the count instead of running two side by side.
    if (countdown_.running()) stopRoutine(countdown_);
    countdown_ = startRoutine(countdown());
}

// Steps 0 to 2 show a number and step 3 shows "go". Sounds and sprites are checked separately
// against their lists: a short sound list leaves a step silent, and a short sprite list keeps the
// previous picture.
void CountDownTimerScript::step(std::size_t i) {
    if (i < sounds.size()) SoundEffects::playSound(sounds[i].get());
    if (i < 3) {
        if (num) {
            if (i < numSprites.size()) num->sprite = numSprites[i];
            num->gameObject().setActive(true);
        }
        if (go) go->setActive(false);
    } else {
        if (num) num->gameObject().setActive(false);
        if (go) go->setActive(true);
    }
}

Platform::Routine CountDownTimerScript::countdown() {
    // Each of the 4 steps is held for a second, so "go" appears at 3 s and the mode takes over at
    // 4 s.
    for (std::size_t i = 0; i < 4; ++i) {
        step(i);
        co_await Platform::Wait::seconds(1.0f);
    }
    switch (GameManager::instance().gameType) {
    case Enums::GameType::Pursuit: {
        // The intro camera move starts the chase when it ends; without one (a world
        // without police) the chase starts at once.
        GameScript* session = GameManager::instance().gameScript.get();
        auto* intro = session ? session->policePursuitCameraScript.get() : nullptr;
        if (intro && intro->gameObject().activeInHierarchy()) {
            intro->playAnimation();
        } else {
            Platform::Log::info("CountDownTimerScript: no pursuit intro camera; the chase starts at once");
            if (session && session->vehicleCamera) session->vehicleCamera->setActive(true);
            GameScript::openInputs();
            // Setting this releases the police drivers waiting in enableChasingCar and makes
            // setupPoliceCar treat later cars as already chasing.
            GameManager::instance().pursuitLevelTimer = true;
        }
        break;
    }
    case Enums::GameType::Online:
        GameScript::openInputs();
        if (auto* menu = GameMenuManager::instance()) menu->startOnlinetimer();
        break;
    default:
        break;
    }
    hide();
}

} // namespace Tolvane::UI::GameUI

TOLVANE_COMPONENT(Tolvane::UI::GameUI::CountDownTimerScript, "CountDownTimerScript")
