/*
 * Leads the player through two menu pages into a pursuit. The first sets the game mode, stores the
 * difficulty and changes to the second, which shows the car and its records and starts the run.
 * The choices travel through GameManager, so the pages hand each other nothing directly. Each page
 * shows a banner ad when it opens and hides it when it closes.
 */
#include "modes/pursuit/PursuitPages.h"

#include "core/GameData.h"
#include "core/GameManager.h"
#include "modes/pursuit/PolicePursuitManager.h"
#include "modes/pursuit/RecordsScript.h"
#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"
#include "platform/ui/Actions.h"
#include "platform/ui/Sprite.h"
#include "profile/CarData.h"
#include "profile/PlayerModel.h"
#include "services/AdsController.h"
#include "services/SoundEffects.h"
#include "ui/LoaderPageScript.h"

namespace Tolvane::UI {

namespace {
void choose(Enums::PursuitType type, PoliceTypePageScript& page) {
    SoundEffects::playClick();
    // Stored before the page change, so the start page finds the new difficulty when it shows.
    GameManager::instance().pursuitType = type;
    page.changePage<PoliceStartPageScript>();
}
} // namespace

void PoliceTypePageScript::show() {
    AbstractUIScript::show();
    // Set at every show, so a mode chosen earlier does not carry over into the pursuit.
    GameManager::instance().gameType = Enums::GameType::Pursuit;
    AdsController::showBannerAd();
}

void PoliceTypePageScript::hide() {
    // Only a visible page hides the banner, so a hide call on a closed page leaves another page's
    // banner alone. The test stands ahead of the base call, which may change its answer.
    if (isVisible()) AdsController::hideBannerAd();
    AbstractUIScript::hide();
}

void PoliceTypePageScript::onEasyMode() { choose(Enums::PursuitType::Easy, *this); }
void PoliceTypePageScript::onNormalMode() { choose(Enums::PursuitType::Normal, *this); }
void PoliceTypePageScript::onHardMode() { choose(Enums::PursuitType::Hard, *this); }

void PoliceTypePageScript::onBack() {
    SoundEffects::playClick();
    GameManager::instance().blockRaycast = false;
    goBack();
}

void PoliceStartPageScript::visitFields(Platform::FieldVisitor& v) {
    v.field("carLogo", carLogo);
    v.field("carName", carName);
    v.field("currentRecords", currentRecords);
}

void PoliceStartPageScript::show() {
    AbstractUIScript::show();
    // Without car data the logo and name stay as they were, but the records are still filled.
    if (CarData* data = GameData::instance().getCurrentCarData()) {
        if (carLogo) {
            carLogo->sprite = data->getSprite();
            carLogo->preserveAspect = true;
        }
        if (carName) carName->text(data->carName);
    }
    RecordsScript::Instance().initRecordsPopUp(currentRecords.get());
    AdsController::showBannerAd();
}

void PoliceStartPageScript::hide() {
    if (isVisible()) AdsController::hideBannerAd();
    AbstractUIScript::hide();
}

void PoliceStartPageScript::onStartGame() {
    PolicePursuitManager& run = PolicePursuitManager::Instance();
    // Has to run before hasLevels, which judges the table picked here. It also resets the run's
    // counters, even when the start is then refused.
    run.init();
    if (!run.hasLevels()) {
        SoundEffects::playSound(SoundEffects::instance ? SoundEffects::instance->buttonClickFail.get() : nullptr);
        Platform::Log::error("PoliceStartPageScript: the car " + run.currentCarName +
                             " has no complete pursuit level table; the pursuit is refused");
        // Leaves before the page change, so a refused player stays on this page.
        return;
    }
    SoundEffects::playClick();
    // The loader page is asked for before the load begins, so that it can cover it.
    changePage<LoaderPageScript>();
    GameManager::instance().loadPoliceMode();
}

void PoliceStartPageScript::onBack() {
    SoundEffects::playClick();
    GameManager::instance().blockRaycast = false;
    goBack();
}

} // namespace Tolvane::UI

TOLVANE_COMPONENT(Tolvane::UI::PoliceTypePageScript, "PoliceTypePageScript")
TOLVANE_COMPONENT(Tolvane::UI::PoliceStartPageScript, "PoliceStartPageScript")
TOLVANE_UI_ACTION(Tolvane::UI::PoliceTypePageScript, onEasyMode)
TOLVANE_UI_ACTION(Tolvane::UI::PoliceTypePageScript, onNormalMode)
TOLVANE_UI_ACTION(Tolvane::UI::PoliceTypePageScript, onHardMode)
TOLVANE_UI_ACTION(Tolvane::UI::PoliceTypePageScript, onBack)
TOLVANE_UI_ACTION(Tolvane::UI::PoliceStartPageScript, onStartGame)
TOLVANE_UI_ACTION(Tolvane::UI::PoliceStartPageScript, onBack)
