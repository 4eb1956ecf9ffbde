#pragma once
// The intro world's script: fades the video surface in, plays the intro clip with
// the player's sound settings and, when the clip ends, holds its last frame and
// moves on to the character choice through the PreLoader.

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace Tolvane::Platform {
class VideoPlayer;
class RawImage;
} // namespace Tolvane::Platform

namespace Tolvane {

class IntroLoaderScript : public Platform::Component {
public:
    Platform::Ref<Platform::VideoPlayer> video;
    Platform::Ref<Platform::RawImage> rawImage;

    void onEnable() override;
    void onDisable() override;
    void endReached(Platform::VideoPlayer& source);
    void visitFields(Platform::FieldVisitor& v) override;

private:
    bool subscribed_ = false;
};

} // namespace Tolvane
