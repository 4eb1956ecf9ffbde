#pragma once
// The two menu pages before a pursuit: the difficulty page and the start page with
// the selected car and its bests at the chosen difficulty. They come as the screen
// template "UI/PursuitPages" for the garage's menu to hold.

#include "platform/engine/Object.h"
#include "platform/ui/Graphic.h"
#include "ui/AbstractUIScript.h"

namespace Tolvane {
class Records;
}

namespace Tolvane::UI {

class PoliceTypePageScript : public AbstractUIScript {
public:
    void show() override;
    void hide() override;
    void onEasyMode();
    void onNormalMode();
    void onHardMode();
    // Releases the menu's raycast block and goes back to the page before.
    void onBack();
};

class PoliceStartPageScript : public AbstractUIScript {
public:
    Platform::Ref<Platform::Image> carLogo;
    Platform::Ref<Platform::Text> carName;
    Platform::Ref<Records> currentRecords;

    void visitFields(Platform::FieldVisitor& v) override;
    void show() override;
    void hide() override;
    // The loader page and the pursuit; a car without a usable level table is refused
    // with a log line and the refusal sound.
    void onStartGame();
    void onBack();
};

} // namespace Tolvane::UI
