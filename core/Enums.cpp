/*
 * Turns enumeration members into their names through one constant table per type. Every overload
 * passes its table and the member's number to pick, which indexes the table, so the order of names
 * must follow the numbering in the header. The header's enumFromName searches through these same
 * overloads, so a changed spelling alters both directions.
 */
#include "core/Enums.h"

#include <array>

namespace Tolvane::Enums {

namespace {

// The position in the table is value minus first. The bounds test runs before the index is used,
// so a number that was cast to the type but fits no member gives an empty view, not a read past
// the array. The views point at string literals and stay valid for the whole run.
template <std::size_t N>
std::string_view pick(const std::array<std::string_view, N>& names, int value, int first = 0) {
    int i = value - first;
    if (i < 0 || i >= static_cast<int>(N)) return {};
    return names[static_cast<std::size_t>(i)];
}

} // namespace

std::string_view enumName(MainWorlds v) {
    static constexpr std::array<std::string_view, 4> n{"Game", "Garage", "PreLoader", "ChooseCharacter"};
    return pick(n, value(v));
}

std::string_view enumName(TrafficSceneMode v) {
    static constexpr std::array<std::string_view, 2> n{"NightTraffic", "SunnyTraffic"};
    return pick(n, value(v));
}

std::string_view enumName(GameWorlds v) {
    static constexpr std::array<std::string_view, 6> n{"UrgburgCity", "TheLightHighland", "DosserdWest",
                                                       "RuzozUvar",   "Arena",            "Online"};
    return pick(n, value(v));
}

std::string_view enumName(GameType v) {
    static constexpr std::array<std::string_view, 5> n{"Local", "Online", "Traffic", "Pursuit", "Arena"};
    return pick(n, value(v));
}

std::string_view enumName(Colors v) {
    static constexpr std::array<std::string_view, 4> n{"Body", "Glass", "Caliper", "Disk"};
    return pick(n, value(v));
}

std::string_view enumName(Currency v) {
    static constexpr std::array<std::string_view, 2> n{"Money", "Diamond"};
    return pick(n, value(v));
}

std::string_view enumName(SpeedType v) {
    static constexpr std::array<std::string_view, 2> n{"KMH", "MILE"};
    return pick(n, value(v));
}

std::string_view enumName(GarageCameraState v) {
    static constexpr std::array<std::string_view, 4> n{"Default", "Customize", "Wheel", "BodyColor"};
    return pick(n, value(v));
}

std::string_view enumName(PursuitType v) {
    static constexpr std::array<std::string_view, 3> n{"Easy", "Normal", "Hard"};
    return pick(n, value(v));
}

std::string_view enumName(Sliders v) {
    // The size must grow with the enumeration: a member numbered 17 would get an empty name until
    // an eighteenth entry is added.
    static constexpr std::array<std::string_view, 17> n{
        "WheelSize",   "FrontHeight", "BackHeight",   "WheelThickness", "SuspensionBalance", "Suspension",
        "AntiRoll",    "TC",          "BrakeAssist",  "SteeringAssist", "EngineBalance",     "BrakeBalance",
        "EnginePower", "Turbo",       "Brakes",       "Transmission",   "Camber"};
    return pick(n, value(v));
}

std::string_view enumName(Cars v) {
    static constexpr std::array<std::string_view, 7> n{"BMW3", "BMW850", "BMWTURBO", "BMWM3E46", "I8", "X5M", "X5"};
    return pick(n, value(v));
}

std::string_view enumName(Quality v) {
    static constexpr std::array<std::string_view, 3> n{"Low", "Medium", "High"};
    // Quality starts at 1, so High, value 3, reads index 2, while 0 becomes -1 and has no name.
    return pick(n, value(v), 1);
}

std::string_view enumName(ControlType v) {
    static constexpr std::array<std::string_view, 3> n{"LR", "Gyroscope", "Wheel"};
    return pick(n, value(v));
}

std::string_view enumName(DiskOrTyre v) {
    static constexpr std::array<std::string_view, 2> n{"Disk", "Tyre"};
    return pick(n, value(v));
}

} // namespace Tolvane::Enums
