/*
 * Drives Application, QualitySettings and Random through their static calls and checks what they
 * report, with no engine or world set up. Log lines are caught by a LogCapture, which must exist
 * before the call it is to hear, and quality changes by a subscription. No fixture resets these
 * settings between tests, so a new test should set the state it needs.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/app/Application.h"
#include "platform/base/Log.h"

namespace Tolvane::Platform {
namespace {

TEST(Application, LinksAreRecordedHeadlessAndUnsafeOnesRefused) {
    Application::headless(true);
    LogCapture log;
    Application::openURL("https://example.org/game?id=1");
    Application::openURL("market://details?id=com.tolvane.other");
    // Two of these have the accepted https scheme and are refused for the space or the line break
    // alone.
    for (const char* bad : {"", "javascript:alert(1)", "https://x y", "file:///etc/passwd", "https://a\n", "ftp://x"})
        Application::openURL(bad);
    EXPECT_EQ(Application::openedURLs(),
              (std::vector<std::string>{"https://example.org/game?id=1", "market://details?id=com.tolvane.other"}));
    EXPECT_EQ(log.count("Refused to open link"), 6u);
}

TEST(Application, ReachabilityCanBeForcedAndCleared) {
    Application::internetReachability(NetworkReachability::NotReachable);
    EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);
    Application::internetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(Application::internetReachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
    Application::clearReachabilityOverride();
    // The measured value depends on the machine, so two results pass. The carrier value forced
    // last is not among them, so a leftover override would show.
    auto measured = Application::internetReachability();
    EXPECT_TRUE(measured == NetworkReachability::NotReachable || measured == NetworkReachability::ReachableViaLocalAreaNetwork);
}

TEST(Application, PauseNotifiesOnChangeOnly) {
    LogCapture log;
    Application::pause(true);
    Application::pause(true);
    EXPECT_TRUE(Application::isPaused());
    Application::pause(false);
    EXPECT_EQ(log.count("Application paused"), 1u);
    EXPECT_EQ(log.count("Application resumed"), 1u);
}

TEST(QualitySettings, LevelsClampAndAnnounceChanges) {
    std::vector<int> seen;
    auto subscription = QualitySettings::changed().add([&](int l) { seen.push_back(l); });
    EXPECT_EQ(QualitySettings::names().size(), 4u);
    QualitySettings::setQualityLevel(3);
    QualitySettings::setQualityLevel(3);
    LogCapture log;
    // Level 9 is held to 3, the last of the four, which is already set. It is logged but not
    // announced, so seen holds just 3 and 1.
    QualitySettings::setQualityLevel(9);
    EXPECT_TRUE(log.contains("out of range"));
    QualitySettings::setQualityLevel(1);
    EXPECT_EQ(seen, (std::vector<int>{3, 1}));
    EXPECT_EQ(QualitySettings::level(), 1);
}

TEST(Random, RangesAndSeeding) {
    Random::seed(7);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i) first.push_back(Random::range(0, 10));
    Random::seed(7);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Random::range(0, 10), first[i]) << "same seed, same numbers";
    std::set<int> seen;
    // With 2000 draws from three values, missing one of them is practically impossible.
    for (int i = 0; i < 2000; ++i) {
        int v = Random::range(2, 5);
        ASSERT_GE(v, 2);
        ASSERT_LT(v, 5) << "the upper bound is excluded";
        seen.insert(v);
        float f = Random::range(-1.5f, 1.5f);
        ASSERT_GE(f, -1.5f);
        ASSERT_LE(f, 1.5f);
    }
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(Random::range(4, 4), 4);
}

} // namespace
} // namespace Tolvane::Platform
