#pragma once
// Adds the widgets' scenario commands and values (see the .cpp); called once at start-up.

namespace Tolvane::Platform {

void registerUiScenario();

} // namespace Tolvane::Platform
