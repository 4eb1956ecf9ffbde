#pragma once
// Gives the local advertising network our house adverts; called once at start-up.

namespace Tolvane {

void useHouseAdverts();

} // namespace Tolvane
