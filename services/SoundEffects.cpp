/*
 * Plays interface clips through the latest SoundEffects to wake and sets the global listener's
 * pause and volume. Two switches decide the pause: the stored soundOff and the class-wide
 * isPaused, which outlives an instance. Clip calls made before any instance exists are ignored.
 */
#include "services/SoundEffects.h"

#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "profile/PlayerModel.h"

namespace Tolvane {

using namespace Platform;

Ref<SoundEffects> SoundEffects::instance;
bool SoundEffects::isPaused = false;

void SoundEffects::visitFields(FieldVisitor& v) {
    v.field("nfsClick", nfsClick);
    v.field("buttonClick2", buttonClick2);
    v.field("buttonClickFail", buttonClickFail);
    v.field("coinCollected", coinCollected);
}

void SoundEffects::awake() {
    // Only reported: the newer instance takes over on the next line.
    if (instance) Log::error("Multiple instances of SoundEffects!");
    instance = this;
    audioSource = gameObject().getComponent<AudioSource>();
    // Applies the stored settings at once; a pause set earlier through isPaused still holds.
    setGameSounds();
}

void SoundEffects::playClick() {
    if (instance) playSound(instance->buttonClick2.get());
}

void SoundEffects::playSound(AudioClip* audioClip) {
    SoundEffects* s = instance.get();
    if (!s) return;
    if (AudioSource* src = s->audioSource.get()) src->playOneShot(audioClip);
}

void SoundEffects::playSoundInspector(AudioClip* audioClip) {
    if (AudioSource* src = audioSource.get()) src->playOneShot(audioClip);
}

void SoundEffects::setGameSounds() {
    mute(PlayerModel::instance().soundOff());
    AudioListener::volume(PlayerModel::instance().soundVolume());
}

// mute(false) does not wake the listener while isPaused is true.
void SoundEffects::mute(bool state) { AudioListener::pause(state || isPaused); }

void SoundEffects::setVolume(float volume) { AudioListener::volume(volume); }

void SoundEffects::pauseAllSounds(bool state) {
    // Must come before mute, which reads it: on resume, an old true would keep the listener
    // paused.
    isPaused = state;
    if (!PlayerModel::instance().soundOff()) mute(state);
}

void SoundManager::start() { AudioListener::pause(PlayerModel::instance().soundOff()); }

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::SoundEffects, "SoundEffects")
TOLVANE_COMPONENT(Tolvane::SoundManager, "SoundManager")
