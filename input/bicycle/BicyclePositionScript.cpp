/*
 * Shows a bicycle stand only in a local game whose current car is bought, and turns a character's
 * entry into its trigger into a call of the takeBicycle link. Taking the bicycle switches the
 * stand off, and setNewPosition brings it back elsewhere.
 */
#include "input/bicycle/BicyclePositionScript.h"

#include "core/GameData.h"
#include "core/GameLinks.h"
#include "core/GameManager.h"
#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "platform/engine/Layers.h"
#include "platform/physics/Collider.h"
#include "profile/CarData.h"

namespace Tolvane::Bicycle {

void BicyclePositionScript::visitFields(Platform::FieldVisitor& v) {
    v.field("isActive", isActive);
    v.field("setPlayerPosition", setPlayerPosition);
}

void BicyclePositionScript::start() {
    if (GameManager::instance().gameType != Enums::GameType::Local) {
        gameObject().setActive(false);
        return;
    }
    // Bicycles are for the owners of the car they leave.
    CarData* car = GameData::instance().getCurrentCarData();
    gameObject().setActive(car && car->isBought());
}

bool BicyclePositionScript::isCharacter(const Platform::Collider& other) {
    return other.gameObject().layer() == Platform::Layers::nameToLayer("Character");
}

void BicyclePositionScript::onTriggerEnter(Platform::Collider& other) {
    if (!isActive || !isCharacter(other)) return;
    GameScript* session = GameManager::instance().gameScript.get();
    // Without a session the stand stays on and armed, so a later entry can still take the bicycle.
    if (!session) return;
    // The stand is switched off before the link runs; done afterwards, it would undo a
    // setNewPosition made during that call.
    isActive = false;
    gameObject().setActive(false);
    callLink(GameLinks::get().takeBicycle, "takeBicycle", *session, *this);
}

void BicyclePositionScript::onTriggerExit(Platform::Collider& other) {
    if (!isActive && isCharacter(other)) isActive = true;
}

// Leaves isActive as it is: after a ride the stand is visible again, but reacts only once the
// character has left the trigger.
void BicyclePositionScript::setNewPosition(Platform::Vector3 newPosition) {
    gameObject().setActive(true);
    gameObject().position(newPosition);
}

} // namespace Tolvane::Bicycle

TOLVANE_COMPONENT(Tolvane::Bicycle::BicyclePositionScript, "BicyclePositionScript")
