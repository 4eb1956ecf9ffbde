#pragma once
// Audio sources (components that play clips) and the global listener.
//
// play() starts the source's clip (replacing what the source plays); playOneShot
// plays a clip once on top of anything the source is playing, so two one-shots in
// the same frame both sound. Sources play in real time (the time scale does not
// slow them); while the listener is paused nothing is heard and playback stands
// still. Disabling a source stops it; playOnAwake starts its clip when it becomes
// active.

#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace Tolvane::Platform {

class AudioSource : public Component {
public:
    Ref<AudioClip> clip;
    float volume = 1.0f; // 0 .. 1; mute and volume apply to what plays at once
    bool mute = false;
    bool loop = false;
    bool playOnAwake = true;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void visitFields(FieldVisitor& v) override;

    void play();
    void stop();
    void playOneShot(AudioClip* clip, float volumeScale = 1.0f);
    // True while the clip or a one-shot plays (also while paused by the listener).
    bool isPlaying() const;

private:
    int main_ = 0;
    std::vector<int> oneShots_;
};

// The global listener: one pause switch and one volume for all sound output.
class AudioListener : public Component {
public:
    static void pause(bool paused);
    static bool pause();
    // 0 .. 1.
    static void volume(float volume);
    static float volume();
};

} // namespace Tolvane::Platform
