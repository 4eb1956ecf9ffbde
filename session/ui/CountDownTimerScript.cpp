#include "session/ui/CountDownTimerScript.h"

#include "platform/engine/Core.h"

namespace Tolvane::UI::GameUI {

void CountDownTimerScript::show() {
    ++timesShown;
    if (!gameObject().activeSelf()) gameObject().setActive(true);
}

} // namespace Tolvane::UI::GameUI

TOLVANE_COMPONENT(Tolvane::UI::GameUI::CountDownTimerScript, "CountDownTimerScript")
