// Time formatting, distance units, the one-shot timer and the stored date form.
#include "spine_fixture.h"

#include "shared/DateTime.h"
#include "core/TimerUtil.h"
#include "shared/UnitConverter.h"

namespace Tolvane::Testing {
namespace {

// Expected texts drop fractions: 59.9 gives "00:59", not "01:00". The hour part appears only from
// 3600 seconds and is not padded, so 3599 is "59:59", 3600 is "1:00:00" and 3725 (3600 + 2 * 60 +
// 5) is "1:02:05".
TEST(TimeToString, MinutesSecondsAndHours) {
    struct Case {
        float seconds;
        const char* text;
    };
    const Case cases[] = {{0, "00:00"},     {59.9f, "00:59"},  {75, "01:15"},      {600, "10:00"},
                          {3599, "59:59"},  {3600, "1:00:00"}, {3725, "1:02:05"},  {36125, "10:02:05"}};
    for (const Case& c : cases) EXPECT_EQ(TimerUtil::timeToString(c.seconds), c.text) << c.seconds;
}

TEST(UnitConverterTest, KilometresAndMiles) {
    // The expected values fix the scale at 400 world units to a kilometre and 640 to a mile: 1000
    // / 400 = 2.5 and 1000 / 640 = 1.5625.
    EXPECT_FLOAT_EQ(UnitConverter::distanceTo(1000, Enums::SpeedType::KMH), 2.5f);
    EXPECT_FLOAT_EQ(UnitConverter::distanceTo(1000, Enums::SpeedType::MILE), 1.5625f);
    EXPECT_FLOAT_EQ(UnitConverter::distanceToKM(400), 1.0f);
    EXPECT_FLOAT_EQ(UnitConverter::distanceToMile(640), 1.0f);
}

class TimerTest : public SpineTest {};

TEST_F(TimerTest, ATimerRunsOnceAndFinishesStrictlyAfterItsStopTime) {
    TimerUtil timer;
    // Steps of 0.25 and 0.5 are exact in binary, so two later frames can land on the stop time
    // itself, where the timer must still count as running.
    engine->frame(0.25f);
    ASSERT_TRUE(timer.startTimer(0.5f));
    float stop = timer.timerStopTime;
    EXPECT_FLOAT_EQ(stop, static_cast<float>(Time::time()) + 0.5f);
    EXPECT_FALSE(timer.startTimer(3.0f)); // one runs already
    EXPECT_FLOAT_EQ(timer.timerStopTime, stop);
    engine->frame(0.25f);
    engine->frame(0.25f); // exactly at the stop time
    EXPECT_FLOAT_EQ(static_cast<float>(Time::time()), stop);
    EXPECT_FALSE(timer.isTimeFinished());
    engine->frame(0.01f);
    EXPECT_TRUE(timer.isTimeFinished());
    // Once the timer has reported its end the stop time is back at 0, and the next start is
    // accepted again.
    EXPECT_EQ(timer.timerStopTime, 0);
    // With two arguments the stop time lies somewhere between them, so only the bounds can be
    // checked.
    EXPECT_TRUE(timer.startTimer(1.0f, 2.0f));
    EXPECT_GE(timer.timerStopTime, static_cast<float>(Time::time()) + 1.0f);
    EXPECT_LE(timer.timerStopTime, static_cast<float>(Time::time()) + 2.0f);
    timer.reset();
    EXPECT_EQ(timer.timerStopTime, 0);
}

TEST_F(TimerTest, PauseAndReleaseSwitchTheTimeScale) {
    EXPECT_FALSE(TimerUtil::paused());
    TimerUtil::pause();
    EXPECT_TRUE(TimerUtil::paused());
    EXPECT_FLOAT_EQ(Time::timeScale(), 0);
    // A scale other than 0 shows that release sets 1 outright, whatever the scale has become
    // during the pause.
    Time::timeScale(0.5f);
    TimerUtil::release();
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

TEST(DateTimeText, OnlyTheStoredFormParses) {
    auto t = parseDateTime("2021-03-04 05:06:07");
    ASSERT_TRUE(t);
    EXPECT_EQ(formatDateTime(*t), "2021-03-04 05:06:07");
    EXPECT_TRUE(parseDateTime("2024-02-29 23:59:59")); // a leap day
    const char* rejected[] = {"",
                              "2021-03-04",
                              "2021-03-04 05:06",
                              "04/03/2021 05:06:07",
                              "3/4/2021 5:06:07 AM",
                              "2021-03-04T05:06:07",
                              "2021-03-04 05:06:07 ",
                              "2021-02-30 10:00:00",
                              "2023-02-29 10:00:00",
                              "2021-13-01 10:00:00",
                              "2021-03-04 24:00:00",
                              "2021-03-04 05:60:00",
                              "2021-03-04 05:06:61",
                              "２021-03-04 05:06:07"};
    for (const char* text : rejected) EXPECT_FALSE(parseDateTime(text)) << text;
}

TEST(DateTimeText, DifferencesAreWholeSeconds) {
    auto a = *parseDateTime("2021-03-04 23:59:30");
    auto b = *parseDateTime("2021-03-06 00:00:45");
    // The result is the second argument minus the first: 30 s to midnight, one full day, then 45
    // s.
    EXPECT_EQ(TimerUtil::getDifference(a, b), 86400 + 75);
    EXPECT_EQ(TimerUtil::getDifference(b, a), -(86400 + 75));
    EXPECT_EQ(TimerUtil::getDifference(a, a + std::chrono::milliseconds(1999)), 1); // fractions dropped
    auto now = LocalClock::now();
    // One second of slack: the clock moves on between the two calls, and 29.99 is cut to 29.
    EXPECT_LE(std::abs(TimerUtil::getDifferenceFromNow(now + std::chrono::seconds(30)) - 30), 1);
    // Now, written and read back, is now to the second.
    auto back = parseDateTime(formatDateTime(now));
    ASSERT_TRUE(back);
    // The text holds no fraction, so now is floored before comparing.
    EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(now), *back);
}

} // namespace
} // namespace Tolvane::Testing
