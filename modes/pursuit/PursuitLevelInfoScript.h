#pragma once
// The pursuit panel of the driving page: level, stars, the countdown and the health
// bar of the player's car.

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"

namespace Tolvane {

class PursuitLevelInfoScript : public Platform::Component {
public:
    std::vector<Platform::Ref<Platform::Image>> stars; // star i stands for level i + 1
    Platform::Ref<Platform::Text> level;
    Platform::Ref<Platform::Slider> healthSlider;
    Platform::Ref<Platform::Image> infiniteLevel;
    Platform::Ref<Platform::Text> timerMinutesText, timerSecondsText, timerMillisecondsText;

    void awake() override;
    void update() override;
    void visitFields(Platform::FieldVisitor& v) override;

    void uploadStatisticsUI();
    void updateHealthBar();
    // The three countdown texts of t seconds: "mm:", "ss:" and hundredths.
    static void timerTexts(float t, std::string& minutes, std::string& seconds, std::string& hundredths);
};

} // namespace Tolvane
