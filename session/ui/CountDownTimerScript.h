#pragma once
// The start countdown of the in-game message engine: three numbers a second apart,
// then "go"; in online play its end opens the driving controls and starts the race
// timer; in a pursuit it starts the intro camera move. Showing it again while it
// runs starts it over (one countdown at a time).

#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"
#include "ui/AbstractMessageUIScript.h"

namespace Tolvane::UI::GameUI {

class CountDownTimerScript : public AbstractMessageUIScript {
public:
    Platform::Ref<Platform::Image> num;
    std::vector<Platform::Ref<Platform::Sprite>> numSprites;
    Platform::Ref<Platform::GameObject> go;
    std::vector<Platform::Ref<Platform::AudioClip>> sounds;

    int timesShown = 0;

    void visitFields(Platform::FieldVisitor& v) override;
    void show() override;
    bool running() const { return countdown_.running(); }

private:
    Platform::Routine countdown();
    void step(std::size_t i);
    Platform::RoutineHandle countdown_;
};

} // namespace Tolvane::UI::GameUI
