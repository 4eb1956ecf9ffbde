// Analytics events: the prefixed names, the events file and the debug log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/analytics/Analytics.h"
#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "services/StatisticsUtil.h"
#include "support/test_support.h"

namespace Tolvane::Testing {
namespace {

using namespace Tolvane::Platform;

// The tests send events through StatisticsUtil and look for them in the list of sent events, in
// the events file and in the debug log. Each test points the data path at a fresh temporary folder
// before its first event, because the events file lies directly in that folder. fileLines() reads
// the file back without line ends and returns an empty list if it cannot be opened.
std::vector<std::string> fileLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

TEST(StatisticsUtilTest, EventNamesCarryThePrefixAndThePlatform) {
    TempDir dir;
    Application::persistentDataPath(dir.path());
    LogCapture log;
    struct Case {
        const char* name;
        const char* sent;
    };
    // Letter case passes through unchanged, and an empty name is still sent, as the bare prefix.
    const Case cases[] = {{"game_start_free", "2020_android_game_start_free"},
                          {"select_world_DosserdWest", "2020_android_select_world_DosserdWest"},
                          {"vendra_ad_rewarded_Skipped", "2020_android_vendra_ad_rewarded_Skipped"},
                          {"", "2020_android_"}};
    for (const Case& c : cases) {
        StatisticsUtil::trackEvent(c.name);
        EXPECT_EQ(Analytics::sentEvents().back(), c.sent);
        EXPECT_TRUE(log.containsExact(std::string("Analytics event: ") + c.sent)) << c.sent;
    }
    auto lines = fileLines(Analytics::eventsFile());
    // The loop below uses the line number as an index into the cases, so a different count has to
    // stop the test here.
    ASSERT_EQ(lines.size(), std::size(cases));
    // A time with milliseconds, a tab, then the event name as the first group; the whole line must
    // match.
    const std::regex form(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\t(.*))");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, form)) << lines[i];
        EXPECT_EQ(m[1], cases[i].sent);
    }
    EXPECT_EQ(Analytics::eventsFile(), dir.file("analytics-events.txt"));
}

TEST(StatisticsUtilTest, OneEventIsOneLineAndAnUnwritableFolderLosesOnlyTheFile) {
    TempDir dir;
    Application::persistentDataPath(dir.path());
    // The line break would split the event in two, so it is written as a space.
    StatisticsUtil::trackEvent("select_car_X5\nforged_line");
    auto lines = fileLines(Analytics::eventsFile());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("2020_android_select_car_X5 forged_line"), std::string::npos);

    // The events file cannot be written (a folder stands in its way): a warning once, no crash.
    TempDir other;
    Application::persistentDataPath(other.path());
    // A folder at the file's own path makes opening it for writing fail. The path is asked for
    // again because it follows the new data path.
    std::filesystem::create_directory(Analytics::eventsFile());
    LogCapture log;
    StatisticsUtil::trackEvent("Police_Pursuit");
    StatisticsUtil::trackEvent("Police_Pursuit");
    // Two failed writes give one warning, while both events still reach the debug log.
    EXPECT_EQ(log.count("cannot write the events file"), 1u);
    EXPECT_EQ(Analytics::sentEvents().back(), "2020_android_Police_Pursuit");
    EXPECT_EQ(log.count("Analytics event: 2020_android_Police_Pursuit"), 2u);
}

} // namespace
} // namespace Tolvane::Testing
