#pragma once
// The menu page of the traffic mode: day or night, the high score, and the start.

#include "shared/Enums.h"
#include "platform/base/Math.h"
#include "platform/engine/Object.h"
#include "ui/AbstractUIScript.h"

namespace Tolvane::Platform {
class Text;
class Image;
} // namespace Tolvane::Platform

namespace Tolvane::UI {

class TrafficPageScript : public AbstractUIScript {
public:
    Platform::Ref<Platform::Text> scoreText;
    Platform::Color color{1, 0.8f, 0.2f, 1};   // the chosen choice's text
    Platform::Color color2{1, 1, 1, 1};        // the other one's
    Platform::Ref<Platform::Text> dayText, nightText;
    Platform::Ref<Platform::Image> dayBorderImage, nightBorderImage;

    void show() override;
    void hide() override;
    void selectMode(Enums::TrafficSceneMode mode);
    void onSunny();
    void onNight();
    void onStartGame();
    void onBack();

    void visitFields(Platform::FieldVisitor& v) override;
};

} // namespace Tolvane::UI
