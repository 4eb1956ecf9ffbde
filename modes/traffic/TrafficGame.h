#pragma once
// Gives the traffic kit what it needs from the game and adds the scenario values of a run (see the .cpp); called once at start-up.

namespace Tolvane {

void setUpTrafficGame();

} // namespace Tolvane
