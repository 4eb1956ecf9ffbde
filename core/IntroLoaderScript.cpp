/*
 * Ties the end of the intro video to the next world through an event handler. onEnable adds the
 * handler and applies the profile's mute and volume to audio track 0, endReached stops the clip
 * and asks WorldManager for the change, and onDisable takes the handler off again.
 */
#include "core/IntroLoaderScript.h"

#include "core/WorldManager.h"
#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"
#include "platform/video/VideoPlayer.h"
#include "profile/PlayerModel.h"

namespace Tolvane {

using Platform::Log;

void IntroLoaderScript::visitFields(Platform::FieldVisitor& v) {
    v.field("video", video);
    v.field("rawImage", rawImage);
}

void IntroLoaderScript::onEnable() {
    if (!video) {
        Log::error("IntroLoaderScript: no video player set; the intro cannot move on");
    } else {
        video->loopPointReached.add(this, &IntroLoaderScript::endReached);
        // Remembers that the handler was really added, so onDisable does not try to remove one
        // when no video was set on enabling.
        subscribed_ = true;
        PlayerModel& profile = PlayerModel::instance();
        if (profile.soundOff()) video->setDirectAudioMute(0, true);
        video->setDirectAudioVolume(0, profile.soundVolume());
    }
    if (rawImage) Platform::Tween::color(rawImage.get(), Platform::Color::white(), 0.5f);
}

void IntroLoaderScript::onDisable() {
    if (subscribed_ && video) video->loopPointReached.remove(this, &IntroLoaderScript::endReached);
    subscribed_ = false;
}

void IntroLoaderScript::endReached(Platform::VideoPlayer& source) {
    source.playbackSpeed(0);
    WorldManager::instance().loadPreloader(Enums::MainWorlds::ChooseCharacter);
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::IntroLoaderScript, "IntroLoaderScript")
