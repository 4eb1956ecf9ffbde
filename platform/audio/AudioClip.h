#pragma once
// Sound clips: 16-bit PCM WAV files (mono or stereo) under the assets folder, loaded
// by resource path: "Sounds/buttonClick2" is "<assets>/Sounds/buttonClick2.wav". A
// missing or malformed file yields none with a log line; screen and world files that
// name a missing clip load with the field left empty and a warning.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Resources.h"

namespace Tolvane::Platform {

class AudioClip : public Asset {
public:
    using AssetFamily = AudioClip;
    static inline const std::vector<std::string> kExtensions{".wav"};
    static constexpr bool kOptionalReference = true;

    static std::unique_ptr<AudioClip> loadAsset(const ResourceFile& file);
    // Parses WAV bytes; none with `error` set when they are not 16-bit PCM mono or stereo.
    static std::unique_ptr<AudioClip> fromWav(const std::vector<std::uint8_t>& bytes, std::string& error);
    // A clip made at run time (samples interleaved by channel).
    static std::unique_ptr<AudioClip> create(std::string name, int channels, int frequency, std::vector<std::int16_t> samples);

    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // Sample frames (one sample per channel).
    std::size_t frames() const { return channels_ > 0 ? samples_.size() / static_cast<std::size_t>(channels_) : 0; }
    // Seconds.
    float length() const { return frequency_ > 0 ? static_cast<float>(frames()) / static_cast<float>(frequency_) : 0.0f; }
    const std::vector<std::int16_t>& samples() const { return samples_; }

private:
    int channels_ = 0;
    int frequency_ = 0;
    std::vector<std::int16_t> samples_;
};

} // namespace Tolvane::Platform
