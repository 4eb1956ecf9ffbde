/*
 * While pressed, looks up its own click record in the touch registry by object name, and writes
 * the finger's position to it and the distance to TouchDist. Without a press or a record,
 * TouchDist keeps its last value.
 */
#include "input/test.h"

#include "platform/engine/Registry.h"
#include "platform/input/Input.h"

namespace Tolvane {

using namespace Platform;

Vector2 test::TouchDist;

void test::update() {
    if (!pressed) return;
    InputManager::ClickInfoRef entry = InputManager::getTouchData(gameObject().name());
    if (!entry) return;
    PointerId = entry->pointerId;
    Vector2 current;
    // A pointer id outside the current touches means the mouse position is used instead.
    if (PointerId >= 0 && PointerId < Input::touchCount()) {
        current = Input::getTouch(PointerId).position;
    } else {
        Vector3 m = Input::mousePosition();
        current = {m.x, m.y};
    }
    TouchDist = current - entry->pressPosition;
    entry->position = current;
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::test, "test")
