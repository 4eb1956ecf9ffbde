/*
 * Runs the main menu: its pages turn button presses into profile changes, world loads and switches
 * to other pages. MainMenuManager opens the home page through the page engine and, while enabled,
 * reacts to the joystick and to requests coming back from the customize pages. PlayerModel is the
 * state the pages share: handlers write a choice there first, then redraw from it. Garage, pursuit
 * and traffic code is called through GameLinks, so this code names none of their classes.
 */
#include "ui/MainMenu.h"


#include <string>

#include "core/GameData.h"
#include "core/GameLinks.h"
#include "core/GameManager.h"
#include "core/WorldManager.h"
#include "input/InputManager.h"
#include "platform/app/Application.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"
#include "platform/engine/World.h"
#include "platform/joystick/Joystick.h"
#include "platform/ui/Actions.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Sprite.h"
#include "profile/PlayerModel.h"
#include "services/AdsController.h"
#include "services/SoundEffects.h"
#include "services/StatisticsUtil.h"
#include "ui/GarageRequests.h"
#include "ui/LoaderPageScript.h"

namespace Tolvane::UI {

using namespace Platform;

namespace {
// The menu that woke last. It is empty before the first awake, so callers of instance() check for
// null.
Ref<MainMenuManager> g_menu;

void playFail() {
    // The clip is a field of the SoundEffects instance, so without an instance there is nothing to
    // play.
    if (SoundEffects* s = SoundEffects::instance.get()) SoundEffects::playSound(s->buttonClickFail.get());
}

bool inGarage() { return WorldManager::instance().currentMainWorld() == Enums::MainWorlds::Garage; }
} // namespace

// --- MainMenuManager ---

MainMenuManager* MainMenuManager::instance() { return g_menu.get(); }

void MainMenuManager::awake() { g_menu = this; }

void MainMenuManager::onDestroy() {
    // Another menu may already have taken the place in its own awake; the check keeps the
    // destruction of an older menu from clearing the newer one.
    if (g_menu.get() == this) g_menu = nullptr;
}

void MainMenuManager::start() {
    if (PageEngineScript* engine = pageEngine.get()) engine->change<HomePageScript>();
}

void MainMenuManager::onEnable() {
    // Each subscription is kept in a member that onDisable resets. A subscription added here needs
    // its own member and its own reset there.
    down_ = FloatingJoystick::onPointerDownEvent.add(this, [this] { joystickDown(); });
    up_ = FloatingJoystick::onPointerUpEvent.add(this, [this] { joystickUp(); });
    // The customize pages hand back to the menu's own pages.
    home_ = GarageRequests::homePage().add(this, [this] {
        if (PageEngineScript* engine = pageEngine.get()) engine->change<HomePageScript>();
    });
    settings_ = GarageRequests::settingsPage().add(this, [this] {
        // The customize pages are hidden before the settings page takes over; the home request
        // above leaves them alone.
        hideCustomizePages();
        if (PageEngineScript* engine = pageEngine.get()) engine->change<SettingsPageScript>();
    });
}

void MainMenuManager::onDisable() {
    down_ = {};
    up_ = {};
    home_ = {};
    settings_ = {};
}

// The customize pages and the garage controller belong to the garage: reached
// through the game links.
void MainMenuManager::hideCustomizePages() { callLink(GameLinks::get().customizePages, "customizePages", *this, false); }

void MainMenuManager::showCustomizePages() { callLink(GameLinks::get().customizePages, "customizePages", *this, true); }

// Pressing the joystick clears the home page away so the character can walk. The tests run left to
// right, so the circle is asked about only in the garage.
void MainMenuManager::joystickDown() {
    PageEngineScript* engine = pageEngine.get();
    if (engine && inGarage() && askLink(GameLinks::get().playerInGarageCircle, "playerInGarageCircle", false))
        engine->hide<HomePageScript>();
}

// On release the character's position decides: inside the circle the home page comes back, outside
// it is hidden. A walk that starts inside and ends outside therefore leaves the page hidden.
void MainMenuManager::joystickUp() {
    PageEngineScript* engine = pageEngine.get();
    if (!engine || !inGarage()) return;
    if (askLink(GameLinks::get().playerInGarageCircle, "playerInGarageCircle", false)) engine->show<HomePageScript>();
    else engine->hide<HomePageScript>();
}

// Polls the named touch buttons every frame, apart from the pages' own click handlers. The
// blockRaycast flag set here is cleared again by ModePageScript::onBack.
void MainMenuManager::update() {
    GameManager& game = GameManager::instance();
    if (InputManager::getSingleTouchBool("Customize_Button")) {
        SoundEffects::playClick();
        game.blockRaycast = true;
        // On at high quality (off below, as it already is).
        callLink(GameLinks::get().garageFollowQuality, "garageFollowQuality");
    }
    // These three buttons only click and block raycasts here; no page is opened and no game type
    // is chosen.
    for (const char* name : {"Online_Button", "Traffic_Button", "Start_Button"}) {
        if (InputManager::getSingleTouchBool(name)) {
            SoundEffects::playClick();
            game.blockRaycast = true;
        }
    }
    // Pursuit records its game type and leaves blockRaycast as it was.
    if (InputManager::getSingleTouchBool("Police_Pursuit")) {
        SoundEffects::playClick();
        StatisticsUtil::trackEvent("Police_Pursuit");
        game.gameType = Enums::GameType::Pursuit;
    }
}

void MainMenuManager::visitFields(FieldVisitor& v) { v.field("pageEngine", pageEngine); }

// --- HomePageScript ---

void HomePageScript::visitFields(FieldVisitor& v) {
    v.field("moneyText", moneyText);
    v.field("nameInput", nameInput);
    v.field("carsCount", carsCount);
    v.field("currentCarPrice", currentCarPrice);
    v.field("carLock", carLock);
    v.field("lockableButtons", lockableButtons);
}

// Makes the same garage call as stepCar, so the garage hears of the profile's selected car before
// an arrow is pressed.
void HomePageScript::start() {
    callLink(GameLinks::get().garageNextCar, "garageNextCar");
    setCarInfo();
}

// Car, money and name are read afresh on every show, since other pages can change them in between.
// The joystick page is shown along with this one.
void HomePageScript::show() {
    AbstractUIScript::show();
    callLink(GameLinks::get().garageCharacter, "garageCharacter", true);
    setCarInfo();
    setPlayerInfo();
    showPage<JoystickPageScript>();
}

// A car without data counts as not bought: the price is blank, the lock is on and the lockable
// buttons are off. With data, a price of 5000 reads "5000$", and the lock and the buttons are
// always opposite to each other.
void HomePageScript::setCarInfo() {
    CarData* data = GameData::instance().getCarData(PlayerModel::instance().selectedCarIndexInMenu());
    bool bought = data && data->isBought();
    if (Text* t = currentCarPrice.get()) t->text(data ? std::to_string(data->price) + "$" : "");
    if (GameObject* o = carLock.get()) o->setActive(!bought);
    if (GameObject* o = lockableButtons.get()) o->setActive(bought);
}

void HomePageScript::setPlayerInfo() {
    PlayerModel& profile = PlayerModel::instance();
    if (Text* t = moneyText.get()) t->text(std::to_string(profile.money()));
    if (Text* t = nameInput.get()) t->text(profile.playerName());
}

void HomePageScript::onFreeMode() {
    SoundEffects::playClick();
    changePage<FreePageScript>();
}
void HomePageScript::onOnlineMode() {
    SoundEffects::playClick();
    changePage<OnlinePageScript>();
}
// The pursuit page, like the traffic page below, is opened through a link that receives this page,
// instead of through changePage.
void HomePageScript::onPolicePage() {
    SoundEffects::playClick();
    callLink(GameLinks::get().openPursuitPage, "openPursuitPage", *this);
}
void HomePageScript::onTrafficMode() {
    SoundEffects::playClick();
    callLink(GameLinks::get().openTrafficPage, "openTrafficPage", *this);
}
// Without a network connection the click still sounds, but the home page stays.
void HomePageScript::onDeathMatchPage() {
    SoundEffects::playClick();
    if (Application::internetReachability() != NetworkReachability::NotReachable) changePage<ArenaPageScript>();
}
void HomePageScript::onCustomizePage() {
    SoundEffects::playClick();
    if (MainMenuManager* menu = MainMenuManager::instance()) menu->showCustomizePages();
}
void HomePageScript::onClickSettings() {
    SoundEffects::playClick();
    changePage<SettingsPageScript>();
}
void HomePageScript::onClickName() {
    SoundEffects::playClick();
    changePage<NamePageScript>();
}
// The loader page goes up before the load is requested, so it is already in place when loading
// begins.
void HomePageScript::onBackToCharacters() {
    SoundEffects::playClick();
    changePage<LoaderPageScript>();
    WorldManager::instance().loadPreloader(Enums::MainWorlds::ChooseCharacter);
}

// A refused purchase plays the fail sound and changes nothing on the page. After a successful one
// both halves are redrawn: the lock and buttons for the car, and the money for the player.
void HomePageScript::onBuyFunction() {
    if (!GameData::instance().tryBuyCurrentCar()) {
        playFail();
        return;
    }
    SoundEffects::playClick();
    setCarInfo();
    setPlayerInfo();
}

// Moves the selection by one car and wraps at both ends: with carsCount 10, a step of -1 from 0
// gives 9 and a step of +1 from 9 gives 0. The profile must be written before the last two calls,
// because setCarInfo reads the index back from it.
void HomePageScript::stepCar(int delta) {
    SoundEffects::playClick();
    PlayerModel& profile = PlayerModel::instance();
    int index = Enums::value(profile.selectedCarIndexInMenu()) + delta;
    if (index < 0) index = carsCount - 1;
    if (index >= carsCount) index = 0;
    profile.selectedCarIndexInMenu(static_cast<Enums::Cars>(index));
    callLink(GameLinks::get().garageNextCar, "garageNextCar");
    setCarInfo();
}
void HomePageScript::onLeftButtonClick() { stepCar(-1); }
void HomePageScript::onRightButtonClick() { stepCar(+1); }

// --- FreePageScript ---

void FreePageScript::visitFields(FieldVisitor& v) {
    v.field("worldNameText", worldNameText);
    v.field("worldImage", worldImage);
}

void FreePageScript::show() {
    AbstractUIScript::show();
    // The saved index may no longer fit the list of worlds; showWorld brings it into range.
    currentID = PlayerModel::instance().lastChoosedSceneIndex();
    showWorld();
    AdsController::showBannerAd();
}

void FreePageScript::hide() {
    // Visibility is asked before the base class hides the page. Hiding a page that is not on
    // screen thus leaves alone a banner that another page may be showing.
    if (isVisible()) AdsController::hideBannerAd();
    AbstractUIScript::hide();
}

// Showing a world also chooses it: its name goes to the GameManager and the profile here, which is
// why onStart passes no world itself.
void FreePageScript::showWorld() {
    auto& worlds = GameData::instance().gameWorlds;
    // An empty list has to stop here, as the remainder below would divide by zero.
    if (worlds.empty()) {
        Log::error("free page: the game data lists no worlds");
        return;
    }
    const int n = static_cast<int>(worlds.size());
    // Brings any index into 0 to n - 1, negative ones too, since % keeps the sign in C++. With n =
    // 4, an index of 6 becomes 2, and -1 gives -1 + 4 = 3.
    currentID = ((currentID % n) + n) % n;
    const GameData::GameWorld& entry = worlds[static_cast<std::size_t>(currentID)];
    GameManager::instance().choosedSceneName = entry.world;
    PlayerModel::instance().savedPositionSceneName(entry.world);
    if (Image* img = worldImage.get()) img->sprite = entry.sprite;
    if (Text* t = worldNameText.get()) t->text(entry.showName);
}

void FreePageScript::onNext() {
    SoundEffects::playClick();
    const int n = static_cast<int>(GameData::instance().gameWorlds.size());
    // With 4 worlds, 3 is followed by 0; an empty list gives 0 and avoids the division. The index
    // is saved before showWorld, so the page reopens on the same world.
    currentID = n > 0 ? (currentID + 1) % n : 0;
    PlayerModel::instance().lastChoosedSceneIndex(currentID);
    showWorld();
}

void FreePageScript::onPrev() {
    SoundEffects::playClick();
    const int n = static_cast<int>(GameData::instance().gameWorlds.size());
    // Stepping back from 0 goes to the last world, such as 3 of 4, or stays at 0 when there are
    // none.
    currentID = currentID - 1 < 0 ? (n > 0 ? n - 1 : 0) : currentID - 1;
    PlayerModel::instance().lastChoosedSceneIndex(currentID);
    showWorld();
}

void FreePageScript::onStart() {
    SoundEffects::playClick();
    changePage<LoaderPageScript>();
    GameManager::instance().loadFreeMode();
}

void FreePageScript::onBack() {
    SoundEffects::playClick();
    goBack();
}

// --- SettingsPageScript ---

void SettingsPageScript::visitFields(FieldVisitor& v) {
    v.field("qualitySelectors", qualitySelectors);
    v.field("popupObject", popupObject);
    v.field("attentionObject", attentionObject);
    v.field("controlSelectors", controlSelectors);
    v.field("unitSelectors", unitSelectors);
}

void SettingsPageScript::show() {
    AbstractUIScript::show();
    // If the page was left with the high quality question open, this makes it start on the choices
    // again.
    closeConfirmation();
    markChoices();
    AdsController::showBannerAd();
}

void SettingsPageScript::hide() {
    // As on the free page, only a visible page takes its banner down, so the test comes before the
    // base call.
    if (isVisible()) AdsController::hideBannerAd();
    AbstractUIScript::hide();
}

// The question and the choices take turns on screen: this shows the choices, and onHighQuality
// does the reverse.
void SettingsPageScript::closeConfirmation() {
    if (GameObject* o = attentionObject.get()) o->setActive(false);
    if (GameObject* o = popupObject.get()) o->setActive(true);
}

// Quality values are matched from 1 while the markers are indexed from 0, so quality 2 lights
// qualitySelectors[1] and turns the others off.
void SettingsPageScript::markQuality(int quality) {
    for (std::size_t i = 0; i < qualitySelectors.size(); ++i)
        if (Image* img = qualitySelectors[i].get()) img->enabled(quality == static_cast<int>(i) + 1);
}

void SettingsPageScript::markChoices() {
    PlayerModel& profile = PlayerModel::instance();
    markQuality(Enums::value(profile.quality()));
    // Control types and units are matched from 0, unlike quality: value 0 lights the first marker.
    const int control = Enums::value(profile.controlType());
    for (std::size_t i = 0; i < controlSelectors.size(); ++i)
        if (Image* img = controlSelectors[i].get()) img->enabled(control == static_cast<int>(i));
    const int unit = Enums::value(profile.kmMile());
    for (std::size_t i = 0; i < unitSelectors.size(); ++i)
        if (Image* img = unitSelectors[i].get()) img->enabled(unit == static_cast<int>(i));
}

// Picking the quality already in use stops after the click. Otherwise the quality is set first and
// the garage told last, so that it follows the new value.
void SettingsPageScript::onLowQuality() {
    SoundEffects::playClick();
    if (PlayerModel::instance().quality() == Enums::Quality::Low) return;
    GameManager::instance().setQuality(Enums::Quality::Low);
    markQuality(Enums::value(Enums::Quality::Low));
    callLink(GameLinks::get().garageFollowQuality, "garageFollowQuality");
}

void SettingsPageScript::onMediumQuality() {
    SoundEffects::playClick();
    if (PlayerModel::instance().quality() == Enums::Quality::Medium) return;
    GameManager::instance().setQuality(Enums::Quality::Medium);
    markQuality(Enums::value(Enums::Quality::Medium));
    callLink(GameLinks::get().garageFollowQuality, "garageFollowQuality");
}

// High quality is not applied here. The question replaces the choices, and the quality and its
// marker stay as they are until onAcceptHighQuality.
void SettingsPageScript::onHighQuality() {
    SoundEffects::playClick();
    if (PlayerModel::instance().quality() == Enums::Quality::High) return;
    if (GameObject* o = attentionObject.get()) o->setActive(true);
    if (GameObject* o = popupObject.get()) o->setActive(false);
}

void SettingsPageScript::onAcceptHighQuality() {
    SoundEffects::playClick();
    closeConfirmation();
    GameManager::instance().setQuality(Enums::Quality::High);
    markQuality(Enums::value(Enums::Quality::High));
    callLink(GameLinks::get().garageFollowQuality, "garageFollowQuality");
}

// Nothing has to be undone, because onHighQuality changed neither the quality nor the marker.
void SettingsPageScript::onDeclineHighQuality() {
    SoundEffects::playClick();
    closeConfirmation();
}

void SettingsPageScript::onOtherGames() {
    SoundEffects::playClick();
    changePage<OtherGamesPageScript>();
}

// While the question is open the choices are inactive, so back closes the question and stays on
// the page. With the choices showing, or with no popup object set, it leaves the page.
void SettingsPageScript::onBack() {
    SoundEffects::playClick();
    GameObject* content = popupObject.get();
    if (!content || content->activeSelf()) goBack();
    else closeConfirmation();
}

// The control and unit handlers write the profile and then let markChoices read it back, so the
// markers show what the profile holds.
void SettingsPageScript::onControlLR() {
    SoundEffects::playClick();
    PlayerModel::instance().controlType(Enums::ControlType::LR);
    markChoices();
}
void SettingsPageScript::onControlGyroscope() {
    SoundEffects::playClick();
    PlayerModel::instance().controlType(Enums::ControlType::Gyroscope);
    markChoices();
}
void SettingsPageScript::onControlWheel() {
    SoundEffects::playClick();
    PlayerModel::instance().controlType(Enums::ControlType::Wheel);
    markChoices();
}
void SettingsPageScript::onUnitKmh() {
    SoundEffects::playClick();
    PlayerModel::instance().kmMile(Enums::SpeedType::KMH);
    markChoices();
}
void SettingsPageScript::onUnitMile() {
    SoundEffects::playClick();
    PlayerModel::instance().kmMile(Enums::SpeedType::MILE);
    markChoices();
}

// --- SoundSlider ---

void SoundSlider::visitFields(FieldVisitor& v) {
    v.field("muteToggle", muteToggle);
    v.field("volumeSlider", volumeSlider);
}

// Sets the toggle from code without running onMute. Removing this object's listeners before adding
// one also keeps a single subscription, however often the method is called.
void SoundSlider::setToggle(bool on) {
    Toggle* t = muteToggle.get();
    if (!t) return;
    t->onValueChanged.removeAllOf(this);
    t->setIsOnWithoutNotify(on);
    t->onValueChanged.add(this, &SoundSlider::onMute);
}

// The same for the slider: a value set here does not reach onVolume, so showing 0 for muted sound
// does not overwrite the stored volume.
void SoundSlider::setSlider(float value) {
    Slider* s = volumeSlider.get();
    if (!s) return;
    s->onValueChanged.removeAllOf(this);
    s->setValueWithoutNotify(value);
    s->onValueChanged.add(this, &SoundSlider::onVolume);
}

// With the sound off the slider stands at 0 while the profile keeps its volume. A stored 0.7 shows
// as 0 when muted and as 0.7 again after unmuting.
void SoundSlider::onEnable() {
    PlayerModel& profile = PlayerModel::instance();
    setToggle(profile.soundOff());
    setSlider(profile.soundOff() ? 0.0f : profile.soundVolume());
}

void SoundSlider::onMute(bool muted) {
    SoundEffects::playClick();
    PlayerModel& profile = PlayerModel::instance();
    profile.soundOff(muted);
    SoundEffects::mute(muted);
    setSlider(muted ? 0.0f : profile.soundVolume());
}

// A volume of exactly 0 counts as muted, and anything above it unmutes. setToggle does not notify,
// so onMute is called directly to store the mute state and apply it. Unlike muting by the toggle,
// dragging to 0 also stores 0 as the volume.
void SoundSlider::onVolume(float volume) {
    PlayerModel::instance().soundVolume(volume);
    SoundEffects::setVolume(volume);
    setToggle(volume == 0.0f);
    onMute(volume == 0.0f);
}

// --- the other games ---

void OtherGamesItemScript::visitFields(FieldVisitor& v) {
    v.field("gameLogoImage", gameLogoImage);
    v.field("gameNameText", gameNameText);
}

void OtherGamesItemScript::show(const OtherGame& data) {
    // Kept for onClick, which opens this game.
    gameData = data;
    if (Image* img = gameLogoImage.get()) img->sprite = data.logo();
    // The name is cleared, so the item is recognised by its logo alone.
    if (Text* t = gameNameText.get()) t->text("");
}

void OtherGamesItemScript::onClick() {
    SoundEffects::playClick();
    TolvaneData::openAnotherGame(gameData);
}

void OtherGamesPageScript::visitFields(FieldVisitor& v) { v.field("gameItems", gameItems); }

void OtherGamesPageScript::show() {
    AbstractUIScript::show();
    // Asks for as many games as there are item slots. If fewer come back, for example 2 for 4
    // slots, the loop stops at 2 and the remaining items keep what they had.
    std::vector<OtherGame> games = TolvaneData::instance().getGames(static_cast<int>(gameItems.size()));
    for (std::size_t i = 0; i < gameItems.size() && i < games.size(); ++i)
        if (OtherGamesItemScript* item = gameItems[i].get()) item->show(games[i]);
}

void OtherGamesPageScript::onBack() {
    SoundEffects::playClick();
    goBack();
}

// Only hides this page, whereas onBack goes back through goBack.
void OtherGamesPageScript::onHide() {
    SoundEffects::playClick();
    hide();
}

// --- the least pages ---

void ModePageScript::onBack() {
    SoundEffects::playClick();
    // Lifts the raycast block that MainMenuManager::update sets when a mode button is touched.
    GameManager::instance().blockRaycast = false;
    goBack();
}

void NamePageScript::visitFields(FieldVisitor& v) { v.field("nameField", nameField); }

void NamePageScript::show() {
    AbstractUIScript::show();
    if (InputField* f = nameField.get()) {
        // The page can be shown many times, so the old listener is removed before one is added;
        // otherwise a single edit would call onName repeatedly. Filling in the current name
        // without notifying keeps it from counting as an edit.
        f->onEndEdit.removeAllOf(this);
        f->setTextWithoutNotify(PlayerModel::instance().playerName());
        f->onEndEdit.add(this, &NamePageScript::onName);
    }
}

void NamePageScript::onName(std::string name) {
    // An empty entry leaves the profile's name alone, and the next show() puts that name back into
    // the field.
    if (name.empty()) return;
    PlayerModel::instance().playerName(name);
}

} // namespace Tolvane::UI

