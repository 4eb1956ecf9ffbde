/*
 * Plays the camera intro, the level-passed message and the lose popup of a pursuit. The intro
 * needs init before playAnimation; when its slide is over it reports the end to the session, sets
 * the level timer flag and destroys itself. The message and the popup read the pursuit manager at
 * the time they show, so its counters must be up to date by then.
 */
#include "modes/pursuit/PursuitScreens.h"

#include <string>

#include "core/GameLinks.h"
#include "core/GameManager.h"
#include "modes/pursuit/PolicePursuitManager.h"
#include "modes/pursuit/RecordsScript.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Resources.h"
#include "platform/render/RenderComponents.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Sprite.h"
#include "profile/PlayerModel.h"
#include "services/SoundEffects.h"

namespace Tolvane::UI::GameUI {

using Platform::GameObject;
using Platform::Tween;
using Platform::Vector3;
namespace Wait = Platform::Wait;

// ---------------------------------------------------------------- intro camera

void PursuitCameraAnimationScript::awake() {
    if (GameManager::instance().gameType != Enums::GameType::Pursuit) GameObject::destroy(&gameObject());
}

// Puts the camera 10 units from the target along world x and 2 above it, with the target's
// rotation. Without a target the destination is kept but the camera does not move.
void PursuitCameraAnimationScript::init(GameObject* t, Vector3 dest) {
    cam = gameObject().getComponent<Platform::Camera>();
    target = t;
    destinationPos = dest;
    if (!t) return;
    gameObject().position(t->position() + Vector3{-10, 2, 0});
    gameObject().rotation(t->rotation());
}

void PursuitCameraAnimationScript::playAnimation() {
    Vector3 to = gameObject().localPosition();
    // Only x moves, in the parent's space: a destination x of 100 stops the camera at 92.
    to.x = destinationPos.x - 8;
    Tween::moveLocal(&gameObject(), to, kMoveSeconds);
    startRoutine(move());
}

Platform::Routine PursuitCameraAnimationScript::move() {
    // Waits as long as the tween takes, so the intro ends when the camera arrives.
    co_await Wait::seconds(kMoveSeconds);
    callLink(GameLinks::get().pursuitIntroEnded, "pursuitIntroEnded", GameManager::instance().gameScript.get());
    GameManager::instance().pursuitLevelTimer = true;
    // Comes last, because this routine was started on the object it destroys.
    GameObject::destroy(&gameObject());
}

// ---------------------------------------------------------------- level passed

void PolicePassLevelMessageScript::visitFields(Platform::FieldVisitor& v) {
    v.field("level", level);
    v.field("background", background);
    v.field("levelUp", levelUp);
}

void PolicePassLevelMessageScript::show() {
    AbstractMessageUIScript::show();
    // A second show restarts the message; the older routine would otherwise reach its
    // setActive(false) and hide the new one early.
    if (showing_.running()) stopRoutine(showing_);
    showing_ = startRoutine(showing());
}

Platform::Routine PolicePassLevelMessageScript::showing() {
    if (level) level->text(std::to_string(PolicePursuitManager::Instance().CurrentLevel()));
    GameObject* bg = background ? &background->gameObject() : nullptr;
    if (bg) {
        // Drops the tweens of a message cut short, which would work against the new scaling.
        Tween::cancelAll(bg);
        bg->localScale(Vector3{0, 0, 0});
        Tween::scale(bg, Vector3{1, 1, 1}, 0.3f);
    }
    co_await Wait::seconds(0.3f);
    SoundEffects::playSound(levelUp.get());
    if (bg) Tween::scale(bg, Vector3{0, 0, 0}, 0.3f);
    // The shrinking runs inside this wait, so the object goes inactive about 4.3 s after show.
    co_await Wait::seconds(4.0f);
    gameObject().setActive(false);
}

// ---------------------------------------------------------------- lose popup

void PoliceLosePopupScript::visitFields(Platform::FieldVisitor& v) {
    v.field("currentRecords", currentRecords);
    v.field("carIcon", carIcon);
}

void PoliceLosePopupScript::show() {
    AbstractUIScript::show();
    SoundEffects::pauseAllSounds(true);
    const std::string car(Enums::enumName(PlayerModel::instance().selectedCar()));
    // The icon is looked up by the car's enum name, so renaming an enum entry means renaming its
    // sprite too.
    if (carIcon) carIcon->sprite = Platform::Resources::load<Platform::Sprite>("Vehicles/Icons/" + car);
    PolicePursuitManager::Instance().registerRealTimeRecords(currentRecords.get());
    // Set to zero before the tween, so the popup grows from nothing at every show.
    gameObject().localScale(Vector3{0, 0, 0});
    Tween::scale(&gameObject(), Vector3{1, 1, 1}, 0.3f);
}

} // namespace Tolvane::UI::GameUI

TOLVANE_COMPONENT(Tolvane::UI::GameUI::PursuitCameraAnimationScript, "PursuitCameraAnimationScript")
TOLVANE_COMPONENT(Tolvane::UI::GameUI::PolicePassLevelMessageScript, "PolicePassLevelMessageScript")
TOLVANE_COMPONENT(Tolvane::UI::GameUI::PoliceLosePopupScript, "PoliceLosePopupScript")
