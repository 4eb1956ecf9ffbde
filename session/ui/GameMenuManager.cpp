#include "session/ui/GameMenuManager.h"

#include "platform/engine/Core.h"

namespace Tolvane::UI::GameUI {

namespace {
Platform::Ref<GameMenuManager>& current() {
    static Platform::Ref<GameMenuManager> ref;
    return ref;
}
} // namespace

GameMenuManager* GameMenuManager::instance() { return current().get(); }

void GameMenuManager::awake() { current() = this; }

void GameMenuManager::onDestroy() {
    if (current().get() == this) current() = nullptr;
}

} // namespace Tolvane::UI::GameUI

TOLVANE_COMPONENT(Tolvane::UI::GameUI::GameMenuManager, "GameMenuManager")
