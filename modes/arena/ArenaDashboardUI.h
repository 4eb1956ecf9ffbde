#pragma once
// The arena kill board. This is the start of the class: it takes the room's player
// list on every refresh; the cards, the sorting and the end test come with the arena.

#include <vector>

#include "platform/engine/Component.h"
#include "platform/net/MultiplayerClient.h"

namespace Tolvane {

class ArenaDashboardUI : public Platform::Component {
public:
    // The kill board of the loaded worlds, or none.
    static ArenaDashboardUI* Instance();

    int refreshes = 0;
    std::vector<int> shownPlayers; // actor numbers of the last refresh

    void onEnable() override;
    void onDisable() override;

    void updateDashboard(const std::vector<Platform::Net::Player>& players);
};

} // namespace Tolvane
