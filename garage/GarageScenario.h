#pragma once
// Adds the garage's scenario values (see the .cpp); called once at start-up.

namespace Tolvane {

void registerGarageScenario();

} // namespace Tolvane
