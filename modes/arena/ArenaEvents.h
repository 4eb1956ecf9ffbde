#pragma once
// Events of an arena match that other areas raise or answer (the cars raise them, the
// arena's manager and its dashboard answer). Class-wide: subscribers add themselves
// while they live (see platform/base/Event.h).

#include <vector>

#include "platform/base/Event.h"
#include "platform/net/MultiplayerClient.h"

namespace Tolvane::ArenaEvents {

// The local player's car was destroyed: the match is lost.
inline Platform::Event<>& playerDied() {
    static Platform::Event<> e;
    return e;
}

// The kills and deaths of the room changed: the players as they are now.
inline Platform::Event<const std::vector<Platform::Net::Player>&>& scoresChanged() {
    static Platform::Event<const std::vector<Platform::Net::Player>&> e;
    return e;
}

} // namespace Tolvane::ArenaEvents
