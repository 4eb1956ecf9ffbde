#pragma once
// The drag-distance tracker: a pressable item that, while pressed, measures how far
// the finger moved from where it went down (TouchDist, class-wide). The character
// choice reads it to tell a tap from a swipe.

#include "input/ClickableItem.h"

namespace Tolvane {

class test : public ClickableItem {
public:
    static Platform::Vector2 TouchDist;
    int PointerId = 0;

    void update() override;
};

} // namespace Tolvane
