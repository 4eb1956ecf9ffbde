/*
 * Mixes the playing voices into stereo float output, either from SDL's audio callback or by direct
 * calls to mix(). The control methods change the voice list, pause flag and volume in State, which
 * the callback reads on another thread, so they hold the device lock while they do so. A backend
 * made by mixer() has device 0, takes no lock and produces sound data only when mix() is called.
 * Voices leave the list through stop(), a restart under the same id, or reaching their end in
 * mix().
 */
#include "platform/frontend/SdlAudio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/base/Log.h"

namespace Tolvane::Platform {

struct SdlAudioBackend::State {
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec deviceFormat{};
    struct Voice {
        int id;
        // Borrowed, not owned: the clip must outlive its voice, because mix() reads its samples on
        // every callback.
        const AudioClip* clip;
        // Fractional, so that a clip at another rate advances by part of a frame per output frame.
        double position; // in clip frames
        float volume;
        bool loop;
    };
    std::vector<Voice> voices;
    bool paused = false;
    float master = 1;
    // Set when open() started SDL audio itself; a subsystem that was already running is left
    // running.
    bool ownsSubsystem = false;
};

namespace {

// SDL gives the length in bytes, and a stereo float frame takes 8, so 8192 bytes are 1024 frames.
void callback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<SdlAudioBackend*>(user);
    int frames = len / static_cast<int>(sizeof(float) * 2);
    self->mix(reinterpret_cast<float*>(stream), frames);
}

// The sound libraries under SDL (ALSA above all) print a screenful of their own
// errors on a machine without a sound card; SDL's error text says the same in one
// line, so standard error is set aside while the device is looked for.
class QuietStandardError {
public:
    // Flushing first sends text already buffered to the real standard error. The descriptor
    // belongs to the whole process, so output from other threads is dropped too until the
    // destructor restores it.
    QuietStandardError() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Without a saved copy there would be no way back, so nothing is redirected if dup()
        // failed.
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStandardError() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};

} // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::open(std::string& message) {
    QuietStandardError quiet;
    std::unique_ptr<SdlAudioBackend> b(new SdlAudioBackend());
    // State must exist before the device opens, since the callback reaches it through the backend.
    b->st_ = std::make_unique<State>();
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            message = std::string("no audio (") + SDL_GetError() + ")";
            return nullptr;
        }
        b->st_->ownsSubsystem = true;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = callback;
    // The raw pointer stays valid when the unique_ptr is moved to a new owner, as the object
    // itself does not move.
    want.userdata = b.get();
    // Only the rate may differ from the request; SDL converts format and channels, so mix() can
    // count on stereo floats. The rate actually obtained lands in deviceFormat and sets the
    // resampling step.
    b->st_->device = SDL_OpenAudioDevice(nullptr, 0, &want, &b->st_->deviceFormat, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!b->st_->device) {
        message = std::string("no audio device (") + SDL_GetError() + ")";
        if (b->st_->ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL opens devices paused; the callback starts running from here.
    SDL_PauseAudioDevice(b->st_->device, 0);
    message = std::string("audio on ") + (SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?") + " at " +
              std::to_string(b->st_->deviceFormat.freq) + " Hz";
    return b;
}

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::mixer(int frequency) {
    std::unique_ptr<SdlAudioBackend> b(new SdlAudioBackend());
    b->st_ = std::make_unique<State>();
    // A zero or negative rate falls back to 48000, which keeps the division in mix() valid.
    b->st_->deviceFormat.freq = frequency > 0 ? frequency : 48000;
    b->st_->deviceFormat.channels = 2;
    return b;
}

SdlAudioBackend::~SdlAudioBackend() {
    if (!st_) return;
    // Closing the device ends the callbacks before st_ is destroyed, so none can touch freed
    // voices.
    if (st_->device) SDL_CloseAudioDevice(st_->device);
    if (st_->ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlAudioBackend::frequency() const { return st_->deviceFormat.freq; }
int SdlAudioBackend::channels() const { return st_->deviceFormat.channels; }

int SdlAudioBackend::voicesMixing() const {
    if (st_->device) SDL_LockAudioDevice(st_->device);
    int n = static_cast<int>(st_->voices.size());
    if (st_->device) SDL_UnlockAudioDevice(st_->device);
    return n;
}

void SdlAudioBackend::start(int voice, const AudioClip& clip, float volume, bool loop) {
    // An empty clip must not reach mix(), where looping would wrap the position by a length of
    // zero.
    if (clip.channels() < 1 || clip.frames() == 0 || clip.frequency() <= 0) return; // nothing to hear
    if (st_->device) SDL_LockAudioDevice(st_->device);
    auto& v = st_->voices;
    // An id has at most one entry: starting voice 7 again replaces it and plays from the
    // beginning.
    v.erase(std::remove_if(v.begin(), v.end(), [&](const State::Voice& x) { return x.id == voice; }), v.end());
    v.push_back({voice, &clip, 0.0, volume, loop});
    if (st_->device) SDL_UnlockAudioDevice(st_->device);
}

void SdlAudioBackend::stop(int voice) {
    if (st_->device) SDL_LockAudioDevice(st_->device);
    auto& v = st_->voices;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const State::Voice& x) { return x.id == voice; }), v.end());
    if (st_->device) SDL_UnlockAudioDevice(st_->device);
}

void SdlAudioBackend::volume(int voice, float volume) {
    if (st_->device) SDL_LockAudioDevice(st_->device);
    for (auto& x : st_->voices)
        if (x.id == voice) x.volume = volume;
    if (st_->device) SDL_UnlockAudioDevice(st_->device);
}

void SdlAudioBackend::paused(bool p) {
    if (st_->device) SDL_LockAudioDevice(st_->device);
    st_->paused = p;
    if (st_->device) SDL_UnlockAudioDevice(st_->device);
}

void SdlAudioBackend::masterVolume(float v) {
    if (st_->device) SDL_LockAudioDevice(st_->device);
    // Only the master volume is limited to 0..1; voice volumes are used as given.
    st_->master = std::clamp(v, 0.0f, 1.0f);
    if (st_->device) SDL_UnlockAudioDevice(st_->device);
}

// Runs on the audio thread, under the device lock (or from tests).
void SdlAudioBackend::mix(float* out, int frames) {
    std::memset(out, 0, sizeof(float) * 2 * static_cast<std::size_t>(frames));
    State& s = *st_;
    if (s.paused) return; // the listener's pause: silence, and playback stands still
    const double deviceRate = s.deviceFormat.freq > 0 ? s.deviceFormat.freq : 48000;
    for (auto it = s.voices.begin(); it != s.voices.end();) {
        State::Voice& v = *it;
        const auto& samples = v.clip->samples();
        const int ch = v.clip->channels();
        const std::size_t n = v.clip->frames();
        // Clip frames per output frame: a 24000 Hz clip on a 48000 Hz device steps by 0.5, so each
        // clip frame spans two output frames.
        const double step = v.clip->frequency() / deviceRate;
        // Clip samples are on a 16-bit scale: 16384 at volume 1 and master 0.5 becomes 0.25.
        const float gain = v.volume * s.master / 32768.0f;
        bool finished = false;
        for (int i = 0; i < frames; ++i) {
            // The end is noticed when the next frame is wanted, so a clip that ends exactly with
            // the buffer stays listed until the next call.
            if (v.position >= static_cast<double>(n)) {
                if (!v.loop) {
                    finished = true;
                    break;
                }
                // Keeping the overshoot avoids a jump in the loop: position 101.5 in a 100-frame
                // clip continues at 1.5.
                v.position = std::fmod(v.position, static_cast<double>(n));
            }
            std::size_t a = static_cast<std::size_t>(v.position);
            // Neighbour for the interpolation: past the last frame a loop blends into frame 0,
            // while a single play repeats the last frame. In a looping 4-frame clip, position 3.5
            // gives a = 3, b = 0 and t = 0.5.
            std::size_t b = a + 1 < n ? a + 1 : (v.loop ? 0 : a);
            float t = static_cast<float>(v.position - static_cast<double>(a));
            float l0 = samples[a * ch], l1 = samples[b * ch];
            // Mono goes to both sides; of a clip with more than two channels only the first two
            // are heard.
            float r0 = ch > 1 ? samples[a * ch + 1] : l0, r1 = ch > 1 ? samples[b * ch + 1] : l1;
            out[2 * i] += (l0 + (l1 - l0) * t) * gain;
            out[2 * i + 1] += (r0 + (r1 - r0) * t) * gain;
            v.position += step;
        }
        if (finished) it = s.voices.erase(it);
        else ++it;
    }
    // Voices are summed without limit above, so clamping comes after the last one: 0.8 + 0.7 goes
    // out as 1.0.
    for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

} // namespace Tolvane::Platform
