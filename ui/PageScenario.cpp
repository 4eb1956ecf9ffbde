// Scenario values of the page engines:
//   pages  the classes of the pages on screen
// Values are registered at start-up.

#include "ui/PageScenario.h"

#include <optional>
#include <string>

#include "platform/runner/Scenario.h"
#include "ui/PageEngine.h"

namespace Tolvane::UI {

void registerPageScenario() {
    Platform::Scenario::addValue("pages", [] { return std::optional<std::string>(visiblePageNames()); });
}

} // namespace Tolvane::UI
