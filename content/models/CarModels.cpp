/*
 * Holds the table of car designs and lofts a body out of each one. A CarBuilder reads a design's
 * checked sizes once, cuts the car into cross-sections along z, joins neighbouring sections with
 * quads that go to the body or the glass by their place, and then adds boxes for bumpers, lamps
 * and extras. Heights in a design count from the ground; the builder adds groundY() to bring them
 * into the car's axes, where the wheels are mounted. The designs are made once, on the first call
 * of carDesigns(), and callers get references or pointers into that one list.
 */
#include "content/models/CarModels.h"

#include <algorithm>
#include <cmath>

namespace Tolvane::Content {

using Platform::Color;

// A quarter of the weight presses each spring, and the travel left over is how far the wheel hangs
// below its mount. For the BMW3, 1480 kg puts 3630 N on a wheel, 3630 / 37400 is 0.097 m of
// compression, and the ground lies at 0.69 - 0.103 - 0.34 = 0.247. carTemplate works out the same
// compression to place the wheels, so the two must change together.
float CarPhysics::groundY() const {
    const float load = mass * 9.81f / 4.0f;
    // The clamp lets an overloaded spring bottom out at its full travel. The spring rate is a
    // divisor and must not be zero.
    const float compression = std::clamp(load / spring, 0.0f, suspensionDistance);
    return wheelY - (suspensionDistance - compression) - wheelRadius;
}

namespace {

float lerp(float a, float b, float t) { return a + (b - a) * t; }
// 0 at edge0 rising straight to 1 at edge1 (either way round), clamped.
float ramp(float edge0, float edge1, float x) { return std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f); }

// One cross-section: the right half from the bottom up; the left half mirrors it.
struct Section {
    float z;
    float cabin;       // 0 no cabin .. 1 under the roof
    float pillar;      // 1 where the side window is body (a pillar)
    // Neighbouring points bound the four strips that build() fills: 0 to 1 the lower edge, 1 to 2
    // the flank, 2 to 3 the side window, 3 to 4 the edge of the roof.
    Vector3 p[5];      // bottom, sill, belt, window top, roof edge (right side)
};

// Keeps a reference to the design, not a copy, so the design must outlive the builder. buildCar
// and beltY use a builder within a single expression.
class CarBuilder {
public:
    explicit CarBuilder(const CarDesign& d) : d_(d) {
        const std::string& n = d.name;
        g_ = d.physics.groundY();
        clearance_ = checkedParameter(n, "clearance", d.clearance, 0.05f, 0.5f);
        width_ = checkedParameter(n, "width", d.width, 1.2f, 2.6f);
        roofW_ = checkedParameter(n, "roofWidth", d.roofWidth, 0.4f, 1.0f);
        taper_ = checkedParameter(n, "endTaper", d.endTaper, 0.5f, 1.0f);
        // These three ranges depend on other values of the design: the roof at least 0.2 m above
        // the hood, the nose and the tail at least 0.3 m beyond their axles. An off-roader with
        // its axles at 1.6 thus needs a nose at 1.9 or further.
        roofH_ = checkedParameter(n, "roofH", d.roofH, d.hoodH + 0.2f, 2.6f);
        noseZ_ = checkedParameter(n, "noseZ", d.noseZ, d.physics.wheelZ + 0.3f, 4.0f);
        tailZ_ = checkedParameter(n, "tailZ", d.tailZ, -4.0f, -d.physics.wheelZ - 0.3f);
    }

