/*
 * Turns a local date and time into the stored text and back, and reads the present moment from the
 * device's clock. A DateTime holds the wall-clock reading itself, so only now() consults the time
 * zone. Parsing checks the shape of the text first and the ranges second, before it builds a
 * value.
 */
#include "shared/DateTime.h"

#include <cstdio>
#include <ctime>

namespace Tolvane {

using namespace std::chrono;

DateTime LocalClock::now() {
    auto sys = time_point_cast<milliseconds>(system_clock::now());
    std::time_t t = system_clock::to_time_t(time_point_cast<seconds>(sys));
    std::tm local{};
    localtime_r(&t, &local);
    // Adding the zone's offset from UTC gives the wall-clock reading: 12:00 UTC with an offset of
    // 7200 seconds becomes 14:00.
    return DateTime{sys.time_since_epoch() + seconds(local.tm_gmtoff)};
}

std::string formatDateTime(DateTime t) {
    // floor, unlike truncation, also finds the right day for moments before the epoch.
    auto day = floor<days>(t);
    year_month_day ymd{day};
    hh_mm_ss<seconds> hms{floor<seconds>(t - day)};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    return buf;
}

std::optional<DateTime> parseDateTime(std::string_view s) {
    // YYYY-MM-DD HH:MM:SS
    static constexpr std::string_view pattern = "dddd-dd-dd dd:dd:dd";
    // Equal length makes each index in the loop valid for both texts.
    if (s.size() != pattern.size()) return std::nullopt;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (pattern[i] == 'd') {
            if (s[i] < '0' || s[i] > '9') return std::nullopt;
        } else if (s[i] != pattern[i]) {
            return std::nullopt;
        }
    }
    auto num = [&](std::size_t at, std::size_t len) {
        int v = 0;
        for (std::size_t i = at; i < at + len; ++i) v = v * 10 + (s[i] - '0');
        return v;
    };
    int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), se = num(17, 2);
    year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // Digits alone still admit 30 February or hour 24; ok() refuses the first, the range tests the
    // second.
    if (!ymd.ok() || h > 23 || mi > 59 || se > 59) return std::nullopt;
    return DateTime{local_days{ymd}.time_since_epoch() + hours{h} + minutes{mi} + seconds{se}};
}

} // namespace Tolvane
