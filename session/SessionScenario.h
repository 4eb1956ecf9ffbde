#pragma once
// Adds a session's scenario commands and values (see the .cpp); called once at start-up.

namespace Tolvane {

void registerSessionScenario();

} // namespace Tolvane
