/*
 * Builds the parts of people and bicycles as separate meshes and swings a character's limbs while
 * the game runs. The builders only return geometry, placed so that the pose can turn a limb about
 * its own origin. The pose finds its limbs by object path in start(), then measures in update()
 * how far its object has moved, so whatever moves the character also drives the walk. Its fields
 * carry the state from one frame to the next.
 */
#include "content/models/PeopleModels.h"

#include <cmath>

#include "content/models/WheelModels.h"
#include "platform/engine/Core.h"
#include "platform/engine/Registry.h"

namespace Tolvane::Content {

using namespace Tolvane::Platform;

namespace {
constexpr float kPi = 3.14159265358979f;

// Takes 0xRRGGBB and sets alpha to 1; the red of 0xC98F65 is 201 / 255, about 0.79.
Color hex(unsigned v) { return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, 1}; }

// An eight-sided prism along Y from y0 to y1 with half sizes (rx, rz) and bevelled ends.
void capsule(LowPolyMesh& m, float y0, float y1, float rx, float rz, float bevel) {
    auto ring = [&](float y, float k) {
        std::vector<Vector3> r;
        for (int i = 0; i < 8; ++i) {
            // The half step turns flat sides, not edges, towards X and Z. The flats therefore lie
            // at about 0.92 of rx and rz.
            const float a = 2 * kPi * (i + 0.5f) / 8;
            r.push_back({std::cos(a) * rx * k, y, std::sin(a) * rz * k});
        }
        return r;
    };
    const float lo = std::min(y0, y1), hi = std::max(y0, y1);
    // The bevel must stay below half the height, or the two middle rings would pass each other.
    const auto a = ring(lo, 0.7f), b = ring(lo + bevel, 1), c = ring(hi - bevel, 1), d = ring(hi, 0.7f);
    // No caps on the bands, as they would leave hidden faces inside the body; the two polygons
    // below close the ends.
    m.loftRing(a, b, {0, lo, 0}, false);
    m.loftRing(b, c, {0, lo, 0}, false);
    m.loftRing(c, d, {0, lo, 0}, false);
    m.polygon(a, {0, -1, 0});
    m.polygon(d, {0, 1, 0});
}
} // namespace

const std::vector<CharacterDesign>& characterDesigns() {
    // Rows are filled by position, so they must follow the field order of CharacterDesign.
    static const std::vector<CharacterDesign> all = {
        {"Orrin", hex(0xC98F65), hex(0x2B1B10), hex(0x2F7D4F), hex(0x283044), hex(0x1C1C1C), hex(0x2F7D4F), 1.04f, 1.1f, 0},
        {"Mabeth", hex(0xF1C9A5), hex(0xB5542A), hex(0xD94F70), hex(0x3A3F58), hex(0xEDEDED), hex(0xD94F70), 0.95f, 0.88f, 1},
        {"Vadive", hex(0xE0AC82), hex(0x1B1B1B), hex(0x2D6BD0), hex(0x30343B), hex(0xF2F2F2), hex(0xE8A317), 1.0f, 1.0f, 0},
        {"Kestra", hex(0x8D5A3B), hex(0x101010), hex(0xF2A900), hex(0x5B4636), hex(0x3A2A1E), hex(0x2D9CDB), 0.97f, 0.92f, 1},
        {"Tobiah", hex(0xF5D6BA), hex(0x7A5230), hex(0x8E44AD), hex(0x1F2A44), hex(0x8A1C1C), hex(0x27AE60), 1.08f, 1.18f, 2},
    };
    return all;
}

LowPolyMesh buildTorso() {
    LowPolyMesh m;
    capsule(m, 0, kTorsoLength, 0.2f, 0.12f, 0.06f);
    // Reaches from y 0.54 to 0.62, a little above the trunk.
    m.box({0, kTorsoLength - 0.02f, 0}, {0.46f, 0.08f, 0.2f}); // shoulders
    return m;
}

