#include "session/ui/GameMenuManager.h"

#include "modes/online/OnlineEvents.h"
#include "platform/engine/Core.h"
#include "session/SessionEvents.h"
#include "session/ui/CountDownTimerScript.h"
#include "session/ui/OnlineLosePopupScript.h"

namespace Tolvane::UI::GameUI {

namespace {
Platform::Ref<GameMenuManager>& current() {
    static Platform::Ref<GameMenuManager> ref;
    return ref;
}
} // namespace

GameMenuManager* GameMenuManager::instance() { return current().get(); }

void GameMenuManager::awake() {
    current() = this;
    SessionEvents::startTimer().add(this, &GameMenuManager::onStartTimer);
    OnlineEvents::lost().add(this, &GameMenuManager::onOnlineLost);
}

void GameMenuManager::onDestroy() {
    if (current().get() == this) current() = nullptr;
    SessionEvents::startTimer().remove(this, &GameMenuManager::onStartTimer);
    OnlineEvents::lost().remove(this, &GameMenuManager::onOnlineLost);
}

void GameMenuManager::onStartTimer() { showMessage<CountDownTimerScript>(); }

void GameMenuManager::onOnlineLost() { showPage<OnlineLosePopupScript>(); }

} // namespace Tolvane::UI::GameUI

TOLVANE_COMPONENT(Tolvane::UI::GameUI::GameMenuManager, "GameMenuManager")
