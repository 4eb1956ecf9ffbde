/*
 * Keeps one object across worlds, with the work split in two: awake reads firstObject and start
 * clears it.
 */
#include "services/NativeController.h"

#include "platform/engine/Core.h"
#include "services/StatisticsUtil.h"

namespace Tolvane {

void NativeController::awake() {
    if (firstObject) {
        Platform::Worlds::dontDestroyOnLoad(&gameObject());
        StatisticsUtil::init();
    } else {
        Platform::GameObject::destroy(&gameObject());
    }
}

// From here on, an object that wakes is taken for a copy and destroyed.
void NativeController::start() { firstObject = false; }

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::NativeController, "NativeController")
