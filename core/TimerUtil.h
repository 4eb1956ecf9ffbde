#pragma once
// A one-shot timer in game time, time formatting and the game's pause switch.

#include <string>

#include "shared/DateTime.h"

class TimerUtil {
public:
    // Seconds of game time at which the running timer ends; 0: no timer running.
    float timerStopTime = 0;

    // True when the time scale is not above 0.
    static bool paused();
    void reset();
    // Starts a timer unless one runs (then false and nothing changes).
    bool startTimer(float timerTime);
    // The same with a duration drawn uniformly between the bounds.
    bool startTimer(float timerTimeMin, float timerTimeMax);
    // True once the game time is past the stop time (and the timer is then cleared).
    bool isTimeFinished();

    // 75 s gives "01:15", 3725 s gives "1:02:05".
    static std::string timeToString(float time);
    // Whole seconds from `from` to `to`, fractions dropped.
    static long long getDifference(Tolvane::DateTime from, Tolvane::DateTime to);
    // The same for `date` minus now.
    static long long getDifferenceFromNow(Tolvane::DateTime date);
    static void pause();
    static void release();
};
