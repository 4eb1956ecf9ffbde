/*
 * Builds the fixed catalogue of disks and tyres once, on the first call of Instance, and looks
 * entries up by name. WheelMap keeps its entries in a vector and searches it linearly, which
 * preserves insertion order; that order matters because an entry's position is also its wheelIndex
 * and the number in its resource paths.
 */
#include "profile/Wheels.h"

#include <algorithm>

namespace Tolvane {

// Replacing keeps the entry's old position; only a new name is appended.
void WheelMap::add(const std::string& name, Wheel wheel) {
    if (Wheel* existing = find(name)) {
        *existing = std::move(wheel);
        return;
    }
    entries_.emplace_back(name, std::move(wheel));
}

const Wheel* WheelMap::find(const std::string& name) const {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == name; });
    return it == entries_.end() ? nullptr : &it->second;
}

// The pointer leads into the vector, so adding a new name or erasing an entry can invalidate it.
Wheel* WheelMap::find(const std::string& name) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == name; });
    return it == entries_.end() ? nullptr : &it->second;
}

bool WheelMap::erase(const std::string& name) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == name; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

Wheels& Wheels::Instance() {
    static Wheels* wheels = new Wheels();
    return *wheels;
}

Wheels::Wheels() {
    for (int i = 0; i < 44; ++i) diskNames.push_back(std::to_string(i));
    // The order fixes each tyre's index, and the count must match CarData::kTyreCount, which sizes
    // the per-tyre arrays.
    tyreNames = {"Race", "Merrowstep", "Michelin", "Merrow", "noname", "noname1"};
    for (std::size_t i = 0; i < diskNames.size(); ++i) {
        std::string n = std::to_string(i);
        disks.add(diskNames[i], Wheel{diskNames[i], "Wheels/Sprites/Disk" + n, "Wheels/Prefabs/Disk_" + n, static_cast<int>(i)});
    }
    // The position numbers the resources, not the name: "noname" is at position 4 and gets
    // "Wheels/Sprites/Tyre4" and "Wheels/Prefabs/Tyre_4".
    for (std::size_t i = 0; i < tyreNames.size(); ++i) {
        std::string n = std::to_string(i);
        tyres.add(tyreNames[i], Wheel{tyreNames[i], "Wheels/Sprites/Tyre" + n, "Wheels/Prefabs/Tyre_" + n, static_cast<int>(i)});
    }
}

// Callers may change the returned map freely; the catalogue itself is not affected.
std::optional<WheelMap> Wheels::getDiskorWheel(Enums::DiskOrTyre diskOrTyre) const {
    switch (diskOrTyre) {
    case Enums::DiskOrTyre::Tyre: return tyres;
    case Enums::DiskOrTyre::Disk: return disks;
    }
    return std::nullopt;
}

} // namespace Tolvane
