/*
 * Listens to the arena's score event while enabled and, at each raise, rebuilds the list of
 * players who are not inactive.
 */
#include "modes/arena/ArenaDashboardUI.h"

#include "modes/arena/ArenaEvents.h"
#include "platform/engine/Core.h"

namespace Tolvane {

ArenaDashboardUI* ArenaDashboardUI::Instance() { return Platform::Worlds::findObjectOfType<ArenaDashboardUI>(); }

void ArenaDashboardUI::onEnable() { ArenaEvents::scoresChanged().add(this, &ArenaDashboardUI::updateDashboard); }
void ArenaDashboardUI::onDisable() { ArenaEvents::scoresChanged().remove(this, &ArenaDashboardUI::updateDashboard); }

void ArenaDashboardUI::updateDashboard(const std::vector<Platform::Net::Player>& players) {
    ++refreshes;
    // Emptied first, so a player who left or went inactive drops out; the order stays that of the
    // passed list.
    shownPlayers.clear();
    for (const auto& p : players)
        if (!p.isInactive) shownPlayers.push_back(p.actorNumber);
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::ArenaDashboardUI, "ArenaDashboardUI")
