#pragma once
// The analytics service of the game: custom events by name. Our sink keeps every
// event on the player's machine: one line per event, with its local date and time
// (to the millisecond) and its name separated by a tab, appended to the events file
// in the player's data folder, and a debug log line "Analytics event: <name>".

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Tolvane::Platform {

class Analytics {
public:
    static constexpr const char* kEventsFileName = "analytics-events.txt";

    // Sends a custom event without parameters.
    static void customEvent(std::string_view name);

    // The events file: "<data folder>/analytics-events.txt".
    static std::string eventsFile();
    // The names of the events sent by this process (the most recent 1000), oldest first.
    static std::vector<std::string> sentEvents();
    static std::size_t sentCount();
};

} // namespace Tolvane::Platform
