/*
 * Builds the garage meshes from boxes, cylinders and beams, with y = 0 as the base. The builders
 * share no state: each fills a local mesh and returns it, and `garageItemMeshes` calls them and
 * pairs the results with resource paths. The can and its paint are separate meshes around the same
 * axis, so a change to the can's radius or height must be carried into the drips.
 */
#include "content/models/GarageItems.h"

#include <cmath>
#include <string>

#include "content/models/WheelModels.h"

namespace Tolvane::Content {

LowPolyMesh buildItemStand() {
    // Each part starts where the one below ends, at 0.05 and then 0.76.
    LowPolyMesh m;
    m.cylinder({0, 0, 0}, {0, 0.05f, 0}, 0.34f, 16);
    m.cylinder({0, 0.05f, 0}, {0, 0.76f, 0}, 0.045f, 8);
    m.cylinder({0, 0.76f, 0}, {0, 0.8f, 0}, 0.2f, 12);
    return m;
}

LowPolyMesh buildTyreRack() {
    LowPolyMesh m;
    for (float x : {-0.55f, 0.55f})
        for (float z : {-0.22f, 0.22f}) m.box({x, 0.22f, z}, {0.05f, 0.44f, 0.05f});
    for (float z : {-0.22f, 0.22f}) m.box({0, 0.44f, z}, {1.2f, 0.05f, 0.05f});
    // Two tyres lying in the cradle, axles along Z, the catalogue's tread scaled up.
    for (float x : {-0.28f, 0.28f}) {
        LowPolyMesh tyre = buildTyre(tyreDesign(2));
        // The factor 0.8 puts the axle a fifth of a scaled radius lower than resting on y = 0.44
        // would, so the tyre sinks between the rails.
        tyre.transform({1.6f, 1.6f, 1.6f}, 90, {x, 0.44f + kTyreRadius * 1.6f * 0.8f, 0});
        m.append(tyre);
    }
    return m;
}

LowPolyMesh buildPaintCan() {
    LowPolyMesh m;
    m.cylinder({0, 0, 0}, {0, 0.32f, 0}, 0.16f, 20);
    m.cylinder({0, 0.32f, 0}, {0, 0.345f, 0}, 0.165f, 20); // the rim
    m.cylinder({0, 0.345f, 0}, {0, 0.36f, 0}, 0.12f, 16);  // the lid's boss
    // The handle: a bar arched over the lid.
    addBeam(m, {-0.165f, 0.3f, 0}, {-0.1f, 0.46f, 0}, {0, 0, 1}, 0.018f, 0.012f);
    addBeam(m, {-0.1f, 0.46f, 0}, {0.1f, 0.46f, 0}, {0, 0, 1}, 0.018f, 0.012f);
    addBeam(m, {0.1f, 0.46f, 0}, {0.165f, 0.3f, 0}, {0, 0, 1}, 0.018f, 0.012f);
    return m;
}

LowPolyMesh buildPaintDrips() {
    LowPolyMesh m;
    // Radius 0.168 keeps the paint just outside the can (0.16) and its rim (0.165).
    m.cylinder({0, 0.27f, 0}, {0, 0.33f, 0}, 0.168f, 20);
    const float drips[][2] = {{-0.1f, 0.1f}, {-0.03f, 0.16f}, {0.05f, 0.07f}, {0.11f, 0.12f}};
    for (const auto& d : drips) {
        const float x = d[0], length = d[1];
        // Places the drip on the band's circle, on the -Z side: x = 0.1 gives z of about -0.135.
        // An x beyond 0.168 would make the root NaN.
        const float z = -std::sqrt(0.168f * 0.168f - x * x);
        m.box({x, 0.27f - length * 0.5f, z}, {0.028f, length, 0.012f});
        m.cylinder({x, 0.27f - length, z - 0.004f}, {x, 0.27f - length, z + 0.006f}, 0.02f, 8);
    }
    return m;
}

std::vector<std::pair<std::string, LowPolyMesh>> garageItemMeshes() {
    return {{"Meshes/Garage/ItemStand", buildItemStand()},
            {"Meshes/Garage/TyreRack", buildTyreRack()},
            {"Meshes/Garage/PaintCan", buildPaintCan()},
            {"Meshes/Garage/PaintDrips", buildPaintDrips()}};
}

} // namespace Tolvane::Content
