#pragma once
// The wheel catalogue's models and the parts behind a wheel. All wheels share one
// size (the car templates and the car data scale them): the tyre's outer radius is
// kTyreRadius and the rim's kRimRadius at scale 1, the axle runs along X and the
// face that shows lies towards -X (the customizer turns the right-hand wheels round).

#include <string>

#include "content/models/LowPoly.h"

namespace Tolvane::Content {

inline constexpr float kTyreRadius = 0.17f;
inline constexpr float kRimRadius = 0.118f;
inline constexpr float kTyreWidth = 0.11f;
inline constexpr int kDiskCount = 44;
inline constexpr int kTyreCount = 6;
// The spring lies along its local Z and is this long at scale 1.
inline constexpr float kSpringLength = 0.4953054f;

enum class SpokeStyle { Straight = 0, Split = 1, Twisted = 2, Blade = 3 };

struct DiskDesign {
    int index = 0;
    int spokes = 5;                 // 3 .. 20
    SpokeStyle style = SpokeStyle::Straight;
    float depth = 0.01f;            // how far the spokes sit inside the rim's face, 0 .. 0.04
    float spokeWidth = 0.018f;      // 0.004 .. 0.06
    float hubRadius = 0.03f;        // 0.015 .. 0.06
};

struct TyreDesign {
    int index = 0;
    float shoulder = 0.012f;   // rounding of the tread's edges, 0.002 .. 0.04
    float width = kTyreWidth;  // 0.07 .. 0.16
    int treadBlocks = 0;       // blocks round the tread (0: a slick), 0 .. 60
    float treadDepth = 0.0f;   // 0 .. 0.012
    float sidewallBulge = 0.0f; // 0 .. 0.012
};

// The designs of the catalogue: disk i and tyre i.
DiskDesign diskDesign(int index);
TyreDesign tyreDesign(int index);

LowPolyMesh buildDisk(const DiskDesign& design);
LowPolyMesh buildTyre(const TyreDesign& design);

// Parts behind a wheel, at the same scale: the brake disc and its caliper.
LowPolyMesh buildBrakeDisc();
LowPolyMesh buildCaliper();
// The shock absorber's ends (along +Z from their origin) and the coil spring.
LowPolyMesh buildAbsorberUp();
LowPolyMesh buildAbsorberDown();
LowPolyMesh buildSpring();

// A beam: a box between two points, `width` across and `thickness` along `up`.
void addBeam(LowPolyMesh& mesh, Vector3 from, Vector3 to, Vector3 up, float width, float thickness);

} // namespace Tolvane::Content
