#pragma once
// The content kit: everything the game shows of its cars, wheels, characters and
// bicycles, generated from the designs in CarModels, WheelModels and PeopleModels.
// `generateMeshes` returns the meshes with their paths under the assets folder (under
// "Meshes/"); the content generator (app/content) writes them together with the
// templates that use them.

#include <string>
#include <vector>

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
// The base car template the player, police and robot cars are variants of.
inline constexpr const char* kBaseCarTemplate = "Vehicles/Car";

// A mesh's resource path: "Meshes/<folder>/<name>".
std::string meshPath(const std::string& folder, const std::string& name);
// A car design's name as it appears in its meshes' file names ('/' becomes '_').
std::string carFileName(const std::string& name);

// Every mesh of the cars, wheels, characters and bicycles.
std::vector<GeneratedFile> generateMeshes();

// The wheel scale (percent) that makes a catalogue wheel as large as a collider radius.
float wheelPercentFor(float colliderRadius);

} // namespace Tolvane::Content
