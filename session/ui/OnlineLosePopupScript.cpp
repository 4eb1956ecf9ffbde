/*
 * Gives the win and lose popups one shared behaviour: opening one pauses the sounds, and its
 * garage button hands over to GameMenuManager.
 */
#include "session/ui/OnlineLosePopupScript.h"

#include "platform/engine/Core.h"
#include "platform/ui/Actions.h"
#include "services/SoundEffects.h"
#include "session/ui/GameMenuManager.h"
#include "ui/LoaderPageScript.h"

namespace Tolvane::UI::GameUI {

void OnlineResultPopup::show() {
    // Counts calls to show, including one made while the popup is already open.
    ++timesShown;
    AbstractUIScript::show();
    SoundEffects::pauseAllSounds(true);
}

void OnlineResultPopup::onGarege() {
    SoundEffects::playClick();
    // Without a live menu manager the button just clicks. backToGarage also starts the
    // interstitial and the return itself, so the page change alone would not leave the race.
    if (auto* menu = GameMenuManager::instance()) {
        menu->backToGarage();
        menu->changePage<LoaderPageScript>();
    }
}

} // namespace Tolvane::UI::GameUI

TOLVANE_COMPONENT(Tolvane::UI::GameUI::OnlineWinPopupScript, "OnlineWinPopupScript")
TOLVANE_COMPONENT(Tolvane::UI::GameUI::OnlineLosePopupScript, "OnlineLosePopupScript")
TOLVANE_COMPONENT(Tolvane::UI::GameUI::WaitingForPlayersMessageScript, "WaitingForPlayersMessageScript")
TOLVANE_COMPONENT(Tolvane::UI::GameUI::LoseConnectionMessageScript, "LoseConnectionMessageScript")
TOLVANE_UI_ACTION(Tolvane::UI::GameUI::OnlineResultPopup, onGarege)
