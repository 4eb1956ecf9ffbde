#pragma once
// The shared enumerations of the game. Their numeric values are kept in the stored
// settings and their member names are world names, parts of stored keys and parts of
// analytics events, so neither may change. enumName(E) gives a member's name (empty
// for a value that is not a member); the engine finds it by argument-dependent
// lookup, so world and data files may write member names.

#include <cstdint>
#include <optional>
#include <string_view>

namespace Tolvane::Enums {

enum class MainWorlds : std::int32_t { Game = 0, Garage = 1, PreLoader = 2, ChooseCharacter = 3 };
enum class TrafficSceneMode : std::int32_t { NightTraffic = 0, SunnyTraffic = 1 };
enum class GameWorlds : std::int32_t { UrgburgCity = 0, TheLightHighland = 1, DosserdWest = 2, RuzozUvar = 3, Arena = 4, Online = 5 };
enum class GameType : std::int32_t { Local = 0, Online = 1, Traffic = 2, Pursuit = 3, Arena = 4 };
enum class Colors : std::int32_t { Body = 0, Glass = 1, Caliper = 2, Disk = 3 };
enum class Currency : std::int32_t { Money = 0, Diamond = 1 };
enum class SpeedType : std::int32_t { KMH = 0, MILE = 1 };
enum class GarageCameraState : std::int32_t { Default = 0, Customize = 1, Wheel = 2, BodyColor = 3 };
enum class PursuitType : std::int32_t { Easy = 0, Normal = 1, Hard = 2 };
enum class Sliders : std::int32_t {
    WheelSize = 0,
    FrontHeight = 1,
    BackHeight = 2,
    WheelThickness = 3,
    SuspensionBalance = 4,
    Suspension = 5,
    AntiRoll = 6,
    TC = 7,
    BrakeAssist = 8,
    SteeringAssist = 9,
    EngineBalance = 10,
    BrakeBalance = 11,
    EnginePower = 12,
    Turbo = 13,
    Brakes = 14,
    Transmission = 15,
    Camber = 16
};
enum class Cars : std::int32_t { BMW3 = 0, BMW850 = 1, BMWTURBO = 2, BMWM3E46 = 3, I8 = 4, X5M = 5, X5 = 6 };
enum class Quality : std::int32_t { Low = 1, Medium = 2, High = 3 };
enum class ControlType : std::int32_t { LR = 0, Gyroscope = 1, Wheel = 2 };

// The two halves of the wheel catalogue. The garage's disk and tyre chooser
// (ChooseDisksAndTyres) names this type as its nested DiskOrTyre.
enum class DiskOrTyre : std::int32_t { Disk = 0, Tyre = 1 };

std::string_view enumName(MainWorlds v);
std::string_view enumName(TrafficSceneMode v);
std::string_view enumName(GameWorlds v);
std::string_view enumName(GameType v);
std::string_view enumName(Colors v);
std::string_view enumName(Currency v);
std::string_view enumName(SpeedType v);
std::string_view enumName(GarageCameraState v);
std::string_view enumName(PursuitType v);
std::string_view enumName(Sliders v);
std::string_view enumName(Cars v);
std::string_view enumName(Quality v);
std::string_view enumName(ControlType v);
std::string_view enumName(DiskOrTyre v);

// The member of E with that name, if any.
template <class E>
std::optional<E> enumFromName(std::string_view name, int first = 0, int last = 32) {
    for (int i = first; i <= last; ++i) {
        E e = static_cast<E>(i);
        std::string_view n = enumName(e);
        if (!n.empty() && n == name) return e;
    }
    return std::nullopt;
}

// The numeric value of a member.
template <class E>
constexpr int value(E e) {
    return static_cast<int>(e);
}

} // namespace Tolvane::Enums
