/*
 * Keeps the list of playing voices, times them in real seconds and tells a replaceable backend
 * what to sound. Sources start voices and hold only their ids; once per frame, in the audio phase,
 * the advance step carries source volume and mute over to the voices and drops those that have
 * ended. All of this works on one shared state object, created on first use. Whether a voice is
 * playing is decided from this list and not asked of the backend, so the timing also holds with
 * the silent one.
 */
#include "platform/audio/Audio.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/audio/AudioClip.h"
#include "platform/base/Math.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"

namespace Tolvane::Platform {

namespace {

// The plain clip pointer may be followed only while clipRef still holds, since only the reference
// tells that the clip has been destroyed.
struct Voice {
    int id;
    const AudioClip* clip;
    Ref<AudioClip> clipRef;
    float position = 0;
    float length = 0;
    bool loop = false;
    Ref<AudioSource> source; // whose volume and mute apply
    float scale = 1;         // a one-shot's volume scale
    float volume = 1;        // as last given to the backend
};

class AudioSystem final : public EngineSystem {
public:
    FramePhase phase() const override { return FramePhase::Audio; }
    void endFrame() override { Audio::advance(Time::unscaledDeltaTime()); }
};

struct AudioState {
    std::unique_ptr<AudioBackend> backend = std::make_unique<SilentAudioBackend>();
    std::vector<Voice> voices;
    std::vector<PlayRecord> played;
    int nextVoice = 1;
    bool paused = false;
    float volume = 1.0f;
    AudioSystem system;
};

AudioState& st() {
    static AudioState s;
    return s;
}

} // namespace

// The old backend is told to stop while it still exists. Voices keep their ids across the change,
// so ids held by sources stay valid. Null falls back to the silent backend, which lets the rest of
// the code call the backend unchecked.
void Audio::backend(std::unique_ptr<AudioBackend> b) {
    auto& s = st();
    for (const Voice& v : s.voices) s.backend->stop(v.id);
    s.backend = b ? std::move(b) : std::make_unique<SilentAudioBackend>();
    s.backend->paused(s.paused);
    s.backend->masterVolume(s.volume);
    for (const Voice& v : s.voices)
        if (v.clipRef) s.backend->start(v.id, *v.clip, 1.0f, v.loop);
}

AudioBackend& Audio::backend() { return *st().backend; }

const std::vector<PlayRecord>& Audio::played() { return st().played; }
void Audio::clearPlayed() { st().played.clear(); }

EngineSystem& Audio::system() { return st().system; }

// Does nothing without an engine. It is repeated at each voice start, so sound first used before
// the engine exists is still hooked up later.
void Audio::install() {
    if (Engine::exists()) Engine::instance().addSystem(&st().system);
}

int Audio::startVoice(const AudioClip& clip, float volume, bool loop, PlayRecord record) {
    return startVoice(clip, volume, loop, std::move(record), nullptr, 1.0f);
}

int Audio::startVoice(const AudioClip& clip, float volume, bool loop, PlayRecord record, AudioSource* source, float scale) {
    auto& s = st();
    install();
    int id = s.nextVoice++;
    s.voices.push_back(Voice{id, &clip, Ref<AudioClip>(const_cast<AudioClip*>(&clip)), 0, clip.length(), loop,
                             Ref<AudioSource>(source), scale, volume});
    s.backend->start(id, clip, volume, loop);
    record.realTime = Engine::exists() ? Time::realtimeSinceStartup() : 0;
    record.gameTime = Engine::exists() ? Time::time() : 0;
    record.frame = Engine::exists() ? Time::frameCount() : 0;
    record.volume = volume;
    record.loop = loop;
    // Judged once, at the start: unmuting or resuming later does not change the record.
    record.audible = record.audible && !s.paused && volume > 0 && s.volume > 0;
    s.played.push_back(std::move(record));
    if (s.played.size() > 1000) s.played.erase(s.played.begin(), s.played.begin() + static_cast<long>(s.played.size() - 1000));
    return id;
}

void Audio::stopVoice(int voice) {
    auto& s = st();
    auto it = std::find_if(s.voices.begin(), s.voices.end(), [&](const Voice& v) { return v.id == voice; });
    if (it == s.voices.end()) return;
    s.voices.erase(it);
    s.backend->stop(voice);
}

void Audio::voiceVolume(int voice, float volume) {
    for (const Voice& v : st().voices)
        if (v.id == voice) st().backend->volume(voice, volume);
}

bool Audio::voicePlaying(int voice) {
    for (const Voice& v : st().voices)
        if (v.id == voice) return v.clipRef.exists();
    return false;
}

void Audio::advance(float dt) {
    auto& s = st();
    // While paused, changes of source volume and destroyed clips also wait for the next unpaused
    // advance.
    if (s.paused) return;
    // Ids are collected first because stopVoice erases from the list being walked.
    std::vector<int> ended;
    for (Voice& v : s.voices) {
        if (!v.clipRef) {
            ended.push_back(v.id);
            continue;
        }
        if (AudioSource* src = v.source.get()) {
            // A source volume of 0.5 with a scale of 0.5 gives 0.25; full volume with a scale of 2
            // is capped at 1.
            float want = src->mute ? 0.0f : Mathf::clamp01(src->volume * v.scale);
            if (want != v.volume) {
                v.volume = want;
                s.backend->volume(v.id, want);
            }
        }
        v.position += dt;
        if (v.position >= v.length) {
            // Subtracting keeps the overshoot: a 0.5 s clip at 0.4 s, advanced by 1.2 s, reaches
            // 1.6 and wraps to 0.1. A clip of length 0 ends even when looping, as taking away 0
            // would never finish.
            if (v.loop && v.length > 0)
                while (v.position >= v.length) v.position -= v.length;
            else
                ended.push_back(v.id);
        }
    }
    for (int id : ended) stopVoice(id);
}

// ---------------------------------------------------------------- AudioSource

void AudioSource::visitFields(FieldVisitor& v) {
    v.field("clip", clip);
    v.field("volume", volume);
    v.field("mute", mute);
    v.field("loop", loop);
    v.field("playOnAwake", playOnAwake);
    volume = Mathf::clamp01(volume);
}

void AudioSource::awake() { Audio::install(); }

void AudioSource::onEnable() {
    if (playOnAwake && clip) play();
}

void AudioSource::onDisable() {
    stop();
    for (int id : oneShots_) Audio::stopVoice(id);
    oneShots_.clear();
}

void AudioSource::play() {
    // Comes before the clip check, so play() on a source without a clip still silences its main
    // voice.
    stop();
    AudioClip* c = clip.get();
    if (!c) return;
    PlayRecord r;
    r.clip = c->resourcePath().empty() ? c->name() : c->resourcePath();
    r.source = gameObject().path();
    r.audible = !mute;
    // A muted source still gets a voice, at volume 0, so unmuting makes it heard partway through
    // the clip.
    main_ = Audio::startVoice(*c, mute ? 0.0f : Mathf::clamp01(volume), loop, std::move(r), this, 1.0f);
}

void AudioSource::stop() {
    if (main_) Audio::stopVoice(main_);
    main_ = 0;
}

void AudioSource::playOneShot(AudioClip* c, float volumeScale) {
    if (!c) return;
    // Drops the ids of ended one-shots, which would otherwise pile up for as long as the source
    // stays enabled.
    std::erase_if(oneShots_, [](int id) { return !Audio::voicePlaying(id); });
    PlayRecord r;
    r.clip = c->resourcePath().empty() ? c->name() : c->resourcePath();
    r.source = gameObject().path();
    r.oneShot = true;
    r.audible = !mute;
    float v = mute ? 0.0f : Mathf::clamp01(volume * volumeScale);
    oneShots_.push_back(Audio::startVoice(*c, v, false, std::move(r), this, volumeScale));
}

bool AudioSource::isPlaying() const {
    if (main_ && Audio::voicePlaying(main_)) return true;
    for (int id : oneShots_)
        if (Audio::voicePlaying(id)) return true;
    return false;
}

// ---------------------------------------------------------------- AudioListener

void AudioListener::pause(bool paused) {
    auto& s = st();
    if (s.paused == paused) return;
    s.paused = paused;
    s.backend->paused(paused);
}

bool AudioListener::pause() { return st().paused; }

void AudioListener::volume(float v) {
    auto& s = st();
    // Stays separate from the voices' own volumes, which are not rescaled here.
    s.volume = Mathf::clamp01(v);
    s.backend->masterVolume(s.volume);
}

float AudioListener::volume() { return st().volume; }

} // namespace Tolvane::Platform

TOLVANE_COMPONENT(Tolvane::Platform::AudioSource, "AudioSource")
TOLVANE_COMPONENT(Tolvane::Platform::AudioListener, "AudioListener")
