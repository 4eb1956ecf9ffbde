#pragma once
// The disk and tyre catalogue of the garage: 44 disks and 6 tyres, fixed in code.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared/Enums.h"

namespace Tolvane {

struct Wheel {
    std::string Name;
    std::string iconPath;
    std::string wheelObjectPath;
    int wheelIndex = 0;
};

// A map from name to entry that keeps the order of insertion.
class WheelMap {
public:
    using Entry = std::pair<std::string, Wheel>;
    // Adds or replaces the entry of that name (a new one goes last).
    void add(const std::string& name, Wheel wheel);
    const Wheel* find(const std::string& name) const;
    Wheel* find(const std::string& name);
    bool erase(const std::string& name);
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }
    std::vector<Entry>::iterator begin() { return entries_.begin(); }
    std::vector<Entry>::iterator end() { return entries_.end(); }
    const Entry& at(std::size_t position) const { return entries_.at(position); }

private:
    std::vector<Entry> entries_;
};

class Wheels {
public:
    static Wheels& Instance();

    std::vector<std::string> diskNames;
    std::vector<std::string> tyreNames;
    WheelMap disks;
    WheelMap tyres;

    // A copy of the tyres or the disks in catalogue order; none for another value.
    std::optional<WheelMap> getDiskorWheel(Enums::DiskOrTyre diskOrTyre) const;

private:
    Wheels();
};

} // namespace Tolvane
