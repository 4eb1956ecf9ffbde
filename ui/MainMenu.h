#pragma once
// The main menu over the garage: its manager (the page engine and the touches of the
// menu's buttons), the home page (browse and buy cars, open the other pages), the
// free-driving world choice, the settings (quality with its confirmation, sound and
// volume, control type, speed unit), the other-games page and the joystick layer.

#include <vector>

#include "platform/base/Event.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "ui/PageEngine.h"
#include "services/TolvaneData.h"

namespace Tolvane::Platform {
class Text;
class Image;
class Button;
class Toggle;
class Slider;
class InputField;
class FieldVisitor;
} // namespace Tolvane::Platform

namespace Tolvane::UI {

class MainMenuManager : public Platform::Component {
public:
    static MainMenuManager* instance();

    Platform::Ref<PageEngineScript> pageEngine;

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void update() override;
    void visitFields(Platform::FieldVisitor& v) override;

    // The garage joystick's finger went down / up.
    void joystickDown();
    void joystickUp();
    // The customize pages (their own screen, with their own page engine) over the garage.
    void showCustomizePages();
    void hideCustomizePages();

private:
    Platform::Subscription down_, up_, home_, settings_;
};

class HomePageScript : public AbstractUIScript {
public:
    Platform::Ref<Platform::Text> moneyText;
    Platform::Ref<Platform::Text> nameInput;
    int carsCount = 6;
    Platform::Ref<Platform::Text> currentCarPrice;
    Platform::Ref<Platform::GameObject> carLock;
    Platform::Ref<Platform::GameObject> lockableButtons;

    void start() override;
    void show() override;
    void visitFields(Platform::FieldVisitor& v) override;

    void onFreeMode();
    void onOnlineMode();
    void onPolicePage();
    void onTrafficMode();
    void onDeathMatchPage();
    void onCustomizePage();
    void onClickSettings();
    void onClickName();
    void onBackToCharacters();
    void onBuyFunction();
    void onLeftButtonClick();
    void onRightButtonClick();

    void setCarInfo();
    void setPlayerInfo();

private:
    void stepCar(int delta);
};

class FreePageScript : public AbstractUIScript {
public:
    Platform::Ref<Platform::Text> worldNameText;
    Platform::Ref<Platform::Image> worldImage;
    int currentID = 0;

    void show() override;
    void hide() override;
    void visitFields(Platform::FieldVisitor& v) override;

    void onNext();
    void onPrev();
    void onStart();
    void onBack();
    void showWorld();
};

class SettingsPageScript : public AbstractUIScript {
public:
    std::vector<Platform::Ref<Platform::Image>> qualitySelectors;
    Platform::Ref<Platform::GameObject> popupObject;
    Platform::Ref<Platform::GameObject> attentionObject;
    // Control type (LR, Gyroscope, Wheel) and speed unit (km/h, mph) choices.
    std::vector<Platform::Ref<Platform::Image>> controlSelectors;
    std::vector<Platform::Ref<Platform::Image>> unitSelectors;

    void show() override;
    void hide() override;
    void visitFields(Platform::FieldVisitor& v) override;

    void onLowQuality();
    void onMediumQuality();
    void onHighQuality();
    void onAcceptHighQuality();
    void onDeclineHighQuality();
    void onOtherGames();
    void onBack();
    void onControlLR();
    void onControlGyroscope();
    void onControlWheel();
    void onUnitKmh();
    void onUnitMile();

    void markQuality(int quality);
    void markChoices();

private:
    void closeConfirmation();
};

// The mute toggle and the volume slider; setting them never fires their handlers.
class SoundSlider : public Platform::Component {
public:
    Platform::Ref<Platform::Toggle> muteToggle;
    Platform::Ref<Platform::Slider> volumeSlider;

    void onEnable() override;
    void visitFields(Platform::FieldVisitor& v) override;

    void onMute(bool muted);
    void onVolume(float volume);

private:
    void setToggle(bool on);
    void setSlider(float value);
};

class OtherGamesItemScript : public Platform::Component {
public:
    Platform::Ref<Platform::Image> gameLogoImage;
    Platform::Ref<Platform::Text> gameNameText;
    OtherGame gameData;

    void show(const OtherGame& data);
    void onClick();
    void visitFields(Platform::FieldVisitor& v) override;
};

class OtherGamesPageScript : public AbstractUIScript {
public:
    std::vector<Platform::Ref<OtherGamesItemScript>> gameItems;

    void show() override;
    void onBack();
    void onHide();
    void visitFields(Platform::FieldVisitor& v) override;
};

// The garage's on-screen joystick layer, shown with the home page.
class JoystickPageScript : public AbstractUIScript {};

// The pages of the other modes and the name page: a title and a way back; their modes
// fill them.
class ModePageScript : public AbstractUIScript {
public:
    void onBack();
};
class OnlinePageScript : public ModePageScript {};
class ArenaPageScript : public ModePageScript {};

class NamePageScript : public ModePageScript {
public:
    Platform::Ref<Platform::InputField> nameField;

    void show() override;
    void onName(std::string name);
    void visitFields(Platform::FieldVisitor& v) override;
};

} // namespace Tolvane::UI
