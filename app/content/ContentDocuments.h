#pragma once
// The content generator's documents: the templates of the cars, wheels, characters
// and bicycles built from the content kit's designs and meshes, and the car data and
// colour stores updated from the designs. Only the generator (and its tests) reads
// and writes these JSON documents; the game loads them through the engine's loaders.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/models/ContentKit.h"

namespace Tolvane::Content {

// One car's template (its single root object's node).
nlohmann::ordered_json carTemplate(const CarDesign& design);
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

} // namespace Tolvane::Content
