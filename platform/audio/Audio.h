#pragma once
// The audio output behind audio sources and the listener: voices (one clip playing
// on one source), the global pause switch and volume, and a backend that makes the
// sound. The windowed front-end installs a device backend; headless the silent
// backend keeps the game's timing without a device. Every clip started is recorded
// (name, time, volume, whether it could be heard) so tests and scenarios can check
// what was played (the scenario value "sounds").

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tolvane::Platform {

class AudioClip;
class AudioSource;
class EngineSystem;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // A voice starts playing `clip` (kept alive by the caller while it plays).
    virtual void start(int voice, const AudioClip& clip, float volume, bool loop) = 0;
    virtual void stop(int voice) = 0;
    virtual void volume(int voice, float volume) = 0;
    // The listener's switch and volume, for every voice.
    virtual void paused(bool paused) = 0;
    virtual void masterVolume(float volume) = 0;
};

// Makes no sound.
class SilentAudioBackend final : public AudioBackend {
public:
    void start(int, const AudioClip&, float, bool) override {}
    void stop(int) override {}
    void volume(int, float) override {}
    void paused(bool) override {}
    void masterVolume(float) override {}
};

struct PlayRecord {
    std::string clip;     // the clip's resource path (its name for clips made in code)
    std::string source;   // the path of the source's object
    double realTime = 0;  // seconds since start
    double gameTime = 0;
    long long frame = 0;
    float volume = 1;
    bool oneShot = false;
    bool loop = false;
    bool audible = true;  // not paused by the listener, not muted, volume above zero
};

class Audio {
public:
    static void backend(std::unique_ptr<AudioBackend> backend);
    static AudioBackend& backend();

    // What was played, oldest first (the last 1000 starts).
    static const std::vector<PlayRecord>& played();
    static void clearPlayed();

    // --- used by sources and the listener ---
    static int startVoice(const AudioClip& clip, float volume, bool loop, PlayRecord record);
    // A voice of a source: follows the source's volume (times `scale`) and mute.
    static int startVoice(const AudioClip& clip, float volume, bool loop, PlayRecord record, AudioSource* source, float scale);
    static void stopVoice(int voice);
    static void voiceVolume(int voice, float volume);
    static bool voicePlaying(int voice);
    // Advances the voices by real time (not while the listener is paused).
    static void advance(float realSeconds);
    // Installs the per-frame advance into the running engine.
    static void install();
    // The system that advances the voices every frame.
    static EngineSystem& system();
};

} // namespace Tolvane::Platform