LowPolyMesh buildLeg() {
    LowPolyMesh m;
    // The shin ends at -0.80 while the shoe spans -0.86 to -0.78, so they overlap and the sole
    // lies exactly kLegLength below the hip.
    capsule(m, -kLegLength + 0.06f, 0, 0.075f, 0.08f, 0.04f);
    m.box({0, -kLegLength + 0.04f, 0.04f}, {0.12f, 0.08f, 0.26f}); // shoe
    return m;
}

LowPolyMesh buildArm() {
    LowPolyMesh m;
    capsule(m, -kArmLength, 0, 0.05f, 0.055f, 0.04f);
    return m;
}

LowPolyMesh buildHead() {
    LowPolyMesh m;
    capsule(m, 0.06f, 0.3f, 0.11f, 0.12f, 0.05f);
    // The neck runs up to 0.08 and the head starts at 0.06, which hides the joint.
    m.cylinder({0, 0, 0}, {0, 0.08f, 0}, 0.05f, 6); // neck
    m.box({0, 0.17f, 0.12f}, {0.03f, 0.05f, 0.04f}); // nose
    return m;
}

LowPolyMesh buildHair(int style) {
    LowPolyMesh m;
    if (style == 2) {
        capsule(m, 0.24f, 0.33f, 0.12f, 0.13f, 0.03f);
        m.box({0, 0.25f, 0.15f}, {0.2f, 0.02f, 0.12f}); // peak
    } else {
        // Slightly wider than the head (0.118 against 0.11) so that the two surfaces do not
        // coincide. Any style other than 1 or 2 gives this short hair.
        capsule(m, 0.22f, 0.325f, 0.118f, 0.128f, 0.04f);
        if (style == 1) m.box({0, 0.13f, -0.1f}, {0.22f, 0.22f, 0.06f});
    }
    return m;
}

LowPolyMesh buildHand() {
    LowPolyMesh m;
    m.box({0, -0.05f, 0.005f}, {0.07f, 0.1f, 0.085f});
    return m;
}

LowPolyMesh buildEyes() {
    LowPolyMesh m;
    // The front of the head is flat at z 0.12 * sin(67.5 degrees), about 0.111, and the eyes begin
    // at 0.112, just in front of it.
    for (float x : {-0.045f, 0.045f}) m.box({x, 0.2f, 0.118f}, {0.03f, 0.025f, 0.012f});
    return m;
}

LowPolyMesh buildBicycleFrame() {
    LowPolyMesh m;
    // The hubs sit one wheel radius, 0.34, above y 0, so the tyres touch the ground there.
    const Vector3 rearHub{0, 0.34f, -0.52f}, frontHub{0, 0.34f, 0.52f}, crank{0, 0.3f, -0.05f};
    const Vector3 seat{0, 0.86f, -0.2f}, head{0, 0.9f, 0.4f}, headLow{0, 0.74f, 0.43f};
    // The tubes lie in the plane x = 0, so X is never parallel to one; addBeam() would drop a tube
    // that ran along its up vector.
    const Vector3 up{1, 0, 0};
    for (auto [a, b] : {std::pair{crank, seat}, std::pair{seat, head}, std::pair{crank, headLow},
                        std::pair{crank, rearHub}, std::pair{seat, rearHub}, std::pair{head, frontHub}})
        addBeam(m, a, b, up, 0.035f, 0.035f);
    addBeam(m, seat, seat + Vector3{0, 0.1f, 0}, {0, 0, 1}, 0.025f, 0.025f);
    m.box(seat + Vector3{0, 0.12f, -0.02f}, {0.12f, 0.04f, 0.24f}); // saddle
    LowPolyMesh ring; // the chain ring at the crank
    // ringX() only builds around the X axis through the origin, so the ring is made apart and then
    // moved to the crank.
    ring.ringX(-0.02f, 0.02f, 0, 0.09f, 12, 0);
    ring.transform({1, 1, 1}, 0, crank);
    m.append(ring);
    return m;
}

