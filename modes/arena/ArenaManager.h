#pragma once
// The arena world's manager of a match. This is the start of the class: the lookup
// and the loss of the local player (the result of the match from the local player's
// "Kills"); the room handling, the robot and the popups come with the arena.

#include "platform/engine/Component.h"

namespace Tolvane {

struct ArenaFinishData {
    bool isWin = false;
    int kills = 0;
    int earnedMoney = 0;
};

class ArenaManager : public Platform::Component {
public:
    // The arena manager of the loaded worlds, or none.
    static ArenaManager* Instance();

    ArenaFinishData arenaFinishData;
    int losses = 0;

    void onEnable() override;
    void onDisable() override;

    // The local player lost: the result with its kills and their money.
    void doLose();
};

} // namespace Tolvane
