/*
 * Mirrors the pursuit manager's run on the driving page and keeps no run state of its own. The
 * countdown is polled at every update, while level, stars and health change only when
 * uploadStatisticsUI or updateHealthBar is called. In another game mode the panel destroys its
 * object in awake.
 */
#include "modes/pursuit/PursuitLevelInfoScript.h"

#include <cmath>
#include <cstdio>

#include "core/GameManager.h"
#include "modes/pursuit/PolicePursuitManager.h"
#include "core/PursuitLevelData.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"

namespace Tolvane {

void PursuitLevelInfoScript::visitFields(Platform::FieldVisitor& v) {
    v.field("stars", stars);
    v.field("level", level);
    v.field("healthSlider", healthSlider);
    v.field("infiniteLevel", infiniteLevel);
    v.field("timerMinutesText", timerMinutesText);
    v.field("timerSecondsText", timerSecondsText);
    v.field("timerMillisecondsText", timerMillisecondsText);
}

void PursuitLevelInfoScript::awake() {
    if (GameManager::instance().gameType != Enums::GameType::Pursuit) {
        Platform::GameObject::destroy(&gameObject());
        // Destroying the object does not end this method, so the return keeps the setup below from
        // running.
        return;
    }
    const PolicePursuitManager& run = PolicePursuitManager::Instance();
    if (level) level->text(std::to_string(run.CurrentLevel()));
    if (healthSlider) healthSlider->value(run.CarHealthSlider());
    if (infiniteLevel) infiniteLevel->gameObject().setActive(false);
    for (auto& s : stars)
        if (s) s->gameObject().setActive(false);
}

// 65.5 s gives "01:", "06:" and "50"; a negative time or NaN shows as zero.
void PursuitLevelInfoScript::timerTexts(float t, std::string& minutes, std::string& seconds, std::string& hundredths) {
    if (!(t > 0)) t = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:", static_cast<int>(t / 60.0f));
    minutes = buf;
    // The seconds are rounded (65.5 s shows 06:), the hundredths are the fraction.
    std::snprintf(buf, sizeof buf, "%02.0f:", static_cast<double>(std::fmod(t, 60.0f)));
    seconds = buf;
    // The floor comes before the format, which rounds: 0.999 s is 99.9 hundredths and would
    // otherwise print as "100".
    std::snprintf(buf, sizeof buf, "%02.0f", std::floor(static_cast<double>(std::fmod(t * 100.0f, 100.0f))));
    hundredths = buf;
}

void PursuitLevelInfoScript::update() {
    std::string mm, ss, ms;
    timerTexts(PolicePursuitManager::Instance().TimerTime(), mm, ss, ms);
    if (timerMinutesText) timerMinutesText->text(mm);
    if (timerSecondsText) timerSecondsText->text(ss);
    if (timerMillisecondsText) timerMillisecondsText->text(ms);
}

void PursuitLevelInfoScript::uploadStatisticsUI() {
    const int current = PolicePursuitManager::Instance().CurrentLevel();
    // At the top level the infinite sign takes the place of the number.
    const bool top = current == PursuitLevelData::maxLevel;
    if (level) {
        level->gameObject().setActive(!top);
        level->text(std::to_string(current));
    }
    if (infiniteLevel) infiniteLevel->gameObject().setActive(top);
    // Level 3 lights stars 0, 1 and 2 and turns the others off, so the row is also right after the
    // level drops.
    for (std::size_t i = 0; i < stars.size(); ++i)
        if (stars[i]) stars[i]->gameObject().setActive(static_cast<int>(i) < current);
}

void PursuitLevelInfoScript::updateHealthBar() {
    // The slider gets a fraction: health 50 in the range 0 to 100 gives 0.5.
    if (healthSlider) healthSlider->value(PolicePursuitManager::Instance().CarHealthSlider());
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::PursuitLevelInfoScript, "PursuitLevelInfoScript")
