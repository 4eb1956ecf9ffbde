#pragma once
// The online lose popup page. This is the start of the class: showing it activates
// its object; its garage button comes with the in-game menu.

#include "platform/engine/Component.h"

namespace Tolvane::UI::GameUI {

class OnlineLosePopupScript : public Platform::Component {
public:
    int timesShown = 0;
    void show();
};

} // namespace Tolvane::UI::GameUI
