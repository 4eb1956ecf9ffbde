#pragma once
// The shared enumerations of the game. Their numeric values are kept in the stored
// settings and their member names are world names, parts of stored keys and parts of
// analytics events, so neither may change. enumName(E) gives a member's name (empty
// for a value that is not a member); the engine finds it by argument-dependent
// lookup, so world and data files may write member names.
//
// Each enumeration is written once, as a list of (member, value) pairs: the enum
// itself, its table of names (enumMembers) and so enumName and enumFromName all come
// from that one list.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace Tolvane::Enums {

template <class E>
struct EnumMember {
    E value;
    std::string_view name;
};

#define TOLVANE_ENUM_VALUE(name, v) name = v,
#define TOLVANE_ENUM_ENTRY(name, v) {Type::name, #name},
#define TOLVANE_ENUM(E, LIST)                                                                      \
    enum class E : std::int32_t { LIST(TOLVANE_ENUM_VALUE) };                                       \
    namespace E##Names {                                                                           \
    using Type = E;                                                                                \
    inline constexpr EnumMember<E> members[] = {LIST(TOLVANE_ENUM_ENTRY)};                         \
    }                                                                                              \
    constexpr std::span<const EnumMember<E>> enumMembers(E) { return E##Names::members; }          \
    constexpr std::string_view enumName(E v) {                                                     \
        for (const auto& m : enumMembers(v))                                                       \
            if (m.value == v) return m.name;                                                       \
        return {};                                                                                 \
    }

#define TOLVANE_MAIN_WORLDS(X) X(Game, 0) X(Garage, 1) X(PreLoader, 2) X(ChooseCharacter, 3)
#define TOLVANE_TRAFFIC_SCENE_MODE(X) X(NightTraffic, 0) X(SunnyTraffic, 1)
#define TOLVANE_GAME_WORLDS(X) \
    X(UrgburgCity, 0) X(TheLightHighland, 1) X(DosserdWest, 2) X(RuzozUvar, 3) X(Arena, 4) X(Online, 5)
#define TOLVANE_GAME_TYPE(X) X(Local, 0) X(Online, 1) X(Traffic, 2) X(Pursuit, 3) X(Arena, 4)
#define TOLVANE_COLORS(X) X(Body, 0) X(Glass, 1) X(Caliper, 2) X(Disk, 3)
#define TOLVANE_CURRENCY(X) X(Money, 0) X(Diamond, 1)
#define TOLVANE_SPEED_TYPE(X) X(KMH, 0) X(MILE, 1)
#define TOLVANE_GARAGE_CAMERA_STATE(X) X(Default, 0) X(Customize, 1) X(Wheel, 2) X(BodyColor, 3)
#define TOLVANE_PURSUIT_TYPE(X) X(Easy, 0) X(Normal, 1) X(Hard, 2)
#define TOLVANE_SLIDERS(X)                                                                                     \
    X(WheelSize, 0) X(FrontHeight, 1) X(BackHeight, 2) X(WheelThickness, 3) X(SuspensionBalance, 4)           \
    X(Suspension, 5) X(AntiRoll, 6) X(TC, 7) X(BrakeAssist, 8) X(SteeringAssist, 9) X(EngineBalance, 10)      \
    X(BrakeBalance, 11) X(EnginePower, 12) X(Turbo, 13) X(Brakes, 14) X(Transmission, 15) X(Camber, 16)
#define TOLVANE_CARS(X) X(BMW3, 0) X(BMW850, 1) X(BMWTURBO, 2) X(BMWM3E46, 3) X(I8, 4) X(X5M, 5) X(X5, 6)
#define TOLVANE_QUALITY(X) X(Low, 1) X(Medium, 2) X(High, 3)
#define TOLVANE_CONTROL_TYPE(X) X(LR, 0) X(Gyroscope, 1) X(Wheel, 2)
#define TOLVANE_DISK_OR_TYRE(X) X(Disk, 0) X(Tyre, 1)

TOLVANE_ENUM(MainWorlds, TOLVANE_MAIN_WORLDS)
TOLVANE_ENUM(TrafficSceneMode, TOLVANE_TRAFFIC_SCENE_MODE)
TOLVANE_ENUM(GameWorlds, TOLVANE_GAME_WORLDS)
TOLVANE_ENUM(GameType, TOLVANE_GAME_TYPE)
TOLVANE_ENUM(Colors, TOLVANE_COLORS)
TOLVANE_ENUM(Currency, TOLVANE_CURRENCY)
TOLVANE_ENUM(SpeedType, TOLVANE_SPEED_TYPE)
TOLVANE_ENUM(GarageCameraState, TOLVANE_GARAGE_CAMERA_STATE)
TOLVANE_ENUM(PursuitType, TOLVANE_PURSUIT_TYPE)
TOLVANE_ENUM(Sliders, TOLVANE_SLIDERS)
TOLVANE_ENUM(Cars, TOLVANE_CARS)
TOLVANE_ENUM(Quality, TOLVANE_QUALITY)
TOLVANE_ENUM(ControlType, TOLVANE_CONTROL_TYPE)
// The two halves of the wheel catalogue. The garage's disk and tyre chooser
// (ChooseDisksAndTyres) names this type as its nested DiskOrTyre.
TOLVANE_ENUM(DiskOrTyre, TOLVANE_DISK_OR_TYRE)

#undef TOLVANE_ENUM
#undef TOLVANE_ENUM_ENTRY
#undef TOLVANE_ENUM_VALUE

// The member of E with that name, if any.
template <class E>
constexpr std::optional<E> enumFromName(std::string_view name) {
    for (const auto& m : enumMembers(E{}))
        if (m.name == name) return m.value;
    return std::nullopt;
}
#undef TOLVANE_MAIN_WORLDS
#undef TOLVANE_TRAFFIC_SCENE_MODE
#undef TOLVANE_GAME_WORLDS
#undef TOLVANE_GAME_TYPE
#undef TOLVANE_COLORS
#undef TOLVANE_CURRENCY
#undef TOLVANE_SPEED_TYPE
#undef TOLVANE_GARAGE_CAMERA_STATE
#undef TOLVANE_PURSUIT_TYPE
#undef TOLVANE_SLIDERS
#undef TOLVANE_CARS
#undef TOLVANE_QUALITY
#undef TOLVANE_CONTROL_TYPE
#undef TOLVANE_DISK_OR_TYRE

// The numeric value of a member.
template <class E>
constexpr int value(E e) {
    return static_cast<int>(e);
}

} // namespace Tolvane::Enums
