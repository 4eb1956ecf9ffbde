// Sound through SDL: the mixer behind the audio module's backend interface, and the
// silent fallback when there is no audio device.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/frontend/SdlAudio.h"
#include "frontend/scoped_env.h"
#include "support/test_support.h"

namespace Tolvane::Testing {

using namespace Tolvane::Platform;

namespace {

std::unique_ptr<AudioClip> ramp(int channels, int frequency, int frames, std::int16_t step) {
    std::vector<std::int16_t> s;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) s.push_back(static_cast<std::int16_t>(i * step * (c == 0 ? 1 : -1)));
    return AudioClip::create("ramp", channels, frequency, std::move(s));
}

std::vector<float> mix(SdlAudioBackend& b, int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    b.mix(out.data(), frames);
    return out;
}

} // namespace

TEST(SdlAudioTest, MonoClipsPlayOnBothSidesResampledToTheDevice) {
    auto b = SdlAudioBackend::mixer(48000);
    auto clip = ramp(1, 24000, 100, 100); // 100 frames at half the device rate
    b->start(1, *clip, 1.0f, false);
    auto out = mix(*b, 300);
    // Each clip frame lasts two device frames; the halves between are interpolated.
    EXPECT_FLOAT_EQ(out[2 * 10], 5 * 100 / 32768.0f);
    EXPECT_FLOAT_EQ(out[2 * 11], 5.5f * 100 / 32768.0f);
    EXPECT_FLOAT_EQ(out[2 * 10 + 1], out[2 * 10]);
    // It ends after 200 device frames and leaves the mix.
    EXPECT_FLOAT_EQ(out[2 * 250], 0);
    EXPECT_EQ(b->voicesMixing(), 0);
}

TEST(SdlAudioTest, StereoVolumesPauseLoopAndStop) {
    auto b = SdlAudioBackend::mixer(48000);
    auto clip = ramp(2, 48000, 50, 200);
    b->start(7, *clip, 0.5f, true);
    b->masterVolume(0.5f);
    auto out = mix(*b, 60);
    EXPECT_FLOAT_EQ(out[2 * 10], 10 * 200 / 32768.0f * 0.25f);
    EXPECT_FLOAT_EQ(out[2 * 10 + 1], -out[2 * 10]); // the right channel is its own
    EXPECT_FLOAT_EQ(out[2 * 55], 5 * 200 / 32768.0f * 0.25f); // looped round
    // The listener's pause: silence, and the clip waits where it was.
    b->paused(true);
    auto quiet = mix(*b, 20);
    for (float v : quiet) EXPECT_EQ(v, 0);
    b->paused(false);
    b->masterVolume(1);
    b->volume(7, 1);
    auto resumed = mix(*b, 1);
    EXPECT_FLOAT_EQ(resumed[0], 10 * 200 / 32768.0f);
    b->stop(7);
    EXPECT_EQ(b->voicesMixing(), 0);
    for (float v : mix(*b, 10)) EXPECT_EQ(v, 0);
}

TEST(SdlAudioTest, LoudVoicesClipInsteadOfWrapping) {
    auto b = SdlAudioBackend::mixer(48000);
    std::vector<std::int16_t> loud(100, 30000);
    auto clip = AudioClip::create("loud", 1, 48000, loud);
    for (int v = 1; v <= 4; ++v) b->start(v, *clip, 1.0f, false);
    auto out = mix(*b, 50);
    EXPECT_FLOAT_EQ(out[20], 1.0f);
    // A clip with nothing in it never starts.
    auto empty = AudioClip::create("empty", 1, 48000, {});
    b->start(9, *empty, 1.0f, true);
    EXPECT_EQ(b->voicesMixing(), 4);
}

TEST(SdlAudioTest, NoAudioDeviceIsSilenceWithAMessage) {
    ScopedEnv env;
    env.set("SDL_AUDIODRIVER", "no-such-driver");
    std::string message;
    auto b = SdlAudioBackend::open(message);
    EXPECT_EQ(b, nullptr);
    EXPECT_NE(message.find("no audio"), std::string::npos) << message;
}

// Whatever the machine has (a sound card or none), looking for the device prints
// nothing: its outcome is the one message the front-end logs.
TEST(SdlAudioTest, LookingForTheDevicePrintsNothing) {
    ScopedEnv env;
    env.set("SDL_AUDIODRIVER", ""); // SDL's own choice, as a player's game makes it
    TempDir dir;
    const std::string caught = dir.file("stderr.txt");
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    const int file = ::open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    std::string message;
    auto b = SdlAudioBackend::open(message);
    b.reset();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);

    std::ifstream in(caught);
    const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(printed, "");
    EXPECT_FALSE(message.empty());
}

TEST(SdlAudioTest, TheDummyDeviceOpensAndPlays) {
    ScopedEnv env;
    env.set("SDL_AUDIODRIVER", "dummy");
    std::string message;
    auto b = SdlAudioBackend::open(message);
    ASSERT_NE(b, nullptr) << message;
    EXPECT_GT(b->frequency(), 0);
    auto clip = ramp(1, 22050, 22050, 1);
    b->start(1, *clip, 1.0f, false);
    EXPECT_EQ(b->voicesMixing(), 1);
}

} // namespace Tolvane::Testing
