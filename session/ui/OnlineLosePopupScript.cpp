#include "session/ui/OnlineLosePopupScript.h"

#include "platform/engine/Core.h"

namespace Tolvane::UI::GameUI {

void OnlineLosePopupScript::show() {
    ++timesShown;
    if (!gameObject().activeSelf()) gameObject().setActive(true);
}

} // namespace Tolvane::UI::GameUI

TOLVANE_COMPONENT(Tolvane::UI::GameUI::OnlineLosePopupScript, "OnlineLosePopupScript")
