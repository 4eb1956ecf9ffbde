#pragma once
// Adds the touch registry's scenario commands and values (see the .cpp); called once at start-up.

namespace Tolvane {

void registerInputScenario();

} // namespace Tolvane