    // Height of the belt above the ground, before any arch lifts it. Ahead of the windscreen it
    // slopes from the hood to the nose: with the default profile, z = 1.45 is halfway between 0.75
    // and 2.15, which gives 0.75 between 0.88 and 0.62. Behind the rear window it runs from the
    // deck to the tail in the same way.
    float beltAt(float z) const {
        const CarDesign& d = d_;
        if (z >= d.windscreenZ) return lerp(d.hoodH, d.noseH, ramp(d.windscreenZ, noseZ_, z));
        if (z <= d.rearWindowZ) return lerp(d.deckH, d.tailH, ramp(d.rearWindowZ, tailZ_, z));
        // The van needs this: its deck is at 1.9 and its hood at 1.1, and a straight line between
        // them would leave little room for side windows under the roof at 2.0. Its waist stays at
        // 1.15 and climbs to the deck near the back.
        if (d.waistH > 0) {
            // A level waist, meeting the deck and the hood over the last half metre.
            const float toDeck = ramp(d.rearWindowZ + 0.5f, d.rearWindowZ, z);
            const float toHood = ramp(d.windscreenZ - 0.5f, d.windscreenZ, z);
            return lerp(lerp(d.waistH, d.deckH, toDeck), d.hoodH, toHood);
        }
        return lerp(d.deckH, d.hoodH, ramp(d.rearWindowZ, d.windscreenZ, z));
    }
    // Rises along the rear window and falls along the windscreen. With the default profile z =
    // 0.45 lies halfway between the roof's front at 0.15 and the windscreen's foot at 0.75, so the
    // result is 0.5.
    float cabinAt(float z) const {
        const CarDesign& d = d_;
        if (z >= d.windscreenZ || z <= d.rearWindowZ) return 0;
        if (z >= d.roofFrontZ) return 1 - ramp(d.roofFrontZ, d.windscreenZ, z);
        if (z <= d.roofRearZ) return ramp(d.rearWindowZ, d.roofRearZ, z);
        return 1;
    }
    // The clearance, raised to an arch near the axles. On the BMW3 the arch radius is 0.34 + 0.05
    // = 0.39, and straight above the axle the bottom is at 0.34 + 0.39 * 0.92 = 0.699, just over
    // the tyre's top at 0.68.
    float bottomAt(float z) const {
        float y = clearance_;
        const float r = d_.physics.wheelRadius + 0.05f;
        const float cy = d_.physics.wheelRadius; // wheel centre above the ground
        for (float wz : {d_.physics.wheelZ, -d_.physics.wheelZ}) {
            const float dz = z - wz;
            // build() places sections exactly at the arch's ends, and the small tolerance keeps
            // rounding from dropping them out of the arch. The inner max then guards the square
            // root against a slightly negative value.
            if (std::fabs(dz) < r + 1e-4f) y = std::max(y, cy + std::sqrt(std::max(0.0f, r * r - dz * dz)) * 0.92f);
        }
        return y;
    }
    Section section(float z, float pillar) const {
        Section s;
        s.z = z;
        s.cabin = cabinAt(z);
        s.pillar = pillar;
        // 0 along the middle of the car and 1 at either tip, rising over the last half metre. With
        // a width of 1.78 and a taper of 0.9, the half width goes from 0.89 to 0.801.
        const float end = std::max(ramp(noseZ_ - 0.5f, noseZ_, z), ramp(tailZ_ + 0.5f, tailZ_, z));
        const float w = width_ * 0.5f * lerp(1.0f, taper_, end);
        // The wings stand clear above the arches, whatever the hood line does.
        const float belt = std::max(beltAt(z), bottomAt(z) + 0.07f);
        const float bottom = std::min(bottomAt(z), belt - 0.06f);
        // Keeps the sill below the belt where an arch leaves little height. At the BMW3's front
        // axle the bottom is at 0.699 and the belt at 0.778, so the sill takes 0.748 and not
        // 0.859.
        const float sill = std::min(bottom + 0.16f, belt - 0.03f);
        const float c = s.cabin;
        const float wr = width_ * 0.5f * roofW_;
        s.p[0] = {w * 0.93f, bottom, z};
        s.p[1] = {w, sill, z};
        s.p[2] = {w * 0.985f, belt, z};
        // Without a cabin the top two points sit 5 and 20 mm above the belt, so the window strip
        // shrinks to a thin rim and the same five points serve for the hood and the deck.
        s.p[3] = {lerp(w * 0.97f, wr, c), lerp(belt + 0.005f, roofH_ - 0.05f, c), z};
        s.p[4] = {lerp(w * 0.85f, wr * 0.82f, c), lerp(belt + 0.02f, roofH_, c), z};
        // Up to here heights count from the ground; this moves them into the car's axes, and must
        // happen once per section.
        for (Vector3& p : s.p) p.y += g_;
        return s;
    }

