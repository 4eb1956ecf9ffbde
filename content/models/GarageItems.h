#pragma once
// The garage's customize items: a wheel hovering over a tyre rack and a paint can
// hovering over a paint stand. The hovering parts turn to face away from the camera
// (their shown face lies towards -Z); the rack and the stand stay on the floor.

#include <string>
#include <utility>
#include <vector>

#include "content/models/LowPoly.h"

namespace Tolvane::Content {

// A round foot, a post and a top plate; 0.8 m tall, centred on the origin.
LowPolyMesh buildItemStand();
// Two rails on four feet with a cradle of two tyres; about 1.2 m long along X.
LowPolyMesh buildTyreRack();
// A paint can standing on its bottom (y 0 .. 0.36), its label band round the middle.
LowPolyMesh buildPaintCan();
// The paint of the can: a band round its top edge and drips running down the face (-Z).
LowPolyMesh buildPaintDrips();

// Their meshes with their resource paths ("Meshes/Garage/<name>").
std::vector<std::pair<std::string, LowPolyMesh>> garageItemMeshes();

} // namespace Tolvane::Content
