#pragma once
// The arena damage script of a car model: the link to its vehicle script, the robot
// flag and the death effect. (The contact damage itself comes with the arena.)

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/Template.h"

namespace Tolvane {

class VehicleBehaviour;

class ArenaPlayerScript : public Platform::Component {
public:
    Platform::Ref<VehicleBehaviour> vehicleBehaviour;
    bool isBot = false;
    Platform::Ref<Platform::GameObject> particlePos;
    Platform::Ref<Platform::Template> death;
    int deathEffectsPlayed = 0;

    // Sends "receiveDamageRPC" (damage, strikerId) through the vehicle script's view.
    void doDamage(float damage, int strikerId);
    // The death explosion under particlePos (or the car itself).
    void onDeath();

    void visitFields(Platform::FieldVisitor& v) override;
};

} // namespace Tolvane
