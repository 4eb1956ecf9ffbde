#pragma once
// Sound through SDL audio: the audio module's voices mixed in the device callback
// (any clip rate resampled to the device's, mono clips on both sides), with the
// listener's pause and volume. Without an audio device the game stays silent and
// says so once.

#include <SDL2/SDL.h>

#include <memory>
#include <string>

#include "platform/audio/Audio.h"

namespace Tolvane::Platform {

class SdlAudioBackend final : public AudioBackend {
public:
    // Opens the default output device; none (with `message`) when there is none.
    static std::unique_ptr<SdlAudioBackend> open(std::string& message);
    // A mixer without a device, mixing at `frequency` when mix() is called (tests).
    static std::unique_ptr<SdlAudioBackend> mixer(int frequency);
    ~SdlAudioBackend() override;

    void start(int voice, const AudioClip& clip, float volume, bool loop) override;
    void stop(int voice) override;
    void volume(int voice, float volume) override;
    void paused(bool paused) override;
    void masterVolume(float volume) override;

    int frequency() const;
    int channels() const;
    int voicesMixing() const;
    // Mixes `frames` stereo frames into `out` as the device callback would (tests).
    void mix(float* out, int frames);

    struct State;

private:
    SdlAudioBackend() = default;
    std::unique_ptr<State> st_;
};

} // namespace Tolvane::Platform
