#pragma once
// Adds the worlds' scenario commands and values (see the .cpp); called once at start-up.

namespace Tolvane {

void registerWorldScenario();

} // namespace Tolvane
