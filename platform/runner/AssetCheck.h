#pragma once
// The check of the assets folder as a whole (tolvane-drive --check-assets): every
// world of the build list, template, data asset, sprite, sound and scenario under the
// assets folder is loaded with the engine's own loaders, every template is
// instantiated once, and the game's font is opened. Needs a running engine with the
// game's layers registered.

#include <functional>
#include <string>
#include <vector>

namespace Tolvane::Platform {

struct AssetCheckReport {
    std::vector<std::string> errors; // one line each: "<file>: <what is wrong>"
    int checked = 0;                 // files and worlds looked at
    bool ok() const { return errors.empty(); }
};

// How a file kind that the engine's core does not know (sprites, sounds ...) is loaded:
// given the resource path (no extension), true when it loads. Each module adds its
// kinds at start-up (app/Startup.cpp); a file with an extension nobody added is not an
// asset of the game and is skipped. Adding an extension again replaces its loader.
using AssetKindLoader = std::function<bool(const std::string& resourcePath)>;
void addAssetKind(const std::string& extension, AssetKindLoader loader);

AssetCheckReport checkAssets();

} // namespace Tolvane::Platform
