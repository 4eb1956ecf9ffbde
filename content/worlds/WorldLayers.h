#pragma once
// The layers the game's worlds use; assets/build.json names the same numbers.

#include <cstdint>

namespace Tolvane::WorldLayers {

constexpr int Default = 0;
constexpr int Car = 8;
constexpr int GarageItems = 9;  // the garage's tappable items
constexpr int GarageCircle = 10;
constexpr int Characters = 11;  // the choosable characters
constexpr int Ground = 12;      // drivable ground: landing on it ends a flight
constexpr int Character = 13;
constexpr int Tree = 14;
constexpr int Terrain = 15;     // ground beside the roads that is not driven on

// The layers whose colliders count as ground for the physics (a car's contact zones
// skip them).
constexpr std::uint32_t groundMask() { return (1u << Ground) | (1u << Terrain); }

} // namespace Tolvane::WorldLayers
