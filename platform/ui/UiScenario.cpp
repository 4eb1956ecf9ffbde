// Scenario commands of the widgets: a scenario's press goes through the event system
// (EventSystem::scenarioPointer) like a finger would, and
//   type OBJECT TEXT   types the text into the named input field and ends the edit
//   slide OBJECT VALUE moves the slider on the named object (or the first one below
//                      it) to the value as a drag would: its handlers run when it changes
// and the value "slider:OBJECT", the value that slider shows ("none" without one).
// Commands are registered at start-up, before any scenario is read.

#include "platform/ui/UiScenario.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"
#include "platform/runner/Scenario.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Selectable.h"

namespace Tolvane::Platform {

namespace {

Slider* sliderOn(const std::string& name) {
    GameObject* o = Worlds::find(name);
    Slider* slider = o ? o->getComponent<Slider>() : nullptr;
    return o && !slider ? o->getComponentInChildren<Slider>() : slider;
}

} // namespace

void registerUiScenario() {
    Scenario::pointerHandler(
        [](const std::string& name, bool down) { return EventSystem::current().scenarioPointer(name, down); });
    Scenario::addValueFamily("slider", [](const std::string& name, std::string&) -> std::optional<std::string> {
        Slider* slider = sliderOn(name);
        if (!slider) return std::string("none");
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.4f", slider->value());
        return std::string(buf);
    });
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
    Scenario::addCommand(
        "slide",
        [](Scenario::Context& c) {
            Slider* slider = sliderOn(c.step.args[0]);
            if (!slider || !slider->isInteractable()) {
                c.failure = "no usable slider on an active object named " + c.step.args[0];
                return Scenario::Result::Fail;
            }
            slider->value(static_cast<float>(Scenario::numberArg(c.step, 1)));
            return Scenario::Result::Done;
        },
        [](const Scenario::Step& s) {
            if (s.args.size() != 2) return std::string("usage: slide OBJECT VALUE");
            return Scenario::checkNumber(s, 1, "VALUE");
        });
}

} // namespace Tolvane::Platform
