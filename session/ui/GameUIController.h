#pragma once
// The in-game driving page: the on-screen buttons (pause, camera, lights, slow
// motion, drift mode, car reset, walk, hand brake, the bicycle's reset and
// leave buttons), the money and the online race
// timer texts; it shows only the elements of the current game type and owns an
// inner engine that switches between the driving, walking and bicycle controls.

#include <array>
#include <vector>

#include "shared/Enums.h"
#include "input/MobileController.h"
#include "input/bicycle/BicycleControls.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"
#include "platform/ui/Graphic.h"
#include "ui/AbstractUIPageScript.h"
#include "ui/AbstractUIScript.h"
#include "ui/UIEngineScript.h"

namespace Tolvane::UI::GameUI {

// The pages of the inner engine (no behaviour of their own).
class MainUIScript : public AbstractUIPageScript {};
class CharacterUIScript : public AbstractUIPageScript {};
class BicycleUIScript : public AbstractUIPageScript {};

class GameUIController : public AbstractUIScript {
public:
    // An element shown exactly in the listed game types.
    struct UIElement {
        Platform::Ref<Platform::GameObject> element;
        std::vector<Enums::GameType> gameTypes;
        void visitFields(Platform::FieldVisitor& v);
    };

    std::vector<UIElement> uIElements;
    // The three on-screen control layouts (three slots, filled in the world).
    std::vector<Platform::Ref<MobileController>> controlTypeMenus = std::vector<Platform::Ref<MobileController>>(3);
    Platform::Ref<Platform::GameObject> refreshButton;
    Platform::Ref<Platform::Text> timerMM, timerSS, timerMS;
    Platform::Ref<Platform::Text> lightsOnOff;
    Platform::Ref<Platform::Text> driftOnOff;
    std::vector<Platform::Ref<Platform::Text>> moneyTexts;
    Platform::Ref<UIEngineScript> uiEngine;
    Platform::Ref<BicycleJoystick> bicycleJoystick;
    Platform::Ref<Platform::GameObject> bicyclerefreshButton;
    float changeWaitTime = 2;
    float refreshButtonClickedCount = 0;
    bool slowMotion = false;

    // The live controller (none outside the Game world).
    static GameUIController* instance();

    bool isRepairing() const { return isRepairing_; }
    void isRepairing(bool v) { isRepairing_ = v; }

    void awake() override;
    void onDestroy() override;
    void visitFields(Platform::FieldVisitor& v) override;
    void show() override;

    void initUIElements(Enums::GameType gameType);
    void changeControlType(Enums::ControlType controlType);
    void showMoney();
    // Writes a time in seconds as "MM:" "SS:" "hh" (hundredths) to the timer texts.
    void setTimer(float timer);
    template <class T>
    void changeUI() {
        if (auto* e = uiEngine.get()) e->change<T>();
    }

    // Buttons.
    void onPause();
    void onSwitchCamera();
    void switchCamera();
    void onFrontLights();
    void onLights();
    void onSlowMotion();
    void onDriftMode();
    void onRefresh();
    void onWalk();
    void onBrake();
    void onBicycleRefresh();
    void onLeaveBicycle();

    // The bicycle controls bound to the hub (true) or the walking controls (false).
    void setBicycle(bool state, Platform::controlHub* controlHub);

private:
    Platform::Routine showRefreshAfterASecond();
    Platform::Routine countRefreshWindow();
    Platform::Routine bicycleRefresh();

    bool isRepairing_ = false;
};

} // namespace Tolvane::UI::GameUI
