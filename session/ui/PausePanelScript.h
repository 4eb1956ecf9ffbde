#pragma once
// The pause panel of the in-game menu: continue, back to the garage, the speed unit,
// the control layout, the car's driving aids and its drive layout. Showing it sets
// every toggle to what is in force without firing the toggles' handlers.

#include "platform/engine/Object.h"
#include "platform/ui/Selectable.h"
#include "ui/AbstractUIScript.h"

namespace Tolvane::UI::GameUI {

class PausePanelScript : public AbstractUIScript {
public:
    Platform::Ref<Platform::Toggle> kmToggle, mileToggle, lrToggle, gyroToggle, wheelToggle;
    Platform::Ref<Platform::Toggle> AbsToggle, EspToggle, TcToggle, ShToggle;
    Platform::Ref<Platform::Toggle> soundToggle;
    Platform::Ref<Platform::Slider> engineBalanceSlider;

    void visitFields(Platform::FieldVisitor& v) override;
    void show() override;
    void hide() override;

    void onContinue();
    void onGarage();
    // The same game type again with a fresh Game world (time runs again first).
    void onRestart();
    void onKM(bool state);
    void onMile(bool state);
    void onLR(bool state);
    void onWheel(bool state);
    void onGyroscope(bool state);
    void onSound(bool state);
    void onABS(bool state);
    void onTC(bool state);
    void onESP(bool state);
    void onSH(bool state);
    void onEngineBalance(float value);
};

// Pages of the in-game menu with no behaviour of their own.
class VehicleUIPageScript : public AbstractUIScript {
public:
    void onWalkButton() {}
};
class PlayerUIPageScript : public AbstractUIScript {
public:
    void onWalkButton() {}
};

} // namespace Tolvane::UI::GameUI
