// The intro world and its clip player: the fade-in, the player's sound settings on
// the clip's audio track, the end of the clip and the hand-over to the PreLoader.
#include "spine_fixture.h"

#include "core/IntroLoader.h"
#include "core/IntroLoaderScript.h"
#include "core/WorldManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Graphic.h"
#include "platform/video/VideoPlayer.h"
#include "profile/PlayerModel.h"

namespace Tolvane::Testing {
namespace {

// Tests the intro at two levels. The first fixture loads the real Intro world and follows it from
// the fade-in through the end of the clip to the character choice. The second builds a short clip
// and a player by hand, so that time, frames, looping and volume can be checked against known
// numbers. Frame counts stand for time at 60 frames a second, so 30 frames are half a second.
// Settings have to be made before the world loads or the player is activated, since playing begins
// at that moment.
class IntroTest : public SpineTest {
protected:
    VideoPlayer* video() {
        GameObject* o = Worlds::find("IntroVideo");
        // Null when either the object or its player is absent, which the first test asserts on
        // before using it.
        return o ? o->getComponent<VideoPlayer>() : nullptr;
    }
};

TEST_F(IntroTest, TheIntroFadesInPlaysWithTheSoundSettingsAndHandsOverToTheCharacterChoice) {
    PlayerModel::instance().soundOff(true);
    PlayerModel::instance().soundVolume(0.3f);
    ASSERT_FALSE(Worlds::load("Intro")->failed());
    VideoPlayer* player = video();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(player->getDirectAudioMute(0));
    EXPECT_FLOAT_EQ(player->getDirectAudioVolume(0), 0.3f);
    ASSERT_TRUE(player->audioOutput);
    // The setting must arrive in both places, the player's track and the audio source it feeds.
    EXPECT_TRUE(player->audioOutput->mute);
    EXPECT_FLOAT_EQ(player->audioOutput->volume, 0.3f);

    auto* surface = Worlds::find("Canvas/VideoSurface")->getComponent<RawImage>();
    EXPECT_FLOAT_EQ(surface->color().a, 0.0f);
    frames(33); // a little over 0.5 s
    EXPECT_FLOAT_EQ(surface->color().a, 1.0f);
    EXPECT_EQ(surface->color(), Color::white());

    // The title animation runs on the title text.
    auto* title = Worlds::find("Canvas/Title")->getComponent<Text>();
    frames(60); // about 1.4 s into the clip
    EXPECT_EQ(title->text(), "TOLVANE");
    EXPECT_GT(title->color().a, 0.9f);
    // The spinner stays hidden: nothing asks for it.
    EXPECT_EQ(Worlds::find("Canvas/Loader"), nullptr);

    // The limit is 120 frames; a count above zero means the clip ended within it.
    int n = framesUntil([&] { return !player->isPlaying(); }, 120);
    ASSERT_GT(n, 0);
    EXPECT_FLOAT_EQ(player->playbackSpeed(), 0.0f) << "the last frame stays";
    EXPECT_EQ(player->frame(), player->frameCount() - 1);
    EXPECT_EQ(WorldManager::instance().nextWorld, Enums::MainWorlds::ChooseCharacter);
    EXPECT_EQ(WorldManager::instance().currentMainWorld(), Enums::MainWorlds::PreLoader);
    auto trail = worldTrail([] { return Worlds::isLoaded("ChooseCharacter"); });
    // The trail may still begin with the intro if the change had not happened by the first look.
    // Dropping that entry makes the comparison hold either way.
    if (!trail.empty() && trail.front() == "Intro") trail.erase(trail.begin());
    EXPECT_EQ(trail, (std::vector<std::string>{"PreLoader", "ChooseCharacter"}));
    // The services of the intro world live on.
    EXPECT_NE(Worlds::find("AdsController"), nullptr);
    EXPECT_NE(Worlds::find("NativeController"), nullptr);
}

TEST_F(IntroTest, WithSoundOnTheTrackIsHeardAtTheStoredVolume) {
    ASSERT_FALSE(Worlds::load("Intro")->failed());
    EXPECT_FALSE(video()->getDirectAudioMute(0));
    // Nothing was set here, so 0.5 is the volume of a fresh profile.
    EXPECT_FLOAT_EQ(video()->getDirectAudioVolume(0), 0.5f);
}

class VideoPlayerTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        Worlds::createEmpty("Screen");
        // Two seconds at 10 frames a second give frames 0 to 19. Between the keys at 0 and 1
        // second the title's alpha runs from 0 to 1 and its scale from 1 to 2.
        clip = VideoClip::fromKeys(2.0f, 10.0f, {{0, "A", 0, 1}, {1, "B", 1, 2}});
        GameObject* t = GameObject::create("Title");
        text = t->addComponent<Text>();
        GameObject* o = GameObject::create("Video");
        // Kept inactive while it is put together: the player starts on awake and needs its clip,
        // title and end handler by then.
        o->setActive(false);
        player = o->addComponent<VideoPlayer>();
        // The player is handed a plain pointer; the fixture's unique_ptr keeps ownership of the
        // clip.
        player->clip = clip.get();
        player->titleText = text;
        endSubscription = player->loopPointReached.add([this](VideoPlayer&) { ++ends; });
    }
    std::unique_ptr<VideoClip> clip;
    Text* text = nullptr;
    VideoPlayer* player = nullptr;
    int ends = 0;
    Subscription endSubscription;
};

