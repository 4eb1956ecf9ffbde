/*
 * Tests the reading of WAV files and the playing of clips. The first part builds WAV files in
 * memory, sound or spoiled in one chosen way, and hands them to AudioClip::fromWav. The second
 * part drives audio sources on a live engine by running frames of known length, then compares
 * isPlaying and the record in Audio::played() with what the length of the clip predicts. Nothing
 * has to be heard: the record tells which clip was started, by which source and whether it was
 * audible.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Core.h"
#include "support/test_support.h"

namespace Tolvane::Testing {
namespace {

using namespace Tolvane::Platform;
using Bytes = std::vector<std::uint8_t>;

// Writes the lowest byte first, as WAV files require: 22050, which is 0x5622, becomes 22 56 00 00.
void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Negative samples arrive here converted to unsigned, which keeps their two's complement bits:
// -1000 is 0xFC18 and is written as 18 FC.
void put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Takes exactly four characters, so a shorter name has to be filled up with spaces, as in "fmt ".
void tag(Bytes& b, const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i]));
}

// Describes a WAV file to build. The defaults give a valid mono file, and a test changes only the
// fields it is about. A zero blockAlign or dataSizeOverride means that bytes() works out the right
// value.
struct Wav {
    std::uint16_t format = 1, channels = 1, bits = 16, blockAlign = 0;
    std::uint32_t rate = 22050;
    std::vector<std::int16_t> samples{0, 1000, -1000, 32767};
    bool withFormat = true, withData = true, extensible = false, extraChunk = false;
    std::uint32_t dataSizeOverride = 0;
    std::size_t truncateTo = 0;
    // Lays the chunks out in order. The default file has 52 bytes: 12 of header, 24 of format
    // chunk, 8 of data header and 8 for the four samples.
    Bytes bytes() const {
        Bytes b;
        tag(b, "RIFF");
        // The overall size stays 0 even in files that must load, so the reader may not depend on
        // it.
        put32(b, 0);
        tag(b, "WAVE");
        if (extraChunk) {
            tag(b, "LIST");
            // The pad byte is not counted in the size. A reader that skipped just 3 bytes would
            // look for the next chunk one byte too early.
            put32(b, 3); // odd: padded
            for (char ch : {'a', 'b', 'c', '\0'}) b.push_back(static_cast<std::uint8_t>(ch));
        }
        if (withFormat) {
            tag(b, "fmt ");
            // The extensible form adds 24 bytes to the basic 16: a 2-byte extension size, 22 bytes
            // of extension, of which the last 16 are the sub-format.
            put32(b, extensible ? 40 : 16);
            put16(b, extensible ? 0xFFFE : format);
            put16(b, channels);
            put32(b, rate);
            put32(b, rate * channels * bits / 8);
            // Bytes per frame over all channels: 2 for 16-bit mono, 4 for 16-bit stereo.
            put16(b, blockAlign ? blockAlign : static_cast<std::uint16_t>(channels * bits / 8));
            put16(b, bits);
            if (extensible) {
                put16(b, 22);
                put16(b, bits);
                put32(b, 0);
                put16(b, format); // the sub-format GUID starts with the format code
                for (int i = 0; i < 14; ++i) b.push_back(0);
            }
        }
        if (withData) {
            tag(b, "data");
            // An override changes only the size that is claimed, not the bytes that follow. With
            // 4000 claimed and 8 present, the chunk runs past the end of the file.
            put32(b, dataSizeOverride ? dataSizeOverride : static_cast<std::uint32_t>(samples.size() * 2));
            for (auto s : samples) put16(b, static_cast<std::uint16_t>(s));
        }
        if (truncateTo) b.resize(truncateTo);
        return b;
    }
};

TEST(WavReader, ReadsSixteenBitPcmMonoAndStereo) {
    std::string err;
    Wav mono;
    auto clip = AudioClip::fromWav(mono.bytes(), err);
    ASSERT_NE(clip, nullptr) << err;
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), 22050);
    EXPECT_EQ(clip->samples(), mono.samples);
    EXPECT_NEAR(clip->length(), 4.0f / 22050, 1e-7f);

    Wav stereo;
    stereo.channels = 2;
    stereo.rate = 44100;
    stereo.extensible = true;
    stereo.extraChunk = true;
    clip = AudioClip::fromWav(stereo.bytes(), err);
    ASSERT_NE(clip, nullptr) << err;
    EXPECT_EQ(clip->channels(), 2);
    // Samples are interleaved, so the four of them make two stereo frames, and index 3 is the
    // right channel of the second.
    EXPECT_EQ(clip->frames(), 2u);
    EXPECT_EQ(clip->samples()[3], 32767);
}

TEST(WavReader, MalformedFilesAreRefusedWithAReason) {
    struct Case {
        const char* label;
        Wav wav;
        const char* reason;
    };
    auto with = [](auto f) {
        Wav w;
        f(w);
        return w;
    };
    // Each file should have a single fault, so that the reason cannot come from another check.
    // That is why the three-channel file has three samples, one whole frame, while the same three
    // in stereo make one and a half. The extensible float file hides its format code in the
    // sub-format and must be refused all the same.
    const Case cases[] = {
        {"8-bit", with([](Wav& w) { w.bits = 8; }), "8-bit"},
        {"float", with([](Wav& w) { w.format = 3; }), "not PCM"},
        {"extensible float", with([](Wav& w) { w.format = 3; w.extensible = true; }), "not PCM"},
        {"three channels", with([](Wav& w) { w.channels = 3; w.samples = {1, 2, 3}; }), "3 channels"},
        {"no format", with([](Wav& w) { w.withFormat = false; }), "no format chunk"},
        {"no data", with([](Wav& w) { w.withData = false; }), "no data chunk"},
        {"data past the end", with([](Wav& w) { w.dataSizeOverride = 4000; }), "past the end"},
        {"half a stereo frame", with([](Wav& w) { w.channels = 2; w.samples = {1, 2, 3}; }), "whole number"},
        {"zero rate", with([](Wav& w) { w.rate = 0; }), "sample rate"},
        {"bad alignment", with([](Wav& w) { w.blockAlign = 3; }), "alignment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string err;
        EXPECT_EQ(AudioClip::fromWav(c.wav.bytes(), err), nullptr);
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }
    std::string err;
    EXPECT_EQ(AudioClip::fromWav(Bytes{'R', 'I', 'F', 'F'}, err), nullptr);
    EXPECT_EQ(AudioClip::fromWav(Bytes{}, err), nullptr);
    Bytes notWave = Wav{}.bytes();
    // Offset 8 is the form name, after the 4-byte tag and the 4-byte size. Everything else in the
    // file stays valid.
    std::memcpy(notWave.data() + 8, "AVI ", 4);
    EXPECT_EQ(AudioClip::fromWav(notWave, err), nullptr);
}

TEST(WavReader, TheGamesClipsLoadFromTheAssets) {
    Resources::root(TOLVANE_DEFAULT_ASSETS);
    for (const char* name : {"buttonClick2", "buttonClickFail", "coinCollected", "nfsClick", "countdownBeep", "countdownGo"}) {
        SCOPED_TRACE(name);
        AudioClip* c = Resources::load<AudioClip>(std::string("Sounds/") + name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->channels(), 1);
        EXPECT_GT(c->length(), 0.01f);
        EXPECT_LT(c->length(), 1.0f);
        int peak = 0;
        // Widening to int first keeps the magnitude of -32768 representable.
        for (auto s : c->samples()) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 3000) << "not silence";
    }
}

// Gives each test a new engine, an empty world and a cleared play record. The listener's pause and
// volume are set through static calls, so they are put back here rather than left to what an
// earlier test did.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<Engine>();
        Worlds::createEmpty("W");
        Audio::clearPlayed();
        AudioListener::pause(false);
        AudioListener::volume(1);
        // A clip of half a second.
        clip = AudioClip::create("beep", 1, 1000, std::vector<std::int16_t>(500, 100));
        // 200 frames at 1000 per second: 0.2 seconds, short enough to end well before the looping
        // clip is stopped.
        other = AudioClip::create("boop", 1, 1000, std::vector<std::int16_t>(200, 100));
    }
    // The engine has to go first. Members are destroyed in reverse order, which would otherwise
    // free the clips while the sources still refer to them.
    void TearDown() override { engine.reset(); }
    void frames(int n, float dt = 0.1f) { engine->runFrames(n, dt); }
    AudioSource* source(const std::string& name) {
        GameObject* o = GameObject::create(name);
        return o->addComponent<AudioSource>();
    }
    std::unique_ptr<Engine> engine;
    std::unique_ptr<AudioClip> clip, other;
};

TEST_F(AudioTest, APlayedClipPlaysForItsLengthInRealTime) {
    AudioSource* s = source("Speaker");
    s->clip = clip.get();
    s->play();
    EXPECT_TRUE(s->isPlaying());
    Time::timeScale(0); // sources do not follow the time scale
    // 0.4 seconds of a clip of 0.5, so it still plays; the two frames further down bring it to
    // 0.6.
    frames(4);
    EXPECT_TRUE(s->isPlaying());
    frames(2);
    EXPECT_FALSE(s->isPlaying());
    Time::timeScale(1);
    ASSERT_EQ(Audio::played().size(), 1u);
    EXPECT_EQ(Audio::played()[0].clip, "beep");
    EXPECT_EQ(Audio::played()[0].source, "Speaker");
    EXPECT_FALSE(Audio::played()[0].oneShot);
}

TEST_F(AudioTest, OneShotsPlayOnTopAndTwoInOneFrameBothSound) {
    AudioSource* s = source("Ui");
    s->clip = clip.get();
    s->loop = true;
    s->play();
    s->playOneShot(other.get());
    s->playOneShot(other.get(), 0.5f);
    ASSERT_EQ(Audio::played().size(), 3u);
    EXPECT_TRUE(Audio::played()[1].oneShot);
    EXPECT_FLOAT_EQ(Audio::played()[2].volume, 0.5f);
    EXPECT_EQ(Audio::played()[1].frame, Audio::played()[2].frame);
    frames(10); // a second: the loop goes on, the one-shots are over
    EXPECT_TRUE(s->isPlaying());
    s->stop();
    EXPECT_FALSE(s->isPlaying());
    s->playOneShot(nullptr); // nothing, no crash
    // Still three: neither the null one-shot nor the repeats of the loop add an entry.
    EXPECT_EQ(Audio::played().size(), 3u);
}

TEST_F(AudioTest, TheListenersPauseSilencesAndHoldsPlayback) {
    AudioSource* s = source("Music");
    s->clip = clip.get();
    AudioListener::pause(true);
    s->play();
    EXPECT_FALSE(Audio::played().back().audible);
    // Two seconds, four times the length of the clip. Had the position moved on during the pause,
    // playback would be over.
    frames(20);
    EXPECT_TRUE(s->isPlaying()) << "playback stands still while paused";
    AudioListener::pause(false);
    // The whole half second is still to be played after the pause, and 0.6 seconds cover it.
    frames(6);
    EXPECT_FALSE(s->isPlaying());
    s->mute = true;
    s->play();
    EXPECT_FALSE(Audio::played().back().audible);
    // Values above 1 are cut to 1.
    AudioListener::volume(3);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
}

TEST_F(AudioTest, PlayOnAwakeStartsTheClipAndDisablingStopsIt) {
    GameObject* o = GameObject::create("Radio");
    // The object is inactive while the source is set up, so the clip is already in place when
    // activation starts it.
    o->setActive(false);
    AudioSource* s = o->addComponent<AudioSource>();
    s->clip = clip.get();
    s->loop = true;
    EXPECT_TRUE(Audio::played().empty());
    o->setActive(true);
    EXPECT_TRUE(s->isPlaying());
    o->setActive(false);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, AScreenFileNamingAMissingClipLoadsWithAWarning) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() + "/Sounds");
    // The header tags are right but no format chunk follows, so this file is found and then
    // refused, unlike Sounds/Missing, which does not exist.
    std::ofstream(dir.path() + "/Sounds/Broken.wav") << "RIFF....WAVEjunk";
    Resources::root(dir.path());
    LogCapture log;
    auto tpl = Template::fromJson(R"({"objects": [{"name": "Player", "components": [
        {"type": "AudioSource", "clip": "Sounds/Missing", "volume": 0.5, "playOnAwake": false},
        {"type": "AudioSource", "clip": "Sounds/Broken"}]}]})", "sounds");
    ASSERT_NE(tpl, nullptr);
    GameObject* o = tpl->instantiate();
    ASSERT_NE(o, nullptr);
    auto sources = o->getComponents<AudioSource>();
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0]->clip.get(), nullptr);
    // The other fields of a component are still read when its clip cannot be loaded.
    EXPECT_FLOAT_EQ(sources[0]->volume, 0.5f);
    EXPECT_EQ(sources[1]->clip.get(), nullptr);
    EXPECT_TRUE(log.contains("Sounds/Missing"));
    EXPECT_TRUE(log.contains("Sounds/Broken"));
    // The second source does not switch playOnAwake off, yet without a clip it starts nothing.
    EXPECT_TRUE(Audio::played().empty());
}

} // namespace
} // namespace Tolvane::Testing
