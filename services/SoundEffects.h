#pragma once
// The user-interface sounds: one player whose clips every screen plays through
// class-wide calls, and the front of the global listener's pause switch and volume,
// driven by the player's stored soundOff and soundVolume.
//
// isPaused is set by the screens that pause the game's sounds (loader, pause panel,
// result popups); with sound switched off in the settings the listener stays paused
// whatever the screens do.

#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace Tolvane {

class SoundEffects : public Platform::Component {
public:
    Platform::Ref<Platform::AudioClip> nfsClick;        // the disk and tyre carousel
    Platform::Ref<Platform::AudioClip> buttonClick2;    // the standard button click
    Platform::Ref<Platform::AudioClip> buttonClickFail; // a refusal
    Platform::Ref<Platform::AudioClip> coinCollected;   // a money coin picked up
    Platform::Ref<Platform::AudioSource> audioSource;   // its own, taken at creation

    static Platform::Ref<SoundEffects> instance;
    static bool isPaused;

    void awake() override;
    void visitFields(Platform::FieldVisitor& v) override;

    // The instance's audio source plays the clip once, on top of what it plays.
    static void playSound(Platform::AudioClip* audioClip);
    // The standard button click (buttonClick2) that every button handler plays first.
    static void playClick();
    // This script's audio source plays the clip once (for direct binding to controls).
    void playSoundInspector(Platform::AudioClip* audioClip);
    // mute with the stored soundOff; listener volume = the stored soundVolume.
    static void setGameSounds();
    // Listener paused = state or isPaused.
    static void mute(bool state);
    static void setVolume(float volume);
    // isPaused = state; then, only while sound is not switched off, mute with state.
    static void pauseAllSounds(bool state);
};

// Applies the stored sound switch to the listener before its first frame.
class SoundManager : public Platform::Component {
public:
    void start() override;
};

} // namespace Tolvane
