// Scenario commands of the widgets: a scenario's press goes through the event system
// (EventSystem::scenarioPointer) like a finger would, and
//   type OBJECT TEXT   types the text into the named input field and ends the edit
// Commands are registered at start-up, before any scenario is read.

#include "platform/ui/UiScenario.h"

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/runner/Scenario.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Selectable.h"

namespace Tolvane::Platform {

void registerUiScenario() {
    Scenario::pointerHandler(
        [](const std::string& name, bool down) { return EventSystem::current().scenarioPointer(name, down); });
    Scenario::addCommand(
        "type",
        [](Scenario::Context& c) {
            GameObject* o = Worlds::find(c.step.args[0]);
            InputField* f = o ? o->getComponent<InputField>() : nullptr;
            if (!f || !f->isInteractable()) {
                c.failure = "no usable input field named " + c.step.args[0];
                return Scenario::Result::Fail;
            }
            f->activateInputField();
            f->type(c.step.args[1]);
            f->deactivateInputField();
            return Scenario::Result::Done;
        },
        [](const Scenario::Step& s) { return s.args.size() == 2 ? std::string() : std::string("usage: type OBJECT TEXT"); });
}

} // namespace Tolvane::Platform
