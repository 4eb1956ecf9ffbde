/*
 * Builds wheels, tyres, brakes and suspension parts, and derives rim and tyre designs from an
 * index alone, so an index always gives the same shape. buildDisk() and buildTyre() clamp a
 * design's numbers before using them and size their parts from the shared rim and tyre constants,
 * so that any rim fits any tyre. Wheel parts turn about X with the visible face towards -X; the
 * absorbers and the spring run along Z from the origin. Spokes, tread blocks and spring coils all
 * come from addBeam().
 */
#include "content/models/WheelModels.h"

#include <cmath>
#include <vector>

namespace Tolvane::Content {

namespace {
constexpr float kPi = 3.14159265358979f;

// Angle 0 points to +Y and a quarter turn to +Z, as in ringX(), so parts made either way line up.
Vector3 polar(float x, float r, float angle) { return {x, r * std::cos(angle), r * std::sin(angle)}; }

// A surface of revolution about X through a profile of (x, r) points, in order so that
// (-dr, dx) points out of the surface.
void lathe(LowPolyMesh& m, const std::vector<std::pair<float, float>>& profile, int segments) {
    for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
        const auto [x0, r0] = profile[i];
        const auto [x1, r1] = profile[i + 1];
        // The order of the profile decides which side is out. A step towards +X at constant radius
        // gives nr > 0 and faces away from the axle; the same step reversed faces the axle, which
        // is how the tyre's inside is made.
        const float nx = -(r1 - r0), nr = x1 - x0;
        for (int s = 0; s < segments; ++s) {
            const float a0 = 2 * kPi * s / segments, a1 = 2 * kPi * (s + 1) / segments, am = (a0 + a1) / 2;
            const Vector3 out{nx, nr * std::cos(am), nr * std::sin(am)};
            m.quad(polar(x0, r0, a0), polar(x0, r0, a1), polar(x1, r1, a1), polar(x1, r1, a0), out);
        }
    }
}
} // namespace

// `width` is measured across both the beam and `up`, `thickness` along `up` once it is squared to
// the beam. A beam of no length, or one parallel to `up`, adds nothing.
void addBeam(LowPolyMesh& m, Vector3 from, Vector3 to, Vector3 up, float width, float thickness) {
    const Vector3 along = to - from;
    if (along.magnitude() < 1e-6f) return;
    Vector3 side = Vector3::cross(along, up);
    if (side.magnitude() < 1e-6f) return;
    side = side.normalized() * (width * 0.5f);
    const Vector3 u = Vector3::cross(side, along).normalized() * (thickness * 0.5f);
    const Vector3 c = (from + to) * 0.5f;
    Vector3 p[8];
    // The bits of i pick the corner: 1 the far end, 2 the side, 4 the upper face. Corner 5 is at
    // `to`, on -side and +u.
    for (int i = 0; i < 8; ++i)
        p[i] = ((i & 1) ? to : from) + ((i & 2) ? side : -side) + ((i & 4) ? u : -u);
    // The hint runs from the beam's centre to the face's centre. Corners must go round the edge,
    // so neighbours differ in one bit, as in 0, 2, 6, 4.
    auto face = [&](int a, int b, int cc, int d) { m.quad(p[a], p[b], p[cc], p[d], (p[a] + p[b] + p[cc] + p[d]) * 0.25f - c); };
    face(0, 2, 6, 4); // from end
    face(1, 3, 7, 5); // to end
    face(0, 1, 3, 2);
    face(4, 5, 7, 6);
    face(0, 1, 5, 4);
    face(2, 3, 7, 6);
}

// The index must not be negative. Style changes with each index and the spoke count every fourth,
// so the pairs repeat after 44. Index 6 gives 6 spokes, depth 0.028, hub radius 0.028 and a spoke
// width of 0.0125 before any Blade widening.
DiskDesign diskDesign(int index) {
    static const int counts[11] = {5, 6, 7, 8, 10, 12, 14, 16, 20, 3, 4};
    DiskDesign d;
    d.index = index;
    d.spokes = counts[(index / 4) % 11];
    d.style = static_cast<SpokeStyle>(index % 4);
    // The remainder depends only on index % 4, just as the style does, so each style has one
    // depth: 0.004, 0.04, 0.028 and 0.016 in turn.
    d.depth = 0.004f + 0.012f * static_cast<float>((index * 7) % 4);
    // More spokes make thinner ones: 5 start from 0.015, while 20 would start from 0.00375 and are
    // held at 0.006 or more.
    d.spokeWidth = std::max(0.006f, 0.075f / static_cast<float>(d.spokes) + 0.004f * static_cast<float>(index % 3));
    if (d.style == SpokeStyle::Blade) d.spokeWidth *= 1.8f;
    d.hubRadius = 0.022f + 0.006f * static_cast<float>(index % 5);
    return d;
}

