/*
 * Opens the requested main world from a routine that start launches; the load's handle is not
 * kept.
 */
#include "core/PreLoadingScript.h"

#include "core/WorldManager.h"
#include "platform/engine/Registry.h"

namespace Tolvane {

void PreLoadingScript::start() { startRoutine(loadAfterAFrame()); }

Platform::Routine PreLoadingScript::loadAfterAFrame() {
    co_await Platform::Wait::frame();
    WorldManager::instance().loadNextWorld();
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::PreLoadingScript, "PreLoadingScript")
