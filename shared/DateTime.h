#pragma once
// Local calendar date and time, and the one text form the game stores it in:
// "YYYY-MM-DD HH:MM:SS" (ISO 8601 date, 24-hour clock, no zone). Any other text is
// not a date and time.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace Tolvane {

using DateTime = std::chrono::local_time<std::chrono::milliseconds>;

class LocalClock {
public:
    // The device's local date and time now.
    static DateTime now();
};

// "2021-03-04 05:06:07" (fractions of a second are dropped).
std::string formatDateTime(DateTime t);
// The date and time of a text in exactly the stored form; none for anything else
// (other separators, missing fields, a day that does not exist, trailing text ...).
std::optional<DateTime> parseDateTime(std::string_view text);

} // namespace Tolvane
