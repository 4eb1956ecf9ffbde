#pragma once
// Events of a driving session that other areas raise or answer (the cars, the online
// client, the in-game menu). Class-wide: subscribers add themselves while they live
// (member handlers are dropped when their object dies, see platform/base/Event.h).

#include "platform/base/Event.h"

namespace Tolvane::SessionEvents {

// The session's start timer: controls are locked and the countdown is shown (the
// in-game menu answers it).
inline Platform::Event<>& startTimer() {
    static Platform::Event<> e;
    return e;
}

} // namespace Tolvane::SessionEvents
