#pragma once
// Adds the game flow's, the profile's and the analytics events' scenario commands and values (see the .cpp); called once at start-up.

namespace Tolvane {

void registerSpineScenario();

} // namespace Tolvane
