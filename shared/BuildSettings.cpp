/*
 * Reads four strings from the data asset by field name and checks their form. A bad one is
 * reported in the log and keeps its value, so loading goes on.
 */
#include "shared/BuildSettings.h"

#include <algorithm>
#include <cctype>

#include "platform/engine/Fields.h"

namespace Tolvane {

void BuildSettings::visitFields(Platform::FieldVisitor& v) {
    v.field("gameId", gameId);
    v.field("appKey", appKey);
    v.field("leaderboardName", leaderboardName);
    v.field("leaderboardId", leaderboardId);
}

void BuildSettings::loaded() {
    // True for an empty string as well, so the length tests below are what refuse one. The
    // unsigned char parameter keeps bytes above 127 valid arguments for the character tests.
    auto all = [](const std::string& s, int (*is)(int)) {
        return std::all_of(s.begin(), s.end(), [is](unsigned char c) { return is(c) != 0; });
    };
    if (gameId.size() != 7 || !all(gameId, &isdigit))
        Platform::Log::error("BuildSettings: field 'gameId' must be 7 decimal digits, not \"" + gameId + "\"");
    if (appKey.size() != 8 || !all(appKey, &isxdigit))
        Platform::Log::error("BuildSettings: field 'appKey' must be 8 hexadecimal characters, not \"" + appKey + "\"");
    if (leaderboardName.empty()) Platform::Log::error("BuildSettings: field 'leaderboardName' is empty");
    if (leaderboardId.empty()) Platform::Log::error("BuildSettings: field 'leaderboardId' is empty");
}

} // namespace Tolvane

TOLVANE_DATA_ASSET(Tolvane::BuildSettings, "BuildSettings")
