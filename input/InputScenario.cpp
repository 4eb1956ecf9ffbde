// Scenario values of the touch registry:
//   touches  the names registered now, sorted
// Values are registered at start-up.

#include "input/InputScenario.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "input/InputManager.h"
#include "platform/runner/Scenario.h"

namespace Tolvane {

void registerInputScenario() {
    Tolvane::Platform::Scenario::addValue("touches", [] {
        std::vector<std::string> names;
        for (const auto& [k, v] : InputManager::touches) names.push_back(k);
        std::sort(names.begin(), names.end());
        std::string out;
        for (const auto& n : names) out += (out.empty() ? "" : ",") + n;
        return std::optional<std::string>(out);
    });
}

} // namespace Tolvane
