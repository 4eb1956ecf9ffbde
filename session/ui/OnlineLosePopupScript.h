#pragma once
// The result popups of an online race: showing one pauses the game's sounds; its
// garage button returns to the garage.

#include "ui/AbstractUIScript.h"

namespace Tolvane::UI::GameUI {

class OnlineResultPopup : public AbstractUIScript {
public:
    int timesShown = 0;
    void show() override;
    void onGarege();
};

class OnlineWinPopupScript : public OnlineResultPopup {};
class OnlineLosePopupScript : public OnlineResultPopup {};

// Messages of the in-game message engine with no behaviour of their own.
class WaitingForPlayersMessageScript : public AbstractMessageUIScript {};
class LoseConnectionMessageScript : public AbstractMessageUIScript {};

} // namespace Tolvane::UI::GameUI