LowPolyMesh buildBicycleWheel() {
    LowPolyMesh m;
    m.ringX(-0.018f, 0.018f, 0.3f, 0.34f, 24);
    m.ringX(-0.03f, 0.03f, 0, 0.025f, 8);
    for (int i = 0; i < 12; ++i) {
        const float a = 2 * kPi * i / 12;
        // Spokes start at 0.02, inside the hub of radius 0.025, and end at the rim's inner radius.
        addBeam(m, {0, 0.02f * std::cos(a), 0.02f * std::sin(a)}, {0, 0.3f * std::cos(a), 0.3f * std::sin(a)},
                {1, 0, 0}, 0.006f, 0.006f);
    }
    return m;
}

LowPolyMesh buildBicycleBars() {
    LowPolyMesh m;
    addBeam(m, {0, 0, 0}, {0, 0.16f, -0.03f}, {0, 0, 1}, 0.03f, 0.03f);
    addBeam(m, {-0.28f, 0.16f, -0.05f}, {0.28f, 0.16f, -0.05f}, {0, 1, 0}, 0.03f, 0.03f);
    return m;
}

// ---------------------------------------------------------------- pose

void CharacterPose::visitFields(FieldVisitor& v) {
    v.field("walkSwing", walkSwing);
    v.field("strideLength", strideLength);
    v.field("idleSway", idleSway);
}

void CharacterPose::start() {
    GameObject& o = gameObject();
    legL_ = o.findChild("Model/Leg_Left");
    legR_ = o.findChild("Model/Leg_Right");
    armL_ = o.findChild("Model/Torso/Arm_Left");
    armR_ = o.findChild("Model/Torso/Arm_Right");
    torso_ = o.findChild("Model/Torso");
    // The resting height is kept because update() adds the bob to it; adding to the current height
    // would let the torso drift.
    if (torso_) torsoY_ = torso_->localPosition().y;
    // Without this the first update would take the distance from the origin as a step.
    last_ = o.position();
}

void CharacterPose::update() {
    const float dt = Time::deltaTime();
    // Avoids dividing by zero below. last_ stays as it was, so movement during such a frame counts
    // in the next one.
    if (dt <= 0) return;
    const Vector3 p = gameObject().position();
    Vector3 moved = p - last_;
    // Height changes do not count as walking.
    moved.y = 0;
    last_ = p;
    const float speed = moved.magnitude() / dt;
    // Full swing is reached at 1.2 metres per second; 0.6 gives half.
    const float target = std::clamp(speed / 1.2f, 0.0f, 1.0f);
    // Eases towards the target, by 16% of the gap at dt 0.02. The limit of 1 keeps a frame longer
    // than 0.125 s from overshooting.
    blend_ += (target - blend_) * std::min(1.0f, dt * 8);
    // The phase follows distance, not time, so the legs keep step at any speed: 0.65 m of a 1.3 m
    // stride is half a turn. The floor of 0.1 guards against a stride of zero.
    phase_ += moved.magnitude() / std::max(strideLength, 0.1f) * 2 * kPi;
    idleTime_ += dt;
    const float swing = std::sin(phase_) * walkSwing * blend_;
    const float sway = std::sin(idleTime_ * 1.7f) * idleSway * (1 - blend_);
    if (legL_) legL_->localRotation(Quaternion::euler(swing, 0, 0));
    if (legR_) legR_->localRotation(Quaternion::euler(-swing, 0, 0));
    // Each arm swings against the leg on its own side.
    if (armL_) armL_->localRotation(Quaternion::euler(-swing * 0.8f, 0, -4 - sway));
    if (armR_) armR_->localRotation(Quaternion::euler(swing * 0.8f, 0, 4 + sway));
    if (torso_) {
        Vector3 t = torso_->localPosition();
        // The absolute sine peaks twice per stride, once for each step, lifting the torso up to 3
        // cm; standing still leaves a 4 mm breath.
        t.y = torsoY_ + std::fabs(std::sin(phase_)) * 0.03f * blend_ + std::sin(idleTime_ * 1.7f) * 0.004f * (1 - blend_);
        torso_->localPosition(t);
    }
}

} // namespace Tolvane::Content

TOLVANE_COMPONENT(Tolvane::Content::CharacterPose, "CharacterPose")
