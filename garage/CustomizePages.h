#pragma once
// The customize pages of the garage: paint and glass, calipers and disks, wheels,
// suspension and the driving aids of the shown car. Every choice is free and stored
// at once in the shown car's data; the car follows at once through its customizers.
// The pages sit under a page engine (PageEngineScript) and move between each other
// with changePage; a sub-page's back button returns to its parent page.
//
// What lies outside these pages (the garage camera, the walking character, the home
// and the settings pages) is asked for through GarageRequests, which the garage answers.
//
// Opening a page sets its sliders to the stored positions while no handler listens,
// so opening a page never stores or applies anything.

#include "shared/Enums.h"
#include "platform/base/Event.h"
#include "platform/engine/Object.h"
#include "ui/AbstractUIScript.h"
#include "ui/GarageRequests.h"

namespace Tolvane::Platform {
class CarController;
class Slider;
class FieldVisitor;
} // namespace Tolvane::Platform

namespace Tolvane {
class CarData;
}

namespace Tolvane::UI {

class MainMenuManager;

class CustomizePage : public AbstractUIScript {
public:
    // Shows the customize pages (their own screen over the garage) in place of the
    // main menu's pages, or hides them.
    static void showOver(MainMenuManager& menu, bool show);
    void show() override;
    void onBackMainManu();
    void onSettingPage();
    void OnPaintPage();
    void onWheelsPage();
    void onSuspensionPage();
    void onSystemPage();
    void onTechnicalPage();
};

class PaintPage : public AbstractUIScript {
public:
    void show() override;
    void OnBackMainGarage();
    void onSettingPage();
    void oonCarsGlassPage();
    void onTyreDiskPage();
};

class BodyGlassColorPage : public AbstractUIScript {
public:
    void onBackPaintPage();
    void onSettingsPage();
};

class TyreDiskColorPage : public AbstractUIScript {
public:
    void show() override;
    void onBackPaintPage();
    void onSettingsPage();
};

class WheelsChoosePage : public AbstractUIScript {
public:
    Platform::Ref<Platform::Slider> chambersSlider;
    Platform::Ref<Platform::Slider> wheelSizeSlider;

    void show() override;
    void onBackMainGarage();
    void onSettingsPage();
    void onChamberChange(float newValue);
    void onSizeChange(float newValue);
    void visitFields(Platform::FieldVisitor& v) override;
};

class SuspensionPage : public AbstractUIScript {
public:
    Platform::Ref<Platform::Slider> thicknessSlider;
    Platform::Ref<Platform::Slider> suspensionSlider;
    Platform::Ref<Platform::Slider> frontHeightSlider;
    Platform::Ref<Platform::Slider> backHeightSlider;
    Platform::Ref<CarData> data;

    void show() override;
    void onBackMainGarage();
    void onSettingsPage();
    void onChangetickness(float newValue);
    void onChangeSuspension(float newValue);
    void onChangeFrontHeight(float newValue);
    void onChangeBackHeight(float newValue);
    void visitFields(Platform::FieldVisitor& v) override;
};

class SystemPage : public AbstractUIScript {
public:
    Platform::Ref<Platform::Slider> tcSlider;
    Platform::Ref<Platform::Slider> brakeAssistSlider;
    Platform::Ref<Platform::Slider> steeringAssistSlider;
    Platform::Ref<Platform::Slider> antiRollSlider;
    Platform::Ref<CarData> data;
    Platform::Ref<Platform::CarController> carController;

    void show() override;
    void onBackMainGarage();
    void onSettingsPage();
    void onTCChange(float newValue);
    void onBrakeAssistChange(float newValue);
    void onSteeringAssistChange(float newValue);
    void onAntiRollChange(float newValue);
    void visitFields(Platform::FieldVisitor& v) override;

private:
    void storeAid(float value, Enums::Sliders slider);
};

} // namespace Tolvane::UI
