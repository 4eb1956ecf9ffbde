#pragma once
// Adds the player's car's scenario commands and values (see the .cpp); called once at start-up.

namespace Tolvane::Platform {

void registerCarScenario();

} // namespace Tolvane::Platform
