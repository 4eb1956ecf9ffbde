/*
 * Tests the game's sound layer on top of the engine's audio: how the player's stored switch and
 * volume and the pause set by a screen combine into the state of the AudioListener. Tests write
 * StoredSettings or the PlayerModel, call SoundEffects, and read the result from the listener or
 * from the record in Audio::played(). SoundEffects keeps its pause flag and its instance in static
 * members, so the flag is put back before each test and again before each row of the table.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Core.h"
#include "platform/store/StoredSettings.h"
#include "profile/PlayerModel.h"
#include "services/SoundEffects.h"

namespace Tolvane::Testing {
namespace {

using namespace Tolvane::Platform;

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<Engine>();
        Worlds::createEmpty("Garage");
        // With nothing stored, a test that writes no setting sees the defaults.
        StoredSettings::deleteAll();
        AudioListener::pause(false);
        SoundEffects::isPaused = false;
        Audio::clearPlayed();
        click = AudioClip::create("buttonClick2", 1, 1000, std::vector<std::int16_t>(100, 1));
        coin = AudioClip::create("coinCollected", 1, 1000, std::vector<std::int16_t>(100, 1));
    }
    // Destroys the engine, and with it the objects that refer to the clips, before the clips
    // themselves are freed.
    void TearDown() override { engine.reset(); }
    // Builds the object inactive, so that the audio source and both clips are in place before
    // SoundEffects is created on activation.
    SoundEffects* makeEffects(const std::string& name = "Sounds") {
        GameObject* o = GameObject::create(name);
        o->setActive(false);
        o->addComponent<AudioSource>();
        auto* s = o->addComponent<SoundEffects>();
        s->buttonClick2 = click.get();
        s->coinCollected = coin.get();
        o->setActive(true); // created: registers and applies the stored settings
        return s;
    }
    std::unique_ptr<Engine> engine;
    std::unique_ptr<AudioClip> click, coin;
};

// The pause rules: the screens' pause (isPaused) and the player's switch (soundOff).
struct PauseCase {
    const char* label;
    bool soundOff;
    std::vector<std::pair<char, bool>> calls; // 'p' pauseAllSounds, 'm' mute
    bool pausedAfter;
};

TEST_F(SoundTest, PauseRulesWithSoundSwitchedOnAndOff) {
    // The output is silent when either the switch or a screen asks for it, and one side may not
    // undo the other. In the row with 'p' true then 'm' false, the screen's pause is still in
    // force, so unmuting must not bring the sound back. Muting with no screen pause leaves no such
    // claim behind, so unmuting plays again.
    const PauseCase cases[] = {
        {"sound off: un-pausing the game's sounds leaves them paused", true, {{'p', false}}, true},
        {"sound off: pausing keeps them paused", true, {{'p', true}}, true},
        {"sound off: un-pausing after a pause still leaves them paused", true, {{'p', true}, {'p', false}}, true},
        {"sound on: a screen pauses", false, {{'p', true}}, true},
        {"sound on: the screen resumes", false, {{'p', true}, {'p', false}}, false},
        {"sound on: unmuting while a screen paused keeps them paused", false, {{'p', true}, {'m', false}}, true},
        {"sound on: muting pauses without a screen", false, {{'m', true}}, true},
        {"sound on: unmuting with no screen pause plays", false, {{'m', true}, {'m', false}}, false},
    };
    for (const PauseCase& c : cases) {
        SCOPED_TRACE(c.label);
        PlayerModel::instance().soundOff(c.soundOff);
        // Has to come before setGameSounds: a pause left by the previous row would otherwise still
        // count, and the check against soundOff below would fail.
        SoundEffects::isPaused = false;
        SoundEffects::setGameSounds();
        EXPECT_EQ(AudioListener::pause(), c.soundOff);
        for (auto [op, state] : c.calls) {
            if (op == 'p')
                SoundEffects::pauseAllSounds(state);
            else
                SoundEffects::mute(state);
        }
        EXPECT_EQ(AudioListener::pause(), c.pausedAfter);
    }
}

TEST_F(SoundTest, CreationRegistersTheNewestAndAppliesTheStoredSettings) {
    StoredSettings::setInt("soundoff", 1);
    StoredSettings::setFloat("soundvolume", 0.25f);
    LogCapture log;
    SoundEffects* first = makeEffects("First");
    EXPECT_EQ(SoundEffects::instance.get(), first);
    // The source is never assigned by makeEffects; SoundEffects finds it on its own object when it
    // is created.
    EXPECT_EQ(first->audioSource.get(), first->gameObject().getComponent<AudioSource>());
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.25f);
    EXPECT_FALSE(log.contains("Multiple instances"));
    SoundEffects* second = makeEffects("Second");
    EXPECT_TRUE(log.containsExact("Multiple instances of SoundEffects!"));
    EXPECT_EQ(SoundEffects::instance.get(), second) << "the newest wins";
    // Defaults: sound on at half volume.
    StoredSettings::deleteAll();
    // Deleting the settings does not reach the listener by itself, so they are applied again here.
    // The expected values, playing and 0.5, differ from the stored ones used above.
    SoundEffects::setGameSounds();
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.5f);
    SoundEffects::setVolume(0.8f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.8f);
}

TEST_F(SoundTest, TwoPlaySoundCallsInAFramePlayBothClips) {
    SoundEffects* s = makeEffects();
    SoundEffects::playSound(s->buttonClick2.get());
    SoundEffects::playSound(s->coinCollected.get());
    s->playSoundInspector(s->buttonClick2.get());
    const auto& played = Audio::played();
    // playSoundInspector goes the same way as the static playSound and adds a one-shot of its own.
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[0].clip, "buttonClick2");
    EXPECT_EQ(played[1].clip, "coinCollected");
    EXPECT_EQ(played[0].frame, played[1].frame);
    EXPECT_TRUE(played[0].oneShot && played[1].oneShot && played[2].oneShot);
    // Paused output: the clip is started but not heard.
    SoundEffects::pauseAllSounds(true);
    SoundEffects::playSound(s->buttonClick2.get());
    EXPECT_FALSE(Audio::played().back().audible);
    // Without an instance or a clip nothing happens.
    SoundEffects::playSound(nullptr);
    // Destroyed with no frame run afterwards, so the next call must already find no instance,
    // although its clip is valid.
    GameObject::destroy(&s->gameObject());
    SoundEffects::playSound(click.get());
    // Three from the first part and the silent one; the null clip and the call without an instance
    // add none.
    EXPECT_EQ(Audio::played().size(), 4u);
}

TEST_F(SoundTest, TheSoundManagerAppliesTheStoredSwitchBeforeItsFirstFrame) {
    StoredSettings::setInt("soundoff", 1);
    GameObject::create("Manager")->addComponent<SoundManager>();
    // Adding the component leaves the listener as it was; the stored switch is applied in the
    // course of the next frame.
    EXPECT_FALSE(AudioListener::pause());
    engine->frame(0.016f);
    EXPECT_TRUE(AudioListener::pause());
    // The opposite direction: a stored 0 must lift the pause that the first manager set, not
    // merely leave the listener alone.
    StoredSettings::setInt("soundoff", 0);
    GameObject::create("Manager2")->addComponent<SoundManager>();
    engine->frame(0.016f);
    EXPECT_FALSE(AudioListener::pause());
}

} // namespace
} // namespace Tolvane::Testing
