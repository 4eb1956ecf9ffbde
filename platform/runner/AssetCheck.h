#pragma once
// The check of the assets folder as a whole (tolvane-drive --check-assets): every
// world of the build list, template, data asset, sprite, sound and scenario under the
// assets folder is loaded with the engine's own loaders, every template is
// instantiated once, and the game's font is opened. Needs a running engine with the
// game's layers registered.

#include <string>
#include <vector>

namespace Tolvane::Platform {

struct AssetCheckReport {
    std::vector<std::string> errors; // one line each: "<file>: <what is wrong>"
    int checked = 0;                 // files and worlds looked at
    bool ok() const { return errors.empty(); }
};

AssetCheckReport checkAssets();

} // namespace Tolvane::Platform
