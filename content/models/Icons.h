#pragma once
// Icons of the cars and wheels, loaded by resource path ("Vehicles/Icons/BMW3",
// "Wheels/Sprites/Disk3"). A missing or unreadable icon gives a stand-in (a grey card)
// and one log line naming the path, so a screen still shows
// something where the icon belongs.

#include <string>

namespace Tolvane::Platform {
class Sprite;
}

namespace Tolvane::Content {

// The icon, or the stand-in; never none.
const Platform::Sprite* loadIcon(const std::string& resourcePath);
// The stand-in itself.
const Platform::Sprite* iconStandIn();

} // namespace Tolvane::Content
