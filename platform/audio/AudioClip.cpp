/*
 * Turns WAV bytes or ready-made samples into clips of interleaved 16-bit samples. Loading an asset
 * reads the whole file into memory and passes it to the parser, which walks the chunks, checks the
 * format and copies the samples out. The parser only describes a failure in its error text; the
 * loader adds the file's name and logs it. Either way the caller gets null instead of a partly
 * filled clip.
 */
#include "platform/audio/AudioClip.h"

#include <fstream>
#include <iterator>

#include "platform/base/Log.h"

namespace Tolvane::Platform {

namespace {

// Reads low byte first whatever the machine's own byte order: 44 AC 00 00 in hex gives 44100.
// There is no range check, so the caller must know that four bytes are there.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
bool tag(const std::vector<std::uint8_t>& b, std::size_t at, const char* t) {
    return b[at] == t[0] && b[at + 1] == t[1] && b[at + 2] == t[2] && b[at + 3] == t[3];
}

} // namespace

std::unique_ptr<AudioClip> AudioClip::fromWav(const std::vector<std::uint8_t>& b, std::string& error) {
    if (b.size() < 12 || !tag(b, 0, "RIFF") || !tag(b, 8, "WAVE")) {
        error = "not a RIFF WAVE file";
        return nullptr;
    }
    bool haveFormat = false;
    int channels = 0, frequency = 0;
    const std::uint8_t* data = nullptr;
    std::size_t dataSize = 0;
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        std::uint32_t size = u32(b, at + 4);
        std::size_t body = at + 8;
        // Compared by subtraction so that a huge size cannot wrap around; the loop condition
        // already ensures that body is within the file.
        if (size > b.size() - body) {
            error = "chunk runs past the end of the file";
            return nullptr;
        }
        if (tag(b, at, "fmt ")) {
            if (size < 16) {
                error = "format chunk too short";
                return nullptr;
            }
            std::uint16_t format = u16(b, body);
            channels = u16(b, body + 2);
            frequency = static_cast<int>(u32(b, body + 4));
            std::uint16_t blockAlign = u16(b, body + 12);
            std::uint16_t bits = u16(b, body + 14);
            // WAVE_FORMAT_EXTENSIBLE carries the real format in its sub-format.
            if (format == 0xFFFE && size >= 26) format = u16(b, body + 24);
            // An extensible format chunk too short to hold a sub-format keeps its value 0xFFFE and
            // is turned away here.
            if (format != 1) {
                error = "not PCM (format " + std::to_string(format) + ")";
                return nullptr;
            }
            if (bits != 16) {
                error = std::to_string(bits) + "-bit samples (16-bit expected)";
                return nullptr;
            }
            if (channels != 1 && channels != 2) {
                error = std::to_string(channels) + " channels (mono or stereo expected)";
                return nullptr;
            }
            // A rate too large for int has turned negative in the cast, so the lower bound catches
            // it as well.
            if (frequency <= 0 || frequency > 384000) {
                error = "sample rate " + std::to_string(frequency) + " out of range";
                return nullptr;
            }
            if (blockAlign != channels * 2) {
                error = "inconsistent block alignment";
                return nullptr;
            }
            haveFormat = true;
        } else if (tag(b, at, "data")) {
            data = b.data() + body;
            dataSize = size;
        }
        // A chunk of 5 bytes moves on by 6. If the last pad byte is absent, the position lands
        // past the end and the loop simply stops.
        at = body + size + (size & 1u); // chunks are padded to an even size
    }
    if (!haveFormat) {
        error = "no format chunk";
        return nullptr;
    }
    if (!data) {
        error = "no data chunk";
        return nullptr;
    }
    std::size_t frameBytes = static_cast<std::size_t>(channels) * 2;
    // Checked after the walk because the data chunk may come before the format chunk. In stereo a
    // frame is 4 bytes, so 10 bytes of data are refused.
    if (dataSize % frameBytes != 0) {
        error = "data chunk is not a whole number of sample frames";
        return nullptr;
    }
    auto clip = std::make_unique<AudioClip>();
    clip->channels_ = channels;
    clip->frequency_ = frequency;
    clip->samples_.resize(dataSize / 2);
    // Going through the unsigned type keeps the bit pattern: bytes FF FF become 65535, then -1.
    for (std::size_t i = 0; i < clip->samples_.size(); ++i)
        clip->samples_[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(data[2 * i] | (data[2 * i + 1] << 8)));
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::loadAsset(const ResourceFile& file) {
    std::ifstream in(file.filePath, std::ios::binary);
    if (!in) {
        Log::error("Sound clip \"" + file.resourcePath + "\": cannot read " + file.filePath);
        return nullptr;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string err;
    auto clip = fromWav(bytes, err);
    if (!clip) {
        Log::error("Sound clip \"" + file.resourcePath + "\": " + file.filePath + ": " + err);
        return nullptr;
    }
    // Without a slash the search gives npos, and adding 1 wraps to 0, so the whole path becomes
    // the name.
    clip->name(file.resourcePath.substr(file.resourcePath.find_last_of('/') + 1));
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::create(std::string name, int channels, int frequency, std::vector<std::int16_t> samples) {
    auto clip = std::make_unique<AudioClip>();
    clip->channels_ = channels == 2 ? 2 : 1;
    clip->frequency_ = frequency > 0 ? frequency : 22050;
    clip->samples_ = std::move(samples);
    // Stereo needs whole pairs: of 5 samples the last is dropped, leaving 2 frames.
    if (clip->samples_.size() % static_cast<std::size_t>(clip->channels_)) clip->samples_.pop_back();
    clip->name(std::move(name));
    return clip;
}

} // namespace Tolvane::Platform
