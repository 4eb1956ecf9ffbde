#pragma once
// The video player and our video clips. A clip ("Video/Intro" is the data asset
// "<assets>/Video/Intro.json", type "VideoClip") is a timed title animation: a
// length, a frame rate, title keys (from their time on: a text, an alpha and a
// scale, eased linearly to the next key) and an optional audio track (a sound clip).
//
// The player plays its clip on real time (it runs on when the game is paused) at
// its playback speed, shows the animation on its title text and plays the audio
// track through its audio source. At the end of the clip it raises
// loopPointReached: a looping player starts over, another holds the last frame and
// stops. Direct audio track 0 is the clip's audio track; it can be muted and its
// volume set at any time.

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Event.h"
#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/DataAsset.h"
#include "platform/engine/Object.h"

namespace Tolvane::Platform {

class Text;
class AudioClip;
class AudioSource;
class FieldVisitor;

struct VideoTitleKey {
    float time = 0;
    std::string text;
    float alpha = 1;
    float scale = 1;
    void visitFields(FieldVisitor& v);
};

class VideoClip : public DataAsset {
public:
    float length = 1;
    float frameRate = 30;
    std::vector<VideoTitleKey> titles;
    Ref<AudioClip> audioTrack;

    // A clip made at run time (not cached by Resources; the caller owns it).
    static std::unique_ptr<VideoClip> fromKeys(float length, float frameRate, std::vector<VideoTitleKey> titles);

    long long frameCount() const;
    // The title at a time of the clip: text, alpha and scale.
    VideoTitleKey titleAt(double time) const;

    void visitFields(FieldVisitor& v) override;
    void loaded() override;
};

class VideoPlayer : public Component {
public:
    Ref<VideoClip> clip;
    bool playOnAwake = true;
    bool isLooping = false;
    // Where the title animation is drawn (optional).
    Ref<Text> titleText;
    // The output of direct audio track 0 (optional).
    Ref<AudioSource> audioOutput;

    // Raised when the end of the clip is reached.
    Event<VideoPlayer&> loopPointReached;

    void play();
    void pause();
    void stop();
    bool isPlaying() const { return playing_; }
    bool isPrepared() const { return clip.exists(); }
    // Seconds into the clip.
    double time() const { return time_; }
    void time(double seconds);
    long long frame() const;
    long long frameCount() const { return clip ? clip->frameCount() : 0; }

    float playbackSpeed() const { return playbackSpeed_; }
    void playbackSpeed(float speed);

    static constexpr int audioTrackCount = 1;
    void setDirectAudioMute(int track, bool mute);
    bool getDirectAudioMute(int track) const;
    void setDirectAudioVolume(int track, float volume);
    float getDirectAudioVolume(int track) const;

    void awake() override;
    void update() override;
    void onDisable() override;
    void visitFields(FieldVisitor& v) override;

private:
    void show();
    void applyAudio();
    bool validTrack(int track, const char* what) const;

    double time_ = 0;
    float playbackSpeed_ = 1;
    bool playing_ = false;
    bool audioMute_ = false;
    float audioVolume_ = 1;
};

} // namespace Tolvane::Platform
