/*
 * Turns the local player's death event, heard only while enabled, into the match's result of kills
 * and money.
 */
#include "modes/arena/ArenaManager.h"

#include "core/GameManager.h"
#include "modes/arena/ArenaEvents.h"
#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "platform/net/Network.h"

namespace Tolvane {

ArenaManager* ArenaManager::Instance() { return Platform::Worlds::findObjectOfType<ArenaManager>(); }

// The local player's death is the match's loss.
void ArenaManager::onEnable() { ArenaEvents::playerDied().add(this, &ArenaManager::doLose); }
void ArenaManager::onDisable() { ArenaEvents::playerDied().remove(this, &ArenaManager::doLose); }

void ArenaManager::doLose() {
    ++losses;
    int kills = 0;
    // Without a local player the kills stay 0 and the loss is still recorded. With 4 kills at 50 a
    // kill the result is {false, 4, 200}.
    if (const auto* me = Platform::Net::Network::client().localPlayer()) kills = me->property("Kills").asInt(0);
    arenaFinishData = {false, kills, GameManager::instance().moneyPerKill * kills};
    Platform::Log::info("Arena lost with " + std::to_string(kills) + " kills");
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::ArenaManager, "ArenaManager")
