#pragma once
// The arena's kill payout on the return to the garage: the integer "Kills"
// property of the player who owns the local car's view, times the money per kill,
// goes to the profile; then that player's locally held property table is emptied,
// so a second return pays nothing.

#include "platform/net/MultiplayerClient.h"

namespace Tolvane {

// False, paying nothing, when the player is not in the client's room or holds no
// integer "Kills".
bool payKillsOf(Platform::Net::MultiplayerClient& client, int ownerActor, int moneyPerKill);

} // namespace Tolvane
