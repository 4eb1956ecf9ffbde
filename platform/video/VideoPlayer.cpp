/*
 * Plays a timed title animation on the unscaled clock. The clip repairs its length and frame rate
 * on loading and answers what the title looks like at a given time. The player keeps one position,
 * time_, and starting, stopping, seeking and updating all end in show, which writes the title at
 * that position to the label. Mute and volume are held by the player and copied to the audio
 * source, so they can be set before there is one.
 */
#include "platform/video/VideoPlayer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"
#include "platform/ui/Graphic.h"

namespace Tolvane::Platform {

// ---------------------------------------------------------------- VideoClip

void VideoTitleKey::visitFields(FieldVisitor& v) {
    v.field("time", time);
    v.field("text", text);
    v.field("alpha", alpha);
    v.field("scale", scale);
}

std::unique_ptr<VideoClip> VideoClip::fromKeys(float length, float frameRate, std::vector<VideoTitleKey> titles) {
    auto clip = std::make_unique<VideoClip>();
    clip->length = length;
    clip->frameRate = frameRate;
    clip->titles = std::move(titles);
    // Run by hand so that a clip made in code gets the same checks as an asset: a length of 0
    // becomes 1 s here too.
    clip->loaded();
    return clip;
}

// A partial last frame does not count: 1.99 s at 10 frames per second is 19 frames.
long long VideoClip::frameCount() const { return static_cast<long long>(std::floor(length * frameRate)); }

// Needs the keys in time order. Times before the first key give the first key, times after the
// last give the last. With alpha 0 at 1 s and alpha 1 at 3 s, 1.5 s gives alpha 0.25 with the
// first key's text.
VideoTitleKey VideoClip::titleAt(double t) const {
    if (titles.empty()) return {};
    if (t <= titles.front().time) return titles.front();
    for (std::size_t i = 0; i + 1 < titles.size(); ++i) {
        const VideoTitleKey& a = titles[i];
        const VideoTitleKey& b = titles[i + 1];
        // Two keys with the same time make a hard cut: at that time the test fails for the second
        // key, and the search moves on to the pair it starts.
        if (t < b.time) {
            float span = b.time - a.time;
            float u = span > 0 ? static_cast<float>((t - a.time) / span) : 1.0f;
            VideoTitleKey k = a;
            k.alpha = a.alpha + (b.alpha - a.alpha) * u;
            k.scale = a.scale + (b.scale - a.scale) * u;
            return k;
        }
    }
    return titles.back();
}

void VideoClip::visitFields(FieldVisitor& v) {
    v.field("length", length);
    v.field("frameRate", frameRate);
    v.field("titles", titles);
    v.field("audioTrack", audioTrack);
}

void VideoClip::loaded() {
    // Written as a negated comparison so that NaN is replaced along with zero and negative values.
    if (!(length > 0)) {
        Log::error("VideoClip " + name() + ": field 'length' must be above 0; using 1 s");
        length = 1;
    }
    if (!(frameRate > 0)) {
        Log::error("VideoClip " + name() + ": field 'frameRate' must be above 0; using 30");
        frameRate = 30;
    }
    // Keys out of order are only reported; they stay in the order given.
    for (std::size_t i = 1; i < titles.size(); ++i)
        if (titles[i].time < titles[i - 1].time)
            Log::error("VideoClip " + name() + ": field 'titles[" + std::to_string(i) + "].time' goes back in time");
}

// ---------------------------------------------------------------- VideoPlayer

void VideoPlayer::visitFields(FieldVisitor& v) {
    v.field("clip", clip);
    v.field("playOnAwake", playOnAwake);
    v.field("isLooping", isLooping);
    v.field("playbackSpeed", playbackSpeed_);
    v.field("titleText", titleText);
    v.field("audioOutput", audioOutput);
}

void VideoPlayer::awake() {
    if (playOnAwake) play();
}

void VideoPlayer::play() {
    if (!clip) {
        Log::warning("VideoPlayer on " + gameObject().name() + ": no clip to play");
        return;
    }
    // A player resting at the end starts over, while a paused one resumes from where it was.
    if (time_ >= clip->length) time_ = 0;
    playing_ = true;
    show();
    if (audioOutput && clip->audioTrack) {
        audioOutput->clip = clip->audioTrack;
        // Set before playback starts, so a muted player makes no sound at first.
        applyAudio();
        audioOutput->play();
    }
}

void VideoPlayer::pause() {
    // time_ is kept, which is what lets play resume.
    playing_ = false;
    if (audioOutput) audioOutput->stop();
}

void VideoPlayer::stop() {
    pause();
    time_ = 0;
    show();
}

void VideoPlayer::time(double seconds) {
    // Without a clip there is no upper bound to apply, only the lower one of 0. Seeking does not
    // change whether the player is playing.
    time_ = std::max(0.0, clip ? std::min<double>(seconds, clip->length) : seconds);
    show();
}

long long VideoPlayer::frame() const {
    if (!clip) return -1;
    // At the very end the floor gives one frame too many: 2 s at 30 is frame 60, capped to the
    // last, 59.
    return std::min(frameCount() - 1, static_cast<long long>(std::floor(time_ * clip->frameRate)));
}

// A speed of 0 freezes the position while isPlaying stays true.
void VideoPlayer::playbackSpeed(float speed) { playbackSpeed_ = speed < 0 ? 0 : speed; }

void VideoPlayer::update() {
    if (!playing_ || !clip) return;
    time_ += static_cast<double>(Time::unscaledDeltaTime()) * playbackSpeed_;
    if (time_ >= clip->length) {
        if (isLooping) {
            // The overrun carries into the next round: 2.1 s in a 2 s clip goes on at 0.1 s. A
            // step longer than several rounds still raises the event once.
            time_ = std::fmod(time_, static_cast<double>(clip->length));
        } else {
            time_ = clip->length;
            playing_ = false;
        }
        show();
        // Raised after the position, the playing flag and the title are settled, so a listener may
        // call play or seek; the return keeps this update from touching the result.
        loopPointReached.invoke(*this);
        return;
    }
    show();
}

void VideoPlayer::onDisable() { pause(); }

void VideoPlayer::show() {
    if (!clip || !titleText) return;
    VideoTitleKey k = clip->titleAt(time_);
    titleText->text(k.text);
    // Only the alpha comes from the key; the label keeps its own red, green and blue.
    Color c = titleText->color();
    c.a = std::clamp(k.alpha, 0.0f, 1.0f);
    titleText->color(c);
    titleText->gameObject().localScale({k.scale, k.scale, k.scale});
}

bool VideoPlayer::validTrack(int track, const char* what) const {
    if (track >= 0 && track < audioTrackCount) return true;
    Log::warning(std::string("VideoPlayer: ") + what + " of audio track " + std::to_string(track) + ", which does not exist");
    return false;
}

void VideoPlayer::applyAudio() {
    // With no output the values wait in the player until the next play or change.
    if (!audioOutput) return;
    audioOutput->mute = audioMute_;
    audioOutput->volume = audioVolume_;
}

void VideoPlayer::setDirectAudioMute(int track, bool mute) {
    if (!validTrack(track, "mute")) return;
    audioMute_ = mute;
    applyAudio();
}

// Reading a track that does not exist gives unmuted, and volume 0 below, without the warning that
// setting one logs.
bool VideoPlayer::getDirectAudioMute(int track) const { return track == 0 ? audioMute_ : false; }

void VideoPlayer::setDirectAudioVolume(int track, float volume) {
    if (!validTrack(track, "volume")) return;
    audioVolume_ = std::clamp(volume, 0.0f, 1.0f);
    applyAudio();
}

float VideoPlayer::getDirectAudioVolume(int track) const { return track == 0 ? audioVolume_ : 0.0f; }

} // namespace Tolvane::Platform

TOLVANE_DATA_ASSET(Tolvane::Platform::VideoClip, "VideoClip")
TOLVANE_COMPONENT(Tolvane::Platform::VideoPlayer, "VideoPlayer")