    // Collects the z stations, turns them into sections, skins each neighbouring pair on both
    // sides, then closes the ends and adds the trim. A shape that changes at some z needs a
    // station there, or the straight quads cut across it; hence seven stations per arch and one at
    // each end of the glass.
    CarMeshes build() {
        const CarDesign& d = d_;
        const float r = d.physics.wheelRadius + 0.05f, fz = d.physics.wheelZ;
        std::vector<float> zs{tailZ_, tailZ_ + 0.12f, tailZ_ + 0.45f, noseZ_ - 0.45f, noseZ_ - 0.12f, noseZ_};
        for (float wz : {fz, -fz})
            for (float k : {-1.0f, -0.7f, -0.35f, 0.0f, 0.35f, 0.7f, 1.0f}) zs.push_back(wz + k * r);
        for (float z : {d.windscreenZ, d.roofFrontZ, d.roofRearZ, d.rearWindowZ}) zs.push_back(z);
        std::sort(zs.begin(), zs.end());
        // Stations closer than 3 cm are merged, which avoids sliver quads. It works on neighbours,
        // so the sort has to come first.
        zs.erase(std::unique(zs.begin(), zs.end(), [](float a, float b) { return std::fabs(a - b) < 0.03f; }), zs.end());
        std::vector<Section> secs;
        for (float z : zs) secs.push_back(section(z, 0));
        // A pillar between the doors: two close sections whose side strip is body.
        float pillarZ = 0;
        if (d.bPillar) {
            pillarZ = lerp(d.roofRearZ, d.roofFrontZ, 0.45f);
            std::vector<Section> withPillar;
            for (std::size_t i = 0; i < secs.size(); ++i) {
                withPillar.push_back(secs[i]);
                // The pillar goes in only if both of its sections fit between the same two
                // stations, which keeps the list in order of z; otherwise the car gets none. The
                // BMW3's, from -0.455 to -0.375, fits between the rear arch's end at -0.91 and the
                // roof's front at 0.15.
                if (i + 1 < secs.size() && secs[i].z < pillarZ && secs[i + 1].z > pillarZ + 0.08f) {
                    withPillar.push_back(section(pillarZ, 1));
                    withPillar.push_back(section(pillarZ + 0.08f, 0));
                }
            }
            secs = std::move(withPillar);
        }

        CarMeshes m;
        const Vector3 centre{0, g_ + (d.hoodH + clearance_) * 0.5f, 0};
        for (std::size_t i = 0; i + 1 < secs.size(); ++i) {
            const Section& a = secs[i];
            const Section& b = secs[i + 1];
            const float cabinMid = (a.cabin + b.cabin) * 0.5f;
            const bool screen = cabinMid > 0.01f && cabinMid < 0.99f; // windscreen or rear window
            const bool underRoof = a.cabin > 0.99f && b.cabin > 0.99f;
            // Only the rear section of the pair is asked, so the body strip covers the 8 cm of the
            // pillar and not the stretch behind it.
            const bool pillar = a.pillar > 0.5f;
            for (int side : {1, -1}) {
                auto P = [&](const Section& s, int k) { return Vector3{s.p[k].x * side, s.p[k].y, s.p[k].z}; };
                for (int k = 0; k < 4; ++k) {
                    LowPolyMesh* target = &m.body;
                    // With the default limit of -10 this holds along the whole car. The van sets
                    // 0.7, so its sides turn to body behind the front seats.
                    const bool sideGlass = (a.z + b.z) * 0.5f > d.sideGlassRearZ;
                    if (k == 2 && (screen || underRoof) && !pillar && sideGlass) target = &m.glass;
                    if (k == 3 && screen) target = &m.glass;
                    const Vector3 mid = (P(a, k) + P(a, k + 1) + P(b, k) + P(b, k + 1)) * 0.25f;
                    // Points away from the car's long axis at about mid-height of the body.
                    // Mirroring reverses the order of the corners, so the outward side is given
                    // explicitly for both halves.
                    Vector3 out = mid - Vector3{0, centre.y, mid.z};
                    if (k == 0) out = {out.x * 0.2f, -1, 0};
                    target->quad(P(a, k), P(b, k), P(b, k + 1), P(a, k + 1), out);
                }
            }
            // Top and bottom across the car.
            LowPolyMesh* top = screen ? &m.glass : &m.body;
            top->quad(a.p[4], b.p[4], {-b.p[4].x, b.p[4].y, b.p[4].z}, {-a.p[4].x, a.p[4].y, a.p[4].z}, {0, 1, 0});
            m.body.quad(a.p[0], b.p[0], {-b.p[0].x, b.p[0].y, b.p[0].z}, {-a.p[0].x, a.p[0].y, a.p[0].z}, {0, -1, 0});
        }
        // End caps.
        for (const Section* s : {&secs.front(), &secs.back()}) {
            // Ten points in one loop: up the right side, then down the left.
            std::vector<Vector3> ring;
            for (int k = 0; k < 5; ++k) ring.push_back(s->p[k]);
            for (int k = 4; k >= 0; --k) ring.push_back({-s->p[k].x, s->p[k].y, s->p[k].z});
            m.body.polygon(ring, {0, 0, s->z > 0 ? 1.0f : -1.0f});
        }
        addTrim(m);
        return m;
    }

