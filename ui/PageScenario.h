#pragma once
// Adds the page engines' scenario commands and values (see the .cpp); called once at start-up.

namespace Tolvane::UI {

void registerPageScenario();

} // namespace Tolvane::UI
