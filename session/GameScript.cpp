#include "session/GameScript.h"

#include "core/GameManager.h"
#include "platform/base/Log.h"
#include "platform/engine/Registry.h"

namespace Tolvane {

void GameScript::awake() {
    GameManager& gm = GameManager::instance();
    gm.gameScript = this;
    gm.gameFinished = false;
}

void GameScript::onDestroy() {
    GameManager& gm = GameManager::instance();
    if (gm.gameScript.get() == this || !gm.gameScript) gm.gameScript.reset();
}

void GameScript::levelFailedAction() {
    Platform::Log::info("GameScript: level failed");
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::GameScript, "GameScript")
