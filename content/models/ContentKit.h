#pragma once
// The content kit: everything the game shows of its cars, wheels, characters and
// bicycles, generated from the designs in CarModels, WheelModels and PeopleModels.
// `generate` returns the files (meshes under "Meshes/", templates as JSON) with their
// paths under the assets folder; the content generator writes them, and the car data
// gets its display names and wheel scales from `updateCarData`.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/models/CarModels.h"

namespace Tolvane::Content {

struct GeneratedFile {
    std::string path; // under the assets folder, e.g. "Vehicles/BMW3.json"
    std::string text;
};

// The member names of the car list, in order.
const std::vector<std::string>& carMembers();

// Resource paths of the catalogue's models.
std::string diskTemplatePath(int index);
std::string tyreTemplatePath(int index);

// One car's template (its single root object's node).
nlohmann::ordered_json carTemplate(const CarDesign& design);
// The base car template the player, police and robot cars are variants of.
inline constexpr const char* kBaseCarTemplate = "Vehicles/Car";
// The file of a car's template: a short variant of the base car where the engine's
// overrides can say the difference, otherwise the whole tree (the traffic cars).
std::string carTemplateFile(const CarDesign& design);

// Every mesh and template.
std::vector<GeneratedFile> generate();

// The car data text with the design's display name and wheel scales put in (the
// other values stay); the text unchanged when it is not a car data object.
std::string updateCarData(const std::string& carDataText, const CarDesign& design);
// A car's colour store ("CarsData/Colors/<member>_<part>") with the design's paint
// or glass as the default colour, so a car nobody painted looks as it was designed.
std::string updateColorStore(const std::string& colorStoreText, const CarDesign& design);

// The wheel scale (percent) that makes a catalogue wheel as large as a collider radius.
float wheelPercentFor(float colliderRadius);

} // namespace Tolvane::Content
