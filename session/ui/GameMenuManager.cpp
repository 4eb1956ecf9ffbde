/*
 * Connects session events and menu requests to the in-game page and message engines. While awake,
 * the manager is reachable through a shared reference and listens for the start timer and the
 * online loss; onDestroy undoes both. The online timer is a routine that hands elapsed time to
 * GameUIController once per frame, and timer_ is the handle that lets it be stopped.
 */
#include "session/ui/GameMenuManager.h"

#include "core/GameManager.h"
#include "core/WorldManager.h"
#include "input/InputManager.h"
#include "modes/online/OnlineEvents.h"
#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "platform/engine/Time.h"
#include "profile/PlayerModel.h"
#include "services/AdsController.h"
#include "session/SessionEvents.h"
#include "session/ui/CountDownTimerScript.h"
#include "session/ui/GameUIController.h"
#include "session/ui/OnlineLosePopupScript.h"
#include "ui/LoaderPageScript.h"

namespace Tolvane::UI::GameUI {

namespace {
// A function-local static is built on first use, so the reference is ready whichever script asks
// first.
Platform::Ref<GameMenuManager>& current() {
    static Platform::Ref<GameMenuManager> ref;
    return ref;
}
} // namespace

GameMenuManager* GameMenuManager::instance() { return current().get(); }

void GameMenuManager::visitFields(Platform::FieldVisitor& v) {
    v.field("moneyPanel", moneyPanel);
    v.field("pageEngine", pageEngine);
    v.field("messageEngine", messageEngine);
}

void GameMenuManager::awake() {
    current() = this;
    SessionEvents::startTimer().add(this, &GameMenuManager::onStartTimer);
    OnlineEvents::lost().add(this, &GameMenuManager::onOnlineLost);
    InputManager::registerTouch(std::string(Enums::enumName(PlayerModel::instance().controlType())));
    // The money panel is shown in Local games and switched off in the other game types.
    if (moneyPanel) moneyPanel->setActive(GameManager::instance().gameType == Enums::GameType::Local);
}

// The engines register their pages when they wake, which may be after this manager.
void GameMenuManager::start() {
    if (!pageEngine) Platform::Log::warning("GameMenuManager: no page engine; the in-game pages are off");
    else showPage<LoaderPageScript>();
}

void GameMenuManager::onDestroy() {
    // Clears the shared reference only if it still points here, so a newer manager that has
    // already woken keeps its place.
    if (current().get() == this) current() = nullptr;
    // These removals mirror the two add calls in awake; without them the events would keep
    // handlers of a destroyed object.
    SessionEvents::startTimer().remove(this, &GameMenuManager::onStartTimer);
    OnlineEvents::lost().remove(this, &GameMenuManager::onOnlineLost);
}

void GameMenuManager::hideAllPages() {
    if (auto* e = pageEngine.get()) e->hideAll();
}

void GameMenuManager::startOnlinetimer() {
    // Stopping the old routine first keeps two timers from writing different times to the same
    // texts, and makes a second start count from zero again.
    stopInvokeonlineTimer();
    timer_ = startRoutine(onlineTimer());
}

void GameMenuManager::stopInvokeonlineTimer() {
    if (timer_.running()) stopRoutine(timer_);
    timer_ = {};
}

Platform::Routine GameMenuManager::onlineTimer() {
    // Time is measured from a fixed start instead of summed per frame, so rounding errors do not
    // build up: a start at 100.0 and a clock of 165.25 give 65.25. The loop has no exit of its own
    // and runs until its routine is stopped.
    const double startTime = Platform::Time::time();
    for (;;) {
        setTimer(static_cast<float>(Platform::Time::time() - startTime));
        co_await Platform::Wait::frame();
    }
}

void GameMenuManager::setTimer(float timer) {
    if (auto* ui = GameUIController::instance()) ui->setTimer(timer);
}

void GameMenuManager::backToGarage() {
    showPage<LoaderPageScript>();
    AdsController::loadAndShowInterstitial("back_to_garage");
    GameManager::instance().backToGarage();
}

void GameMenuManager::restartGame() {
    hideAllPages();
    WorldManager::instance().loadPreloader(Enums::MainWorlds::Game);
}

// The countdown goes through the message engine, whereas the loss popup below is a page of the
// page engine.
void GameMenuManager::onStartTimer() { showMessage<CountDownTimerScript>(); }

void GameMenuManager::onOnlineLost() { showPage<OnlineLosePopupScript>(); }

} // namespace Tolvane::UI::GameUI

TOLVANE_COMPONENT(Tolvane::UI::GameUI::GameMenuManager, "GameMenuManager")