TyreDesign tyreDesign(int index) {
    TyreDesign t;
    t.index = index;
    // Values a case does not set keep the defaults of TyreDesign, and an unlisted index takes the
    // last case.
    switch (index) {
    case 0: t.shoulder = 0.006f, t.width = 0.12f; break;                                        // Race: a slick
    case 1: t.shoulder = 0.014f, t.treadBlocks = 36, t.treadDepth = 0.004f; break;              // street tread
    case 2: t.shoulder = 0.01f, t.width = 0.115f, t.treadBlocks = 48, t.treadDepth = 0.003f; break; // sport
    case 3: t.shoulder = 0.02f, t.width = 0.125f, t.treadBlocks = 24, t.treadDepth = 0.009f, t.sidewallBulge = 0.006f;
        break;                                                                                  // all-terrain
    case 4: t.shoulder = 0.018f, t.width = 0.1f, t.sidewallBulge = 0.004f; break;               // plain
    default: t.shoulder = 0.03f, t.width = 0.105f, t.treadBlocks = 30, t.treadDepth = 0.006f, t.sidewallBulge = 0.01f;
        break;                                                                                  // balloon
    }
    return t;
}

LowPolyMesh buildDisk(const DiskDesign& in) {
    const std::string name = "Disk_" + std::to_string(in.index);
    const int spokes = checkedParameter(name, "spokes", in.spokes, 3, 20);
    const float depth = checkedParameter(name, "depth", in.depth, 0.0f, 0.04f);
    const float spokeWidth = checkedParameter(name, "spokeWidth", in.spokeWidth, 0.004f, 0.06f);
    const float hub = checkedParameter(name, "hubRadius", in.hubRadius, 0.015f, 0.06f);
    LowPolyMesh m;
    // Uses the common tyre width, not that of a particular tyre design.
    const float half = kTyreWidth * 0.5f;
    const int seg = 24;
    // Barrel and the lip at the face.
    m.ringX(-half, half, kRimRadius * 0.9f, kRimRadius, seg);
    m.ringX(-half - 0.004f, -half + 0.006f, kRimRadius * 0.84f, kRimRadius * 1.03f, seg);
    // Hub with its cap, set back by the depth.
    const float faceX = -half + depth;
    // A larger depth moves the hub towards +X, away from the visible face, and the spokes then
    // slope out to the lip.
    m.ringX(faceX - 0.006f, faceX + 0.02f, 0, hub, 10);
    m.ringX(faceX - 0.01f, faceX - 0.006f, 0, hub * 0.6f, 8);
    // Spokes end at 0.86 of the rim radius, inside the lip that begins at 0.84, and start at 0.9
    // of the hub radius, so both ends are buried.
    const float outer = kRimRadius * 0.86f;
    for (int i = 0; i < spokes; ++i) {
        const float a = 2 * kPi * i / spokes;
        // Twisted spokes lean by half the gap between spokes, 36 degrees for five.
        const float twist = in.style == SpokeStyle::Twisted ? 0.5f * 2 * kPi / spokes : 0.0f;
        const Vector3 axis{1, 0, 0};
        if (in.style == SpokeStyle::Split) {
            // Each half of a split spoke leans 0.18 of the gap to its side, about 13 degrees for
            // five.
            const float spread = 0.18f * 2 * kPi / spokes;
            for (float s : {-spread, spread})
                addBeam(m, polar(faceX, hub * 0.9f, a), polar(-half + 0.002f, outer, a + s), axis, spokeWidth * 0.6f, 0.012f);
        } else {
            addBeam(m, polar(faceX, hub * 0.9f, a), polar(-half + 0.002f, outer, a + twist), axis, spokeWidth,
                    in.style == SpokeStyle::Blade ? 0.008f : 0.014f);
        }
    }
    // Lug nuts.
    const int nuts = spokes % 5 == 0 ? 5 : 4;
    for (int i = 0; i < nuts; ++i) {
        const float a = 2 * kPi * i / nuts + 0.3f;
        const Vector3 c = polar(faceX - 0.007f, hub * 0.62f, a);
        m.box(c, {0.006f, 0.006f, 0.006f});
    }
    return m;
}

