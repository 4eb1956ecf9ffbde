/*
 * Looks a sprite up by its path and falls back to one shared card, built on the first miss and
 * then reused.
 */
#include "content/models/Icons.h"

#include <memory>
#include <set>

#include "platform/base/Log.h"
#include "platform/ui/Sprite.h"

namespace Tolvane::Content {

using namespace Tolvane::Platform;

namespace {
const Color kStandInColour{0.55f, 0.57f, 0.6f, 1};
}

const Sprite* iconStandIn() {
    static const std::unique_ptr<Sprite> standIn = Sprite::create(64, 64, kStandInColour);
    return standIn.get();
}

const Sprite* loadIcon(const std::string& resourcePath) {
    if (const Sprite* s = Resources::load<Sprite>(resourcePath)) return s;
    // Only the warning is remembered, not the failure: a missing icon is tried again on each call.
    static std::set<std::string> reported;
    if (reported.insert(resourcePath).second) Log::warning("Content: no icon " + resourcePath + "; showing a stand-in");
    return iconStandIn();
}

} // namespace Tolvane::Content
