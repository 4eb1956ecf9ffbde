#pragma once
// Routes scenario presses through the event system and adds the widgets' scenario
// commands (see the .cpp); called once at start-up.

namespace Tolvane::Platform {

void registerUiScenario();

} // namespace Tolvane::Platform
