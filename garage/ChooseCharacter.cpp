/*
 * Turns taps on a row of characters into a stored choice and glides the marker and the camera rig
 * to the chosen one. start() builds the name lookup and the layer mask that later raycasts and
 * taps depend on. Each frame, update() passes a press to pointerDown() and a release to
 * pointerUp(); the two share characterName, and a tap counts when both saw the same name.
 * pointerUp() then starts a routine that moves marker and rig step by step. While locked is set,
 * input is ignored.
 */
#include "garage/ChooseCharacter.h"

#include "platform/character/ThirdPerson.h"
#include "platform/physics/CharacterController.h"

#include <cmath>

#include "core/WorldManager.h"
#include "garage/Garage.h"
#include "input/InputManager.h"
#include "input/test.h"
#include "platform/engine/Core.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/RenderComponents.h"
#include "platform/store/StoredSettings.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Selectable.h"
#include "profile/PlayerModel.h"
#include "services/SoundEffects.h"

namespace Tolvane {

using namespace Platform;

// The middle is index size / 2, so a row of four falls back to its third character. An empty row
// or a lost middle object gives an empty fallback.
std::string ChooseCharacter::ChoosedCharacter() const {
    std::string fallback;
    if (!charArray.empty()) {
        if (GameObject* middle = charArray[charArray.size() / 2].get()) fallback = middle->name();
    }
    return StoredSettings::getString(PlayerModel::kCharacterKey, fallback);
}

void ChooseCharacter::ChoosedCharacter(const std::string& name) {
    StoredSettings::setString(PlayerModel::kCharacterKey, name);
}

void ChooseCharacter::visitFields(FieldVisitor& v) {
    v.field("charArray", charArray);
    v.field("glowPanel", glowPanel);
    v.field("startButton", startButton);
    v.field("loaderPanel", loaderPanel);
    v.field("transitionSpeed", transitionSpeed);
}

void ChooseCharacter::start() {
    for (auto& c : charArray) {
        GameObject* o = c.get();
        if (!o) continue;
        // If two characters share a name, the later one in the row takes the entry.
        characterDictionary[o->name()] = o;
        // The characters stand on their pedestals here: no walking, no falling.
        for (auto* walker : o->getComponents<ThirdPersonCharacter>()) walker->enabled(false);
        for (auto* mover : o->getComponents<CharacterController>()) {
            ThirdPersonCharacter::placeFeetAt(*o, o->position());
            mover->enabled(false);
        }
    }
    if (GameObject* loader = loaderPanel.get()) loader->setActive(false);
    layerMask = 1u << kCharactersLayer;
    // Writing back what was just read stores the fallback too, so the key is filled even if the
    // player never taps.
    ChoosedCharacter(ChoosedCharacter());
    auto it = characterDictionary.find(ChoosedCharacter());
    // With a stored name that is not in the row, marker and rig stay where they were placed.
    if (it == characterDictionary.end() || !it->second) return;
    float z = it->second->position().z;
    if (GameObject* glow = glowPanel.get()) glow->position({2, glow->position().y, z});
    gameObject().position({2, gameObject().position().y, z});
}

// Returns an empty name when there is no main camera or nothing is hit. The mask is zero until
// start() has run.
std::string ChooseCharacter::characterUnderPointer() const {
    Camera* cam = Camera::main();
    if (!cam) return {};
    Vector3 m = Input::mousePosition();
    Camera::Ray ray = cam->screenPointToRay({m.x, m.y});
    // The characters' tap boxes are triggers (the walker must not stand on its own box).
    auto hit = Physics::raycast(ray.origin, ray.direction, 200.0f, layerMask, QueryTriggerInteraction::Collide);
    if (!hit || !hit->collider) return {};
    return hit->collider->gameObject().name();
}

void ChooseCharacter::update() {
    if (locked) return;
    if (InputManager::getSingleTouchBool("Choose_character")) {
        SoundEffects::playClick();
        if (GameObject* loader = loaderPanel.get()) loader->setActive(true);
        // The wait gives the loader panel a frame to show before loading begins. The lambda
        // captures nothing because its temporary object is gone when the routine resumes.
        startRoutine([]() -> Routine {
            co_await Wait::frame();
            WorldManager::instance().loadPreloader(Enums::MainWorlds::Garage);
        }());
        if (Button* b = startButton.get()) b->interactable = false;
        locked = true;
        return;
    }
    // A finger that has just gone down has not swiped yet: the drag distance then
    // still tells of the last gesture.
    if (Input::getMouseButtonDown(0)) pointerDown(characterUnderPointer());
    if (std::abs(test::TouchDist.x) > kSwipePixels) return;
    if (Input::getMouseButtonUp(0)) pointerUp(characterUnderPointer());
}

void ChooseCharacter::pointerDown(const std::string& hitName) {
    if (locked) return;
    if (!hitName.empty()) characterName = hitName;
}

// The swipe limit is tested here as well as in update(), so a direct call obeys it too. A drag of
// exactly 10 pixels is still a tap.
void ChooseCharacter::pointerUp(const std::string& hitName) {
    if (locked || std::abs(test::TouchDist.x) > kSwipePixels) return;
    if (hitName.empty() || hitName != characterName) return;
    auto it = characterDictionary.find(hitName);
    ChoosedCharacter(hitName);
    if (GameObject* glow = glowPanel.get()) {
        // The callback runs later and asks the Ref again, as the marker may be gone by then.
        Ref<GameObject> g = glow;
        Vector3 s = glow->localScale();
        Tween::scale(glow, {0.5f, s.y, s.z}, 0.1f).onComplete([g] {
            if (GameObject* o = g.get()) o->localScale({1, 1, 1});
        });
    }
    if (it != characterDictionary.end()) callChangeCameraPositionCorutine(it->second.get());
    // Clearing the pressed name makes the next tap need its own press.
    characterName = "noname";
}

void ChooseCharacter::callChangeCameraPositionCorutine(GameObject* target) {
    if (!target) return;
    goToTransform = target;
    goToPos = target->position();
    // self is a parameter, not a capture, because parameters are copied into the routine's frame
    // and outlive the lambda.
    startRoutine([](ChooseCharacter* self) -> Routine {
        for (;;) {
            GameObject* glow = self->glowPanel.get();
            if (!glow || glow->position() == self->goToPos) break;
            GameObject* to = self->goToTransform.get();
            // The target is read again every frame, so a new tap redirects a routine already
            // running. If the target is gone, the last z is kept.
            self->goToPos = {2, glow->position().y, to ? to->position().z : self->goToPos.z};
            // At the default speed of 6, a frame of 0.02 seconds moves marker and rig by 0.12
            // units.
            float step = self->transitionSpeed * Time::deltaTime();
            glow->position(Vector3::moveTowards(glow->position(), self->goToPos, step));
            Vector3 rig = self->gameObject().position();
            self->gameObject().position(Vector3::moveTowards(rig, {self->goToPos.x, rig.y, self->goToPos.z}, step));
            co_await Wait::frame();
        }
    }(this));
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::ChooseCharacter, "ChooseCharacter")