TEST_F(VideoPlayerTest, TheClipPlaysOnRealTimeAtItsSpeedAndEndsOnce) {
    player->gameObject().setActive(true); // plays on awake
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(text->text(), "A");
    EXPECT_FLOAT_EQ(text->color().a, 0.0f);
    Time::timeScale(0); // the game is paused: the clip runs on
    frames(30);
    EXPECT_NEAR(player->time(), 0.5, 1e-3);
    // Half a second at 10 frames a second is frame 5, and halfway between the keys alpha is 0.5
    // and scale 1.5.
    EXPECT_EQ(player->frame(), 5);
    EXPECT_NEAR(text->color().a, 0.5f, 1e-3);
    EXPECT_NEAR(text->gameObject().localScale().x, 1.5f, 1e-3);
    player->playbackSpeed(2);
    frames(30); // 1 s more of clip
    EXPECT_NEAR(player->time(), 1.5, 1e-3);
    EXPECT_EQ(text->text(), "B");
    // At double speed these frames would carry the clip from 1.5 to 3.5 seconds, but it stops at
    // its length of 2.
    frames(60);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->time(), 2.0);
    EXPECT_EQ(player->frame(), 19);
    EXPECT_EQ(ends, 1);
    // More frames after the end show that the end is not reported again.
    frames(30);
    EXPECT_EQ(ends, 1);
}

TEST_F(VideoPlayerTest, ALoopingClipStartsOverAndReportsEachEnd) {
    player->isLooping = true;
    player->gameObject().setActive(true);
    // 250 frames are about 4.17 seconds: ends at 2 and 4, then about 0.17 into the third round.
    frames(250); // a little over two loops of 2 s
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_LT(player->time(), 1.0);
}

TEST_F(VideoPlayerTest, OnlyAudioTrackZeroExists) {
    LogCapture log;
    player->setDirectAudioMute(1, true);
    player->setDirectAudioVolume(3, 0.2f);
    // Each of the two calls logs its own line, and track 0 keeps its values.
    EXPECT_EQ(log.count("which does not exist"), 2u);
    EXPECT_FALSE(player->getDirectAudioMute(0));
    EXPECT_FLOAT_EQ(player->getDirectAudioVolume(0), 1.0f);
    // A volume above the range does not get through: it reads back as 1.
    player->setDirectAudioVolume(0, 4.0f);
    EXPECT_FLOAT_EQ(player->getDirectAudioVolume(0), 1.0f);
}

} // namespace
} // namespace Tolvane::Testing
