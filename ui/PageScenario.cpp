// Scenario values of the page engines:
//   pages  the classes of the pages on screen
// Values are registered at start-up.

#include <optional>
#include <string>

#include "platform/runner/Runner.h"
#include "platform/runner/Scenario.h"
#include "ui/PageEngine.h"

namespace Tolvane::UI {

namespace {

[[maybe_unused]] const bool registered = [] {
    Platform::addStartupHook([] {
        Platform::Scenario::addValue("pages", [] { return std::optional<std::string>(visiblePageNames()); });
    });
    return true;
}();

} // namespace

} // namespace Tolvane::UI
