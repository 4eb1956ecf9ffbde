/*
 * Shows one timed line of text: show() sets the deadline, and update() hides the line once real
 * time reaches it. The label enabled last is the one instance() returns.
 */
#include "platform/vehicle/InfoLabel.h"

#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"

namespace Tolvane::Platform {

namespace {
InfoLabel*& live() {
    static InfoLabel* l = nullptr;
    return l;
}
} // namespace

InfoLabel* InfoLabel::instance() { return live(); }

void InfoLabel::visitFields(FieldVisitor& v) { v.field("defaultSeconds", defaultSeconds); }

void InfoLabel::show(std::string_view line, float seconds) {
    text = std::string(line);
    visible = true;
    // Zero or negative seconds select defaultSeconds. A second show() replaces the text and
    // restarts the time.
    hideAt_ = Time::realtimeSinceStartup() + (seconds > 0 ? seconds : defaultSeconds);
}

void InfoLabel::hide() {
    visible = false;
    text.clear();
}

void InfoLabel::onEnable() { live() = this; }

void InfoLabel::onDisable() {
    // A label that was already replaced must not clear its successor.
    if (live() == this) live() = nullptr;
    hide();
}

void InfoLabel::update() {
    if (visible && Time::realtimeSinceStartup() >= hideAt_) hide();
}

} // namespace Tolvane::Platform

TOLVANE_COMPONENT(Tolvane::Platform::InfoLabel, "InfoLabel")
