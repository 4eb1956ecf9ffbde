#pragma once
// The on-screen information label: shows a line of text for a few seconds (real
// time, so it also runs while the game is paused). The renderer draws `text` while
// `visible`; without a label in the worlds, shown lines go to the log only.

#include <string>
#include <string_view>

#include "platform/engine/Component.h"

namespace Tolvane::Platform {

class FieldVisitor;

class InfoLabel : public Component {
public:
    std::string text;
    bool visible = false;
    float defaultSeconds = 2.0f;

    static InfoLabel* instance(); // the live label, or none
    void show(std::string_view line, float seconds);
    void hide();

    void onEnable() override;
    void onDisable() override;
    void update() override;
    void visitFields(FieldVisitor& v) override;

private:
    double hideAt_ = 0;
};

} // namespace Tolvane::Platform
