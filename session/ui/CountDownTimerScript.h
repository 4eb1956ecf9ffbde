#pragma once
// The start countdown message of the in-game message engine. This is the start of
// the class: showing it activates its object; the countdown routine comes with the
// start countdown and timers.

#include "platform/engine/Component.h"

namespace Tolvane::UI::GameUI {

class CountDownTimerScript : public Platform::Component {
public:
    int timesShown = 0;
    void show();
};

} // namespace Tolvane::UI::GameUI