LowPolyMesh buildTyre(const TyreDesign& in) {
    const std::string name = "Tyre_" + std::to_string(in.index);
    const float w = checkedParameter(name, "width", in.width, 0.07f, 0.16f) * 0.5f;
    const float sh = checkedParameter(name, "shoulder", in.shoulder, 0.002f, 0.04f);
    const int blocks = checkedParameter(name, "treadBlocks", in.treadBlocks, 0, 60);
    const float tread = checkedParameter(name, "treadDepth", in.treadDepth, 0.0f, 0.012f);
    const float bulge = checkedParameter(name, "sidewallBulge", in.sidewallBulge, 0.0f, 0.012f);
    // The carcass is smaller by the tread depth, so the tops of the blocks end at kTyreRadius
    // whatever the tread. The inner edge goes slightly below the rim's surface to leave no gap.
    const float R = kTyreRadius - tread, r = kRimRadius * 0.97f;
    const float midR = (R + r) * 0.5f;
    LowPolyMesh m;
    // The profile runs from the -X edge over the tread to the +X edge, the order lathe() needs to
    // face it outwards.
    lathe(m,
          {{-w + 0.004f, r},
           {-w - bulge, midR},
           {-w, R - sh},
           {-w + sh * 0.6f, R - sh * 0.25f},
           {-w + sh, R},
           {w - sh, R},
           {w - sh * 0.6f, R - sh * 0.25f},
           {w, R - sh},
           {w + bulge, midR},
           {w - 0.004f, r}},
          28);
    // The tyre's inside, hidden behind the rim but closing the ring.
    lathe(m, {{w - 0.004f, r}, {-w + 0.004f, r}}, 28);
    for (int i = 0; i < blocks; ++i) {
        const float a = 2 * kPi * i / blocks;
        // A block fills 55% of its share of the circumference: with 30 blocks, 6.6 of 12 degrees.
        // A count of zero never reaches this division.
        const float len = 2 * kPi * kTyreRadius / blocks * 0.55f;
        const Vector3 radial{0, std::cos(a), std::sin(a)};
        const Vector3 c = radial * (R + tread * 0.5f);
        // Neighbouring blocks shift in opposite directions by 5% of the half width, once the
        // factor 0.2 below is applied.
        const float stagger = (i % 2 ? 0.25f : -0.25f) * w;
        addBeam(m, c + Vector3{-w + sh + stagger * 0.2f, 0, 0}, c + Vector3{w - sh + stagger * 0.2f, 0, 0},
                radial, len, tread);
    }
    return m;
}

LowPolyMesh buildBrakeDisc() {
    LowPolyMesh m;
    m.ringX(-0.012f, 0.012f, 0.03f, 0.1f, 20);
    m.ringX(-0.02f, 0.012f, 0, 0.035f, 10);
    return m;
}

LowPolyMesh buildCaliper() {
    LowPolyMesh m;
    // Spans x -0.0265 to 0.0185 and so straddles the brake disc, which is 0.012 thick to either
    // side of the same origin.
    m.box({-0.004f, 0.07f, -0.05f}, {0.045f, 0.05f, 0.075f}, 0);
    return m;
}

LowPolyMesh buildAbsorberUp() {
    LowPolyMesh m;
    m.cylinder({0, 0, 0}, {0, 0, 0.2f}, 0.024f, 8);
    // The seat's radius of 0.045 carries the spring, whose wire reaches out to about 0.0425.
    m.cylinder({0, 0, 0.02f}, {0, 0, 0.03f}, 0.045f, 10); // spring seat
    return m;
}

LowPolyMesh buildAbsorberDown() {
    LowPolyMesh m;
    // Thinner than the upper part (0.016 against 0.024), so it fits inside when the two slide
    // together.
    m.cylinder({0, 0, 0}, {0, 0, 0.18f}, 0.016f, 8);
    m.cylinder({0, 0, 0.02f}, {0, 0, 0.03f}, 0.045f, 10);
    return m;
}

LowPolyMesh buildSpring() {
    LowPolyMesh m;
    const int turns = 7, perTurn = 8;
    const float radius = 0.038f;
    Vector3 prev{radius, 0, 0};
    // Draws 56 straight pieces of 45 degrees each, every one starting where the last ended, while
    // z climbs evenly to kSpringLength.
    for (int i = 1; i <= turns * perTurn; ++i) {
        const float a = 2 * kPi * i / perTurn;
        const float z = kSpringLength * static_cast<float>(i) / (turns * perTurn);
        const Vector3 p{radius * std::cos(a), radius * std::sin(a), z};
        addBeam(m, prev, p, {0, 0, 1}, 0.009f, 0.009f);
        prev = p;
    }
    return m;
}

} // namespace Tolvane::Content
