/*
 * Runs a one-shot timer from a single number and adds static helpers for time texts, date
 * differences and pausing. timerStopTime is both the deadline and the running mark, so after a
 * timer ends isTimeFinished or reset must clear it before startTimer accepts another. pause and
 * release act on the global time scale, not on one timer.
 */
#include "core/TimerUtil.h"

#include <cmath>

#include "platform/app/Application.h"
#include "platform/engine/Time.h"

using Tolvane::Platform::Time;

bool TimerUtil::paused() { return !(Time::timeScale() > 0); }

void TimerUtil::reset() { timerStopTime = 0; }

bool TimerUtil::startTimer(float timerTime) {
    if (timerStopTime != 0) return false;
    timerStopTime = static_cast<float>(Time::time()) + timerTime;
    return true;
}

bool TimerUtil::startTimer(float timerTimeMin, float timerTimeMax) {
    // Tested before the draw, so a refused start uses up no random number.
    if (timerStopTime != 0) return false;
    return startTimer(Tolvane::Platform::Random::range(timerTimeMin, timerTimeMax));
}

bool TimerUtil::isTimeFinished() {
    if (static_cast<float>(Time::time()) > timerStopTime) {
        timerStopTime = 0;
        return true;
    }
    return false;
}

std::string TimerUtil::timeToString(float time) {
    long long minutes = static_cast<long long>(std::floor(time / 60.0f));
    if (minutes <= 0) minutes = 0;
    long long seconds = static_cast<long long>(std::floor(std::fmod(time, 60.0f)));
    std::string text;
    // For 3725 s the minutes come to 62, so hours is 1, the minutes are recomputed as 125 / 60 =
    // 2, and the seconds stay 5.
    if (minutes > 59) {
        long long hours = static_cast<long long>(std::floor(time / 3600.0f));
        text = std::to_string(hours) + ":";
        minutes = static_cast<long long>(std::floor((time - static_cast<float>(hours) * 3600.0f) / 60.0f));
    }
    auto two = [](long long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    return text + two(minutes) + ":" + two(seconds);
}

long long TimerUtil::getDifference(Tolvane::DateTime from, Tolvane::DateTime to) {
    // duration_cast cuts toward zero: 1.9 s gives 1 and -1.9 s gives -1. The result is negative
    // when `to` is earlier.
    return std::chrono::duration_cast<std::chrono::seconds>(to - from).count();
}

long long TimerUtil::getDifferenceFromNow(Tolvane::DateTime date) {
    return getDifference(Tolvane::LocalClock::now(), date);
}

void TimerUtil::pause() {
    if (Time::timeScale() != 0) Time::timeScale(0);
}

void TimerUtil::release() {
    if (Time::timeScale() != 1) Time::timeScale(1);
}
