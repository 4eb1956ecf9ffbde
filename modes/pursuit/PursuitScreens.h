#pragma once
// The pursuit's screens in the Game world: the intro camera move that opens the
// chase, the level-passed message and the lose popup.

#include "platform/audio/AudioClip.h"
#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"
#include "platform/ui/Graphic.h"
#include "ui/AbstractUIScript.h"

namespace Tolvane {
class Records;
}

namespace Tolvane::Platform {
class Camera;
}

namespace Tolvane::UI::GameUI {

// The intro camera: placed behind the first police car, it sweeps towards the
// player's car and hands over to the follow camera when the chase starts.
class PursuitCameraAnimationScript : public Platform::Component {
public:
    static constexpr float kMoveSeconds = 0.8f;
    Platform::Ref<Platform::Camera> cam;
    Platform::Ref<Platform::GameObject> target;
    Platform::Vector3 destinationPos;

    void awake() override;
    void init(Platform::GameObject* target, Platform::Vector3 dest);
    void playAnimation();

private:
    Platform::Routine move();
};

class PolicePassLevelMessageScript : public AbstractMessageUIScript {
public:
    Platform::Ref<Platform::Text> level;
    Platform::Ref<Platform::Image> background;
    Platform::Ref<Platform::AudioClip> levelUp;
    void visitFields(Platform::FieldVisitor& v) override;
    void show() override;

private:
    Platform::Routine showing();
    Platform::RoutineHandle showing_;
};

class PoliceLosePopupScript : public AbstractUIScript {
public:
    Platform::Ref<Records> currentRecords;
    Platform::Ref<Platform::Image> carIcon;
    void visitFields(Platform::FieldVisitor& v) override;
    void show() override;
};

} // namespace Tolvane::UI::GameUI