    // Boxes that take their places from the same checked sizes as the body, with g_ added to every
    // height. The undertray ends short of the arches: on the BMW3 it reaches 0.8 from the middle
    // and the arch begins at 0.91.
    void addTrim(CarMeshes& m) const {
        const CarDesign& d = d_;
        const float hw = width_ * 0.5f;
        // Bumpers, a grille and an undertray between the arches.
        const float bumperY = g_ + clearance_ + 0.12f;
        m.trim.box({0, bumperY, noseZ_ + 0.02f}, {width_ * taper_ * 0.98f, 0.16f, 0.12f});
        m.trim.box({0, bumperY, tailZ_ - 0.02f}, {width_ * taper_ * 0.98f, 0.16f, 0.12f});
        const float grilleY = g_ + (d.noseH + clearance_) * 0.5f + 0.06f;
        m.trim.box({0, grilleY, noseZ_ + 0.01f}, {width_ * 0.34f, 0.12f, 0.06f});
        m.trim.box({0, g_ + clearance_ + 0.03f, 0}, {width_ * 0.8f, 0.05f, d.physics.wheelZ * 2 - 1.0f});
        // The cabin's inside, seen through the glass.
        const float cabinLen = (d.roofFrontZ - d.roofRearZ) + 0.25f * (d.windscreenZ - d.roofFrontZ + d.roofRearZ - d.rearWindowZ);
        const float seatTop = roofH_ - 0.1f, seatBottom = std::min(d.hoodH, d.deckH) - 0.05f;
        m.trim.box({0, g_ + (seatTop + seatBottom) * 0.5f, (d.roofFrontZ + d.roofRearZ) * 0.5f},
                   {width_ * roofW_ * 0.9f, seatTop - seatBottom, cabinLen});
        // Lamps.
        const float lampY = g_ + d.noseH - 0.09f;
        for (int side : {1, -1}) {
            m.headlights.box({side * hw * taper_ * 0.68f, lampY, noseZ_ - 0.01f}, {0.34f, 0.1f, 0.06f});
            m.taillights.box({side * hw * taper_ * 0.72f, g_ + d.tailH - 0.09f, tailZ_ + 0.01f}, {0.3f, 0.1f, 0.06f});
        }
        if (d.spoiler) {
            const float y = g_ + d.deckH + 0.14f, z = tailZ_ + 0.25f;
            m.trim.box({0, y, z}, {width_ * 0.86f, 0.04f, 0.3f});
            for (int side : {1, -1}) m.trim.box({side * width_ * 0.3f, y - 0.08f, z}, {0.05f, 0.14f, 0.12f});
        }
        if (d.roofRails)
            for (int side : {1, -1})
                m.trim.box({side * width_ * roofW_ * 0.38f, g_ + roofH_ + 0.03f, (d.roofFrontZ + d.roofRearZ) * 0.5f},
                           {0.05f, 0.05f, (d.roofFrontZ - d.roofRearZ) * 0.9f});
        if (d.lightBar) {
            // The base under the two lenses that carTemplate adds at the same z. Its top is at
            // roofH + 0.065 and the lenses start at roofH + 0.06, so no gap shows.
            const float y = g_ + roofH_ + 0.06f, z = (d.roofFrontZ + d.roofRearZ) * 0.5f;
            m.extra.box({0, y - 0.02f, z}, {width_ * roofW_ * 0.75f, 0.05f, 0.22f});
        }
        if (d.livery) {
            // White door panels standing just proud of the sides.
            const float y0 = g_ + clearance_ + 0.22f, y1 = g_ + d.hoodH - 0.05f;
            for (int side : {1, -1})
                m.extra.box({side * (hw + 0.005f), (y0 + y1) * 0.5f, (d.roofFrontZ + d.roofRearZ) * 0.5f},
                            {0.02f, y1 - y0, (d.roofFrontZ - d.roofRearZ) * 1.2f});
        }
        if (d.armour) {
            // Plates over the doors and a ram at the nose.
            for (int side : {1, -1})
                m.extra.box({side * (hw + 0.02f), g_ + d.hoodH * 0.6f, 0}, {0.05f, d.hoodH * 0.45f, d.physics.wheelZ * 2 - 1.1f});
            m.extra.box({0, g_ + clearance_ + 0.2f, noseZ_ + 0.12f}, {width_ * 0.9f, 0.22f, 0.12f});
            m.extra.box({0, g_ + roofH_ + 0.05f, (d.roofFrontZ + d.roofRearZ) * 0.5f}, {0.5f, 0.1f, 0.5f});
        }
    }

private:
    const CarDesign& d_;
    float g_ = 0, clearance_ = 0, width_ = 0, roofW_ = 0, taper_ = 0, roofH_ = 0, noseZ_ = 0, tailZ_ = 0;
};

CarPhysics saloon(float mass, float maxspeed, const char* drive, float torque, float brake, int gears, float bias,
                  float wheelY, float radius, float spring, float damper) {
    CarPhysics p;
    p.mass = mass;
    p.maxspeed = maxspeed;
    p.drive = drive;
    p.engineTorque = torque;
    p.brakeTorque = brake;
    p.totalGears = gears;
    p.biasedWheelTorque = bias;
    p.wheelY = wheelY;
    p.wheelRadius = radius;
    p.spring = spring;
    p.damper = damper;
    return p;
}

// Takes the result of saloon() and replaces the geometry, leaving mass, engine and springs. The
// X5M's ground then lies at 0.248, and its body box, from 0.85 - 0.55 = 0.3 up, clears it by about
// 5 cm.
CarPhysics offRoader(CarPhysics p) {
    p.wheelZ = 1.6f;
    p.suspensionDistance = 0.25f;
    p.bodySize = {1.8f, 1.1f, 4.8f};
    p.bodyY = 0.85f; // clear of the ground when the car stands on its springs
    p.zoneLength = 1.6f;
    p.particleZ = 2.0f;
    return p;
}

// Takes 0xRRGGBB: 0x2E6FD0 gives a red of 46 / 255, about 0.18.
Color hex(unsigned v, float a = 1) {
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, a};
}