// Components are registered under the quoted names, and the button handlers as UI actions. Methods
// subscribed or called from code, such as onMute, onVolume, onName and stepCar, are not listed as
// actions.
TOLVANE_COMPONENT(Tolvane::UI::MainMenuManager, "MainMenuManager")
TOLVANE_COMPONENT(Tolvane::UI::HomePageScript, "HomePageScript")
TOLVANE_COMPONENT(Tolvane::UI::FreePageScript, "FreePageScript")
TOLVANE_COMPONENT(Tolvane::UI::SettingsPageScript, "SettingsPageScript")
TOLVANE_COMPONENT(Tolvane::UI::SoundSlider, "SoundSlider")
TOLVANE_COMPONENT(Tolvane::UI::OtherGamesItemScript, "OtherGamesItemScript")
TOLVANE_COMPONENT(Tolvane::UI::OtherGamesPageScript, "OtherGamesPageScript")
TOLVANE_COMPONENT(Tolvane::UI::JoystickPageScript, "JoystickPageScript")
TOLVANE_COMPONENT(Tolvane::UI::OnlinePageScript, "OnlinePageScript")
TOLVANE_COMPONENT(Tolvane::UI::ArenaPageScript, "ArenaPageScript")
TOLVANE_COMPONENT(Tolvane::UI::NamePageScript, "NamePageScript")
TOLVANE_UI_ACTION(Tolvane::UI::HomePageScript, onFreeMode)
TOLVANE_UI_ACTION(Tolvane::UI::HomePageScript, onOnlineMode)
TOLVANE_UI_ACTION(Tolvane::UI::HomePageScript, onPolicePage)
TOLVANE_UI_ACTION(Tolvane::UI::HomePageScript, onTrafficMode)
TOLVANE_UI_ACTION(Tolvane::UI::HomePageScript, onDeathMatchPage)
TOLVANE_UI_ACTION(Tolvane::UI::HomePageScript, onCustomizePage)
TOLVANE_UI_ACTION(Tolvane::UI::HomePageScript, onClickSettings)
TOLVANE_UI_ACTION(Tolvane::UI::HomePageScript, onClickName)
TOLVANE_UI_ACTION(Tolvane::UI::HomePageScript, onBackToCharacters)
TOLVANE_UI_ACTION(Tolvane::UI::HomePageScript, onBuyFunction)
TOLVANE_UI_ACTION(Tolvane::UI::HomePageScript, onLeftButtonClick)
TOLVANE_UI_ACTION(Tolvane::UI::HomePageScript, onRightButtonClick)
TOLVANE_UI_ACTION(Tolvane::UI::FreePageScript, onNext)
TOLVANE_UI_ACTION(Tolvane::UI::FreePageScript, onPrev)
TOLVANE_UI_ACTION(Tolvane::UI::FreePageScript, onStart)
TOLVANE_UI_ACTION(Tolvane::UI::FreePageScript, onBack)
TOLVANE_UI_ACTION(Tolvane::UI::SettingsPageScript, onLowQuality)
TOLVANE_UI_ACTION(Tolvane::UI::SettingsPageScript, onMediumQuality)
TOLVANE_UI_ACTION(Tolvane::UI::SettingsPageScript, onHighQuality)
TOLVANE_UI_ACTION(Tolvane::UI::SettingsPageScript, onAcceptHighQuality)
TOLVANE_UI_ACTION(Tolvane::UI::SettingsPageScript, onDeclineHighQuality)
TOLVANE_UI_ACTION(Tolvane::UI::SettingsPageScript, onOtherGames)
TOLVANE_UI_ACTION(Tolvane::UI::SettingsPageScript, onBack)
TOLVANE_UI_ACTION(Tolvane::UI::SettingsPageScript, onControlLR)
TOLVANE_UI_ACTION(Tolvane::UI::SettingsPageScript, onControlGyroscope)
TOLVANE_UI_ACTION(Tolvane::UI::SettingsPageScript, onControlWheel)
TOLVANE_UI_ACTION(Tolvane::UI::SettingsPageScript, onUnitKmh)
TOLVANE_UI_ACTION(Tolvane::UI::SettingsPageScript, onUnitMile)
TOLVANE_UI_ACTION(Tolvane::UI::OtherGamesItemScript, onClick)
TOLVANE_UI_ACTION(Tolvane::UI::OtherGamesPageScript, onBack)
TOLVANE_UI_ACTION(Tolvane::UI::OtherGamesPageScript, onHide)
TOLVANE_UI_ACTION(Tolvane::UI::OnlinePageScript, onBack)
TOLVANE_UI_ACTION(Tolvane::UI::ArenaPageScript, onBack)
TOLVANE_UI_ACTION(Tolvane::UI::NamePageScript, onBack)
