/*
 * Runs the page on which the player picks sunny or night traffic and starts the game. show()
 * restores the last choice through selectMode(), the same method the two mode buttons use, so the
 * remembered mode and the highlighted one change together. The advert banner comes and goes with
 * the page. Starting opens the loader page and leaves the loading to GameManager.
 */
#include "modes/traffic/TrafficPageScript.h"

#include "core/GameManager.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"
#include "platform/ui/Actions.h"
#include "platform/ui/Graphic.h"
#include "profile/PlayerModel.h"
#include "services/AdsController.h"
#include "services/SoundEffects.h"
#include "ui/LoaderPageScript.h"

namespace Tolvane::UI {

void TrafficPageScript::visitFields(Platform::FieldVisitor& v) {
    v.field("scoreText", scoreText);
    v.field("color", color);
    v.field("color2", color2);
    v.field("dayText", dayText);
    v.field("nightText", nightText);
    v.field("dayBorderImage", dayBorderImage);
    v.field("nightBorderImage", nightBorderImage);
}

void TrafficPageScript::show() {
    AbstractUIScript::show();
    if (auto* t = scoreText.get()) t->text("High Score : " + std::to_string(PlayerModel::instance().highScore()));
    selectMode(PlayerModel::instance().lastChoosedTrafficScene());
    AdsController::showBannerAd();
}

void TrafficPageScript::hide() {
    // Visibility is asked before the base class hides the page. A hide() on a page that is not
    // showing leaves the banner alone, which another page may be using.
    if (isVisible()) AdsController::hideBannerAd();
    AbstractUIScript::hide();
}

void TrafficPageScript::selectMode(Enums::TrafficSceneMode mode) {
    PlayerModel::instance().lastChoosedTrafficScene(mode);
    // Two separate tests instead of one and its opposite: a mode that is neither of them leaves
    // both texts in color2 and both borders off.
    const bool day = mode == Enums::TrafficSceneMode::SunnyTraffic;
    const bool night = mode == Enums::TrafficSceneMode::NightTraffic;
    if (auto* t = dayText.get()) t->color(day ? color : color2);
    if (auto* t = nightText.get()) t->color(night ? color : color2);
    if (auto* i = dayBorderImage.get()) i->enabled(day);
    if (auto* i = nightBorderImage.get()) i->enabled(night);
}

void TrafficPageScript::onSunny() {
    SoundEffects::playClick();
    selectMode(Enums::TrafficSceneMode::SunnyTraffic);
}

void TrafficPageScript::onNight() {
    SoundEffects::playClick();
    selectMode(Enums::TrafficSceneMode::NightTraffic);
}

void TrafficPageScript::onStartGame() {
    SoundEffects::playClick();
    // The loader page is opened before the loading is requested, so it is already in place when
    // that begins.
    changePage<LoaderPageScript>();
    GameManager::instance().loadTrafficMode();
}

void TrafficPageScript::onBack() {
    SoundEffects::playClick();
    goBack();
}

} // namespace Tolvane::UI

TOLVANE_COMPONENT(Tolvane::UI::TrafficPageScript, "TrafficPageScript")
TOLVANE_UI_ACTION(Tolvane::UI::TrafficPageScript, onSunny)
TOLVANE_UI_ACTION(Tolvane::UI::TrafficPageScript, onNight)
TOLVANE_UI_ACTION(Tolvane::UI::TrafficPageScript, onStartGame)
TOLVANE_UI_ACTION(Tolvane::UI::TrafficPageScript, onBack)