std::vector<CarDesign> makeDesigns() {
    std::vector<CarDesign> all;
    auto add = [&](CarDesign d) { all.push_back(std::move(d)); return &all.back(); };

    // The seven models. The compact saloon and the plain off-roader have more torque
    // than before, for 0-100 km/h in about 7.5 and 6.5 seconds.
    CarDesign d;
    // Uses the default profile as it stands. It has to stay first, because the content kit takes
    // the front of this list as the base of the other car templates.
    d.name = "BMW3";
    d.displayName = "Corsan Avela";
    d.physics = saloon(1480, 215, "RWD", 450, 2400, 5, 45, 0.69f, 0.34f, 37400, 4980);
    d.bodyColor = hex(0x2E6FD0);
    d.defaultDisk = 3;
    add(d);

    // The reset brings back the defaults; without it a value such as the spoiler or the missing
    // pillar would carry over to the next car.
    d = {};
    d.name = "BMW850";
    d.displayName = "Corsan Meridian GT";
    d.physics = saloon(1900, 250, "RWD", 560, 2900, 6, 55, 0.72f, 0.37f, 39500, 5400);
    d.noseZ = 2.3f, d.tailZ = -2.2f, d.noseH = 0.55f, d.hoodH = 0.8f, d.deckH = 0.86f, d.tailH = 0.78f, d.roofH = 1.3f;
    d.windscreenZ = 0.55f, d.roofFrontZ = -0.15f, d.roofRearZ = -0.75f, d.rearWindowZ = -1.55f;
    d.roofWidth = 0.74f, d.bPillar = false, d.width = 1.82f;
    d.bodyColor = hex(0x1F2A44);
    d.defaultDisk = 12, d.defaultTyre = 2;
    add(d);

    d = {};
    d.name = "BMWTURBO";
    d.displayName = "Corsan Strale Turbo";
    d.physics = saloon(1300, 235, "RWD", 470, 2500, 5, 60, 0.68f, 0.33f, 36500, 4800);
    d.noseZ = 2.05f, d.tailZ = -2.08f, d.noseH = 0.52f, d.hoodH = 0.76f, d.deckH = 0.84f, d.tailH = 0.82f, d.roofH = 1.2f;
    d.windscreenZ = 0.5f, d.roofFrontZ = -0.1f, d.roofRearZ = -0.62f, d.rearWindowZ = -1.05f;
    d.roofWidth = 0.72f, d.bPillar = false, d.spoiler = true, d.endTaper = 0.95f, d.width = 1.76f;
    d.bodyColor = hex(0xE8A317);
    d.defaultDisk = 7, d.defaultTyre = 1;
    add(d);

    d = {};
    d.name = "BMWM3E46";
    d.displayName = "Corsan Avela RS";
    d.physics = saloon(1620, 250, "RWD", 520, 2800, 6, 50, 0.69f, 0.34f, 38100, 5120);
    d.clearance = 0.12f, d.roofH = 1.36f, d.hoodH = 0.86f, d.width = 1.84f, d.spoiler = true;
    d.windscreenZ = 0.7f, d.roofFrontZ = 0.1f, d.roofRearZ = -0.9f, d.rearWindowZ = -1.4f;
    d.bodyColor = hex(0xC81E2A);
    d.defaultDisk = 21, d.defaultTyre = 3;
    add(d);

    d = {};
    d.name = "I8";
    d.displayName = "Corsan Aeris H";
    d.physics = saloon(1610, 250, "AWD", 570, 3000, 6, 40, 0.73f, 0.38f, 38050, 5110);
    d.noseZ = 2.3f, d.tailZ = -2.2f, d.clearance = 0.11f, d.noseH = 0.46f, d.hoodH = 0.7f, d.deckH = 0.84f;
    d.tailH = 0.8f, d.roofH = 1.2f, d.windscreenZ = 0.9f, d.roofFrontZ = 0.1f, d.roofRearZ = -0.45f;
    d.rearWindowZ = -1.5f, d.roofWidth = 0.68f, d.bPillar = false, d.width = 1.9f, d.endTaper = 0.82f;
    d.bodyColor = hex(0xE9ECEF);
    d.defaultDisk = 30, d.defaultTyre = 2;
    add(d);

    d = {};
    d.name = "X5M";
    d.displayName = "Corsan Tundra RS";
    d.physics = offRoader(saloon(2600, 250, "AWD", 680, 3300, 8, 55, 0.75f, 0.4f, 43000, 6100));
    d.noseZ = 2.45f, d.tailZ = -2.4f, d.clearance = 0.18f, d.noseH = 0.82f, d.hoodH = 1.02f, d.deckH = 1.1f;
    d.tailH = 1.05f, d.roofH = 1.62f, d.windscreenZ = 1.1f, d.roofFrontZ = 0.5f, d.roofRearZ = -1.95f;
    d.rearWindowZ = -2.3f, d.roofWidth = 0.84f, d.width = 1.92f, d.spoiler = true;
    d.bodyColor = hex(0x3D4A3F);
    d.defaultDisk = 17, d.defaultTyre = 4;
    add(d);

    d = {};
    d.name = "X5";
    d.displayName = "Corsan Tundra";
    d.physics = offRoader(saloon(2350, 220, "AWD", 600, 3000, 8, 50, 0.74f, 0.39f, 41750, 5850));
    d.noseZ = 2.45f, d.tailZ = -2.4f, d.clearance = 0.22f, d.noseH = 0.86f, d.hoodH = 1.06f, d.deckH = 1.16f;
    d.tailH = 1.12f, d.roofH = 1.72f, d.windscreenZ = 1.1f, d.roofFrontZ = 0.55f, d.roofRearZ = -2.1f;
    d.rearWindowZ = -2.32f, d.roofWidth = 0.86f, d.width = 1.88f, d.roofRails = true;
    d.bodyColor = hex(0x8A97A6);
    add(d);

    // The police car: a saloon in dark blue with white doors and a light bar.
    d = {};
    d.name = "Police";
    d.displayName = "Patrol";
    d.physics = saloon(1900, 240, "RWD", 520, 2900, 6, 50, 0.71f, 0.36f, 39500, 5400);
    d.bodyColor = hex(0x14213D);
    d.lightBar = true, d.livery = true;
    add(d);

    // The arena robot: a boxy armoured off-roader.
    d = {};
    d.name = "bot";
    d.displayName = "Arena Robot";
    d.physics = offRoader(saloon(2100, 200, "AWD", 520, 2800, 6, 50, 0.71f, 0.36f, 40500, 5600));
    d.noseZ = 2.4f, d.tailZ = -2.35f, d.clearance = 0.2f, d.noseH = 0.9f, d.hoodH = 1.0f, d.deckH = 1.05f;
    d.tailH = 1.0f, d.roofH = 1.55f, d.windscreenZ = 0.9f, d.roofFrontZ = 0.55f, d.roofRearZ = -1.3f;
    d.rearWindowZ = -1.6f, d.roofWidth = 0.78f, d.width = 1.9f, d.endTaper = 0.97f, d.armour = true;
    d.bodyColor = hex(0x4B4F58);
    d.glassColor = hex(0xD03030, 0.6f);
    d.trimColor = hex(0xF2A900);
    add(d);

    // Traffic: a hatchback, a taxi, a van and a pick-up, with plain physics.
    auto traffic = [&](const char* name, float mass) {
        CarDesign t;
        // The slash puts the template in a Traffic folder under Vehicles, while the mesh names get
        // an underscore in its place.
        t.name = std::string("Traffic/") + name;
        t.displayName = name;
        t.physics = saloon(mass, 160, "FWD", 400, 2400, 5, 50, 0.69f, 0.33f, 37000, 5000);
        t.traffic = true;
        return t;
    };
    d = traffic("Hatch", 1150);
    d.tailZ = -1.85f, d.noseZ = 2.0f, d.roofH = 1.42f, d.roofRearZ = -1.45f, d.rearWindowZ = -1.75f, d.deckH = 1.0f;
    d.tailH = 0.95f, d.width = 1.7f;
    d.bodyColor = hex(0x4CAF50);
    add(d);
    d = traffic("Taxi", 1450);
    d.bodyColor = hex(0xF4C20D);
    add(d);
    d = traffic("Van", 2100);
    // Moves the axles out to 1.6 and lengthens the body box but keeps the traffic mass and
    // springs. The speed limit is set afterwards.
    d.physics = offRoader(d.physics);
    d.physics.maxspeed = 140;
    d.noseZ = 2.4f, d.tailZ = -2.4f, d.clearance = 0.18f, d.noseH = 0.85f, d.hoodH = 1.1f, d.deckH = 1.9f, d.tailH = 1.9f;
    d.roofH = 2.0f, d.windscreenZ = 1.45f, d.roofFrontZ = 0.95f, d.roofRearZ = -2.35f, d.rearWindowZ = -2.38f;
    d.roofWidth = 0.95f, d.endTaper = 0.97f, d.width = 1.9f, d.bPillar = false;
    d.waistH = 1.15f, d.sideGlassRearZ = 0.7f;
    d.bodyColor = hex(0xF5F5F5);
    add(d);
    d = traffic("Pickup", 1900);
    d.physics = offRoader(d.physics);
    d.noseZ = 2.5f, d.tailZ = -2.45f, d.clearance = 0.22f, d.noseH = 0.88f, d.hoodH = 1.08f, d.deckH = 0.95f;
    d.tailH = 0.95f, d.roofH = 1.75f, d.windscreenZ = 1.05f, d.roofFrontZ = 0.55f, d.roofRearZ = -0.45f;
    d.rearWindowZ = -0.55f, d.width = 1.86f, d.bPillar = false;
    d.bodyColor = hex(0xB23A2E);
    add(d);
    return all;
}

} // namespace

CarMeshes buildCar(const CarDesign& design) { return CarBuilder(design).build(); }

// The plain belt line: where an arch pushes the wing up, the mesh may stand higher than this.
float beltY(const CarDesign& design, float z) { return CarBuilder(design).beltAt(z) + design.physics.groundY(); }

const std::vector<CarDesign>& carDesigns() {
    // Built on the first call and unchanged afterwards, so references and pointers into it stay
    // valid until the program ends.
    static const std::vector<CarDesign> all = makeDesigns();
    return all;
}

// Compares the full name, including a "Traffic/" prefix, and returns null when no design has it.
const CarDesign* findCarDesign(const std::string& name) {
    for (const CarDesign& d : carDesigns())
        if (d.name == name) return &d;
    return nullptr;
}

} // namespace Tolvane::Content
