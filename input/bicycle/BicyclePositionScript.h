#pragma once
// A bicycle stand of a free-driving world: a trigger that hands the walking character
// a bicycle. It reacts only while `isActive`; the character that takes a bicycle
// clears it, and walking out of the trigger again sets it, so a player left at the
// stand's player point does not take the bicycle again at once.
//
// In files:
//   {"name": "BicycleStand", "components": [
//     {"type": "BoxCollider", "isTrigger": true, "size": [2.4, 2, 2.4], "center": [0, 1, 0]},
//     {"type": "BicyclePositionScript", "setPlayerPosition": "BicycleStand/PlayerPosition"}],
//    "children": [{"name": "PlayerPosition", "position": [0.8, 0, 0]}]}

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

namespace Tolvane::Bicycle {

class BicyclePositionScript : public Platform::Component {
public:
    bool isActive = true;
    // Where the character is put when it leaves the bicycle.
    Platform::Ref<Platform::GameObject> setPlayerPosition;

    // On again, at the new place (where the bicycle was left).
    void setNewPosition(Platform::Vector3 newPosition);

    void start() override;
    void onTriggerEnter(Platform::Collider& other) override;
    void onTriggerExit(Platform::Collider& other) override;
    void visitFields(Platform::FieldVisitor& v) override;

private:
    static bool isCharacter(const Platform::Collider& other);
};

} // namespace Tolvane::Bicycle
