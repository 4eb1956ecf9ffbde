#pragma once
// Events of an online race that other areas raise or answer. Class-wide: subscribers
// add themselves while they live (see platform/base/Event.h).

#include "platform/base/Event.h"

namespace Tolvane::OnlineEvents {

// The race finished lost for the local player (the in-game menu shows its popup).
inline Platform::Event<>& lost() {
    static Platform::Event<> e;
    return e;
}

} // namespace Tolvane::OnlineEvents
