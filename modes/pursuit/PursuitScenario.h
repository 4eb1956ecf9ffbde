#pragma once
// Adds a pursuit's scenario commands and values (see the .cpp); called once at start-up.

namespace Tolvane {

void registerPursuitScenario();

} // namespace Tolvane
