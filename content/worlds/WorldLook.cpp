/*
 * Turns the fields of a look into scene objects when its world starts: ground, roads, obstacles,
 * sky settings, start markers and, where needed, a sun and a camera. start() seeds the random
 * sequence, makes the root object, lets build() run the chosen style's builder, then handles the
 * start positions. The builders describe their pieces to part(), which places them under the root
 * and passes those a car can touch to addCollider(). Hilly styles must call hills() first, because
 * groundAt(), which sets the height of their later pieces, reads the terrain made there and
 * returns 0 without one. After that, update() just watches for other cameras.
 */
#include "content/worlds/WorldLook.h"

#include <algorithm>
#include <cmath>

#include "content/worlds/WorldLayers.h"
#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderComponents.h"

TOLVANE_COMPONENT(Tolvane::WorldLook, "WorldLook")

namespace Tolvane {

using namespace Platform;

namespace {

constexpr Color kAsphalt{0.22f, 0.22f, 0.24f, 1};
constexpr Color kLine{0.92f, 0.92f, 0.85f, 1};
constexpr Color kGrass{0.33f, 0.5f, 0.25f, 1};
constexpr Color kMarker{1.0f, 0.78f, 0.1f, 1};
constexpr Color kRamp{0.85f, 0.7f, 0.2f, 1};

// A plane is paper-thin: its collider is a slab this thick below the surface.
constexpr float kSlab = 0.2f;

// Paint is listed to keep the switch complete: part() gives such pieces no collider, so they don't
// get here and keep the layer they were created with.
int layerOf(WorldLook::Piece piece) {
    switch (piece) {
    case WorldLook::Piece::Ground: return WorldLayers::Ground;
    case WorldLook::Piece::Tree: return WorldLayers::Tree;
    case WorldLook::Piece::Terrain: return WorldLayers::Terrain;
    case WorldLook::Piece::GarageItem: return WorldLayers::GarageItems;
    case WorldLook::Piece::GarageCircle: return WorldLayers::GarageCircle;
    case WorldLook::Piece::Paint:
    case WorldLook::Piece::Solid: break;
    }
    return WorldLayers::Default;
}

} // namespace

namespace Enums {
// Also names the root object in start(). A value outside the enum gives an empty view.
std::string_view enumName(LookStyle s) {
    switch (s) {
    case LookStyle::City: return "City";
    case LookStyle::Highland: return "Highland";
    case LookStyle::Desert: return "Desert";
    case LookStyle::Forest: return "Forest";
    case LookStyle::Arena: return "Arena";
    case LookStyle::Track: return "Track";
    case LookStyle::Highway: return "Highway";
    case LookStyle::Garage: return "Garage";
    case LookStyle::Stage: return "Stage";
    }
    return {};
}
} // namespace Enums

// These strings are the keys a world file uses, so renaming one breaks the worlds that set it.
void WorldLook::visitFields(FieldVisitor& v) {
    v.field("style", style);
    v.field("night", night);
    v.field("seed", seed);
    v.field("size", size);
    v.field("markStarts", markStarts);
    v.field("overviewCamera", overviewCamera);
}

// One step of a linear congruential generator; the unsigned product wraps at 32 bits by design.
// The low 8 bits are dropped because they repeat after short periods, and the next 16 give 0 to
// 65535/65536, so the result never reaches 1. Each call moves the shared state on: adding,
// removing or reordering a call changes the layout that follows for the same seed.
float WorldLook::random01() {
    rng_ = rng_ * 1664525u + 1013904223u;
    return ((rng_ >> 8) & 0xffff) / 65536.0f;
}

// Position, angles and scale are local to the root, so moving the look moves its pieces. The
// object is returned so that a caller can still adjust its renderer, such as turning off shadows
// or lighting.
GameObject* WorldLook::part(Piece piece, const char* name, const char* mesh, Vector3 pos, Vector3 scale, Color c,
                            Vector3 euler) {
    GameObject* o = GameObject::create(name);
    o->setParent(root_, false);
    o->localPosition(pos);
    o->localEulerAngles(euler);
    o->localScale(scale);
    auto* r = o->addComponent<MeshRenderer>();
    r->mesh = mesh;
    r->color = c;
    ++renderers_;
    if (piece != Piece::Paint) addCollider(*o, piece, mesh);
    return o;
}

// The layer follows from the piece, but the collider's shape follows from the mesh name, with
// trunks as the exception: they are cylinders that get a box.
void WorldLook::addCollider(GameObject& o, Piece piece, const char* mesh) {
    o.layer(layerOf(piece));
    std::string_view m = mesh;
    if (m == "Plane") {
        // With the centre 0.1 down, the 0.2 slab spans -0.2 to 0 and its top lies level with the
        // visible plane. Planes must keep a Y scale of 1, or the slab's thickness would scale too.
        auto* b = o.addComponent<BoxCollider>();
        b->size = {1, kSlab, 1};
        b->center = {0, -kSlab / 2, 0};
    } else if (m == "Box" || m == "Cube" || piece == Piece::Tree) {
        o.addComponent<BoxCollider>(); // the unit box of the mesh; a trunk's box round it
    } else {
        // Round shapes: their own triangles (static, so no convex hull).
        SharedMesh data = MeshLibrary::get(m);
        // The positions are copied out of the shared mesh, since the collider takes them without
        // the other vertex data and with signed indices.
        std::vector<Vector3> vertices;
        vertices.reserve(data->vertices.size());
        for (const Vertex& v : data->vertices) vertices.push_back({v.px, v.py, v.pz});
        std::vector<std::int32_t> triangles(data->indices.begin(), data->indices.end());
        o.addComponent<MeshCollider>()->setMesh(std::move(vertices), std::move(triangles));
    }
    ++colliders_;
}

// Takes x and z in the root's space and answers in that space too. The terrain is asked in world
// coordinates, hence the way out and back.
float WorldLook::groundAt(float x, float z) const {
    if (!terrain_) return 0;
    Vector3 w = root_->transformPoint({x, 0, z});
    return root_->inverseTransformPoint({w.x, terrain_->heightAt(w), w.z}).y;
}

void WorldLook::start() {
    // The cast and the product are unsigned, so negative or large seeds wrap in a defined way. The
    // added constant gives seed 0 a start of 12345.
    rng_ = static_cast<std::uint32_t>(seed) * 2654435761u + 12345u;
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    // Zero then makes the builders take their own extent.
    if (!(size >= 0 && size <= kMaxSize)) {
        Log::warning("WorldLook on " + gameObject().name() + ": size " + std::to_string(size) + " is outside 0.." +
                     std::to_string(static_cast<int>(kMaxSize)) + "; using the style's own");
        size = 0;
    }
    // The contact zones of the cars skip the drivable ground.
    Physics::groundLayers(Physics::groundLayers() | WorldLayers::groundMask());
    // The root must exist before build(), since part(), hills() and groundAt() use it. The start
    // positions come after build(), when the terrain they are set on is ready.
    root_ = GameObject::create(std::string(enumName(style)) + " look");
    root_->setParent(&gameObject(), false);
    build();
    markStartPositions();

    World* w = gameObject().world();
    // Only a directional light of this same world counts: a lamp of another type, or a sun in
    // another loaded world, doesn't prevent the look's own sun.
    bool lit = std::any_of(Light::all().begin(), Light::all().end(),
                           [&](Light* l) { return l->lightType == Light::Type::Directional && l->gameObject().world() == w; });
    if (!lit) {
        GameObject* sun = GameObject::create("Look sun");
        sun->setParent(root_, false);
        sun->eulerAngles({night ? 35.0f : 50.0f, 35, 0});
        auto* l = sun->addComponent<Light>();
        l->intensity = night ? 0.25f : 1.0f;
        l->color = night ? Color{0.6f, 0.7f, 1.0f, 1} : Color{1.0f, 0.96f, 0.88f, 1};
    }
    if (overviewCamera && !Camera::activeIn(w)) {
        GameObject* cam = GameObject::create("Look camera");
        cam->setParent(root_, false);
        // An unset size counts as 300 here, whatever extent the style picks for itself: the camera
        // then stands 46 up and 90 back. The indoor styles have fixed dimensions and so a fixed
        // view.
        float s = size > 0 ? size : 300;
        bool indoor = style == LookStyle::Garage || style == LookStyle::Stage;
        cam->localPosition(indoor ? Vector3{0, 2.2f, -8} : Vector3{0, s * 0.12f + 10, -s * 0.3f});
        cam->localEulerAngles({indoor ? 8.0f : 22.0f, 0, 0});
        camera_ = cam->addComponent<Camera>();
        camera_->farClipPlane = 2000;
        camera_->depth = -100;
    }
}

void WorldLook::update() {
    // The overview camera stands aside while any other camera draws.
    if (!camera_) return;
    // Unlike the check in start(), this one doesn't compare worlds: another camera in the list is
    // enough.
    bool other = std::any_of(Camera::allCameras().begin(), Camera::allCameras().end(), [&](Camera* c) { return c != camera_; });
    if (other) camera_->gameObject().setActive(false);
}

void WorldLook::build() {
    // Added before the style runs because garage() and stage() fetch this component to set their
    // ambient colour.
    auto* settings = gameObject().addComponent<RenderSettings>();
    // The night values go in first and a style may overwrite them below. Highland at night, for
    // example, keeps this fog colour but gets its own range of 120 to 700.
    if (night) {
        settings->skyColor = {0.02f, 0.03f, 0.08f, 1};
        settings->horizonColor = {0.08f, 0.1f, 0.18f, 1};
        settings->groundColor = {0.04f, 0.04f, 0.05f, 1};
        settings->ambientColor = {0.18f, 0.2f, 0.28f, 1};
        settings->fog = true;
        settings->fogColor = {0.06f, 0.07f, 0.12f, 1};
        settings->fogStart = 40;
        settings->fogEnd = 350;
    }
    switch (style) {
    case LookStyle::City: city(size > 0 ? size : 480); break;
    case LookStyle::Highland: {
        float s = size > 0 ? size : 800;
        // The terrain comes first, as the road, trees and ramps read their heights from it. The
        // ring's outer edge is at 45 + 5 = 50, inside the radius of 60 that trees() keeps clear.
        hills(s, {0.3f, 0.52f, 0.24f, 1}, {0.6f, 0.62f, 0.55f, 1}, 0.7f, 70);
        ringRoad(45, 10);
        trees(s * 0.8f, 160, 60);
        // Two jumps on the ring, a quarter of the way round from the start either side.
        const Vector3 spots[] = {{0, 45, 90}, {0, -45, 90}};
        ramps(spots, 2, 0);
        settings->fog = true;
        settings->fogStart = 120;
        settings->fogEnd = 700;
        break;
    }
    case LookStyle::Desert: {
        float s = size > 0 ? size : 800;
        hills(s, {0.82f, 0.7f, 0.48f, 1}, {0.72f, 0.45f, 0.3f, 1}, 0.35f, 90);
        part(Piece::Ground, "Road", "Plane", {0, 0.03f, 0}, {12, 1, s}, kAsphalt);
        for (int i = 0; i < 14; ++i) {
            // At the default extent of 800 the centres lie from 120 to just under 360 out. With a
            // radius below 35 a mesa thus stays within the terrain's half side of 400.
            float a = random01() * 2 * kPi, d = 120 + random01() * s * 0.3f;
            float x = std::cos(a) * d, z = std::sin(a) * d, r = 10 + random01() * 25, h = 15 + random01() * 35;
            // The centre is 2 lower than half the height, which sinks the base into the ground so
            // that a slope doesn't show a gap under it.
            part(Piece::Solid, "Mesa", "Cylinder", {x, groundAt(x, z) + h * 0.5f - 2, z}, {r * 2, h, r * 2}, {0.7f, 0.4f, 0.26f, 1});
        }
        const Vector3 spots[] = {{0, 60, 0}, {0, -60, 180}, {-30, 20, 90}};
        ramps(spots, 3, 0);
        settings->skyColor = {0.45f, 0.62f, 0.9f, 1};
        settings->horizonColor = {0.95f, 0.86f, 0.72f, 1};
        break;
    }
    case LookStyle::Forest: {
        float s = size > 0 ? size : 700;
        hills(s, {0.22f, 0.4f, 0.18f, 1}, {0.35f, 0.42f, 0.3f, 1}, 0.45f, 60);
        ringRoad(40, 7);
        trees(s * 0.85f, 320, 52);
        // The opposite headings on opposite sides of the ring make both ramps climb in the same
        // direction of travel round it.
        const Vector3 spots[] = {{0, 40, -90}, {0, -40, 90}};
        ramps(spots, 2, 0);
        settings->fog = true;
        settings->fogColor = {0.62f, 0.7f, 0.66f, 1};
        settings->fogStart = 60;
        settings->fogEnd = 450;
        break;
    }
    case LookStyle::Arena: arena(size > 0 ? size : 80); break;
    case LookStyle::Track: track(size > 0 ? size : 600); break;
    case LookStyle::Highway: highway(size > 0 ? size : 2000); break;
    case LookStyle::Garage: garage(); break;
    case LookStyle::Stage: stage(); break;
    }
}

void WorldLook::ramps(const Vector3* spots, int count, float yawOffset) {
    // A jump: a plank rising 12 degrees to about two metres, its low end flush with
    // the ground. Spots are (x, z, heading in degrees).
    const float length = 10, thick = 0.4f, pitch = 12;
    // Puts the top edge of the low end at height 0: 5 * sin 12 is about 1.04, less 0.2 * cos 12,
    // about 0.20, gives a centre at 0.84. The high end's top edge is then near 2.08.
    float rise = 0.5f * length * std::sin(pitch * kDeg2Rad) - 0.5f * thick * std::cos(pitch * kDeg2Rad);
    for (int i = 0; i < count; ++i) {
        float x = spots[i].x, z = spots[i].y, yaw = spots[i].z + yawOffset;
        // The ground is sampled once, under the plank's middle, so the low end meets the surface
        // only where the ground is level along the ramp.
        part(Piece::Ground, "Ramp", "Box", {x, groundAt(x, z) + rise + 0.03f, z}, {6, thick, length}, kRamp, {-pitch, yaw, 0});
    }
}

void WorldLook::city(float s) {
    part(Piece::Ground, "Ground", "Plane", {0, -0.02f, 0}, {s * 1.5f, 1, s * 1.5f}, {0.38f, 0.42f, 0.35f, 1});
    const float block = 60, road = 12;
    // A size of 480 gives 8 blocks a side and a half extent of 240. Sizes under 120 still give 2 a
    // side, but all four then touch the centre and stay without buildings.
    int n = std::max(2, static_cast<int>(s / block));
    float half = n * block * 0.5f;
    const Color palette[] = {{0.75f, 0.72f, 0.66f, 1}, {0.62f, 0.64f, 0.7f, 1}, {0.8f, 0.6f, 0.45f, 1},
                             {0.55f, 0.58f, 0.55f, 1}, {0.85f, 0.82f, 0.75f, 1}, {0.5f, 0.45f, 0.42f, 1}};
    // One street more than there are blocks, so the outer blocks are bordered too. The extra road
    // width in the length fills the corner crossings, and the 0.002 between the two directions
    // keeps them from flickering where they cross.
    for (int i = 0; i <= n; ++i) {
        float c = -half + i * block;
        part(Piece::Ground, "Street", "Plane", {c, 0.01f, 0}, {road, 1, n * block + road}, kAsphalt);
        part(Piece::Ground, "Street", "Plane", {0, 0.012f, c}, {n * block + road, 1, road}, kAsphalt);
    }
    for (int bx = 0; bx < n; ++bx)
        for (int bz = 0; bz < n; ++bz) {
            float cx = -half + (bx + 0.5f) * block, cz = -half + (bz + 0.5f) * block;
            // The pavement of a block, its edge a kerb the cars can climb.
            part(Piece::Ground, "Pavement", "Box", {cx, 0.05f, cz}, {block - road, 0.1f, block - road}, {0.6f, 0.6f, 0.58f, 1});
            // Keep the centre block open: the start and the view from it.
            if (std::abs(cx) < block && std::abs(cz) < block) continue;
            // random01() stays below 1, so the cast gives 0 to 3 and a block gets 1 to 4
            // buildings.
            int count = 1 + static_cast<int>(random01() * 3.99f);
            // 60 - 12 - 6 = 42, which leaves 3 of open pavement along each side of the block.
            float inner = block - road - 6;
            for (int k = 0; k < count; ++k) {
                float w = inner / 2 - 1 + random01() * (inner / 2), d = inner / 2 - 1 + random01() * (inner / 2);
                // The product of two draws leans towards 0: heights run from 8 to below 53 but
                // average about 19, so towers are rare.
                float h = 8 + random01() * random01() * 45;
                // Bit 0 of k picks the side in x and bit 1 the side in z, and the offset pushes
                // the building against that edge of the inner square: a width of 30 moves 6 and
                // ends at 21. The comparisons count as 0 or 1, so a single building stays centred
                // and a pair is split in x only.
                float ox = (k & 1 ? 1 : -1) * (inner - w) * 0.5f * (count > 1), oz = (k & 2 ? 1 : -1) * (inner - d) * 0.5f * (count > 2);
                part(Piece::Solid, "Building", "Box", {cx + ox, h * 0.5f + 0.1f, cz + oz}, {w, h, d},
                     palette[static_cast<int>(random01() * 5.99f)]);
            }
        }
    // Jumps on the streets: ahead of the start, and two more out in the grid.
    float far = -half + (n / 2 + 2) * block;
    // With 8 blocks a side the spots are (0, 120), (-120, -60) and (90, -60), all on street centre
    // lines.
    const Vector3 spots[] = {{0, block * 1.5f + block * 0.5f, 0}, {-block * 2, -block, 0}, {far - block * 0.5f, -block, 90}};
    ramps(spots, 3, 0);
}

void WorldLook::hills(float s, Color low, Color high, float roughness, float flat) {
    GameObject* g = GameObject::create("Ground");
    g->setParent(root_, false);
    g->layer(WorldLayers::Ground);
    terrain_ = g->addComponent<Terrain>();
    // The height range grows with the side: 800 gives 56.
    terrain_->terrainSize = {s, s * 0.07f, s};
    terrain_->resolution = 129;
    terrain_->seed = seed;
    terrain_->hills = roughness;
    terrain_->flatRadius = flat;
    terrain_->lowColor = low;
    terrain_->highColor = high;
    // Needs the fields above to be set, and must run before heights() is read for the collider
    // below.
    terrain_->rebuild();
    ++renderers_;
    // The same heights as a height field, whose origin is the corner sample.
    GameObject* hc = GameObject::create("Ground collider");
    hc->setParent(g, false);
    hc->layer(WorldLayers::Ground);
    hc->localPosition({-s / 2, 0, -s / 2});
    int n = terrain_->resolution;
    // 129 samples span 128 cells, so a side of 800 gives a step of 6.25. Both grids must use the
    // same count and step, or cars would ride above or below the visible ground.
    float step = s / (n - 1);
    // Counted only when the heights are accepted, so collidersMade() shows a refusal.
    if (hc->addComponent<TerrainCollider>()->setHeights(n, n, {step, step}, terrain_->heights())) ++colliders_;
}

void WorldLook::ringRoad(float radius, float width) {
    const int segments = 48;
    // 6% longer than its share of the circle, so neighbouring pieces overlap along the middle of
    // the road: at radius 45 that is 6.24 instead of 5.89.
    float len = 2 * kPi * radius / segments * 1.06f;
    for (int i = 0; i < segments; ++i) {
        float a = (i + 0.5f) / segments * 2 * kPi;
        float x = std::cos(a) * radius, z = std::sin(a) * radius;
        // Each piece runs along the circle.
        float yaw = -a * kRad2Deg;
        // The length lies along local X, hence the added 90: at angle 0, on the +X side, the piece
        // is turned to run along Z.
        part(Piece::Ground, "Road", "Box", {x, groundAt(x, z) + 0.03f, z}, {len, 0.06f, width}, kAsphalt, {0, yaw + 90, 0});
    }
}

// s is the full side of the square the trees are scattered over, centred on the root. A spot
// inside the clear radius is dropped without another try, so count is an upper limit.
void WorldLook::trees(float s, int count, float clearRadius) {
    for (int i = 0; i < count; ++i) {
        float x = (random01() - 0.5f) * s, z = (random01() - 0.5f) * s;
        float r = std::sqrt(x * x + z * z);
        if (r < clearRadius) continue;
        float h = 4 + random01() * 6, y = groundAt(x, z);
        part(Piece::Tree, "Trunk", "Cylinder", {x, y + h * 0.2f, z}, {0.5f, h * 0.4f, 0.5f}, {0.4f, 0.28f, 0.18f, 1});
        // The crown reaches from 0.3 to 1.0 of the height and hides the trunk's top at 0.4. As
        // paint it has no collider, so only the trunk stops a car.
        part(Piece::Paint, "Crown", "Cone", {x, y + h * 0.65f, z}, {h * 0.5f, h * 0.7f, h * 0.5f}, {0.16f + random01() * 0.1f, 0.38f, 0.16f, 1});
    }
}

void WorldLook::arena(float s) {
    part(Piece::Ground, "Ground", "Plane", {0, -0.02f, 0}, {s * 4, 1, s * 4}, kGrass);
    part(Piece::Ground, "Floor", "Box", {0, -0.1f, 0}, {s, 0.2f, s}, {0.45f, 0.45f, 0.47f, 1});
    const Color wall{0.75f, 0.3f, 0.2f, 1};
    part(Piece::Solid, "Wall", "Box", {0, 1.5f, s / 2}, {s, 3, 1}, wall);
    part(Piece::Solid, "Wall", "Box", {0, 1.5f, -s / 2}, {s, 3, 1}, wall);
    part(Piece::Solid, "Wall", "Box", {s / 2, 1.5f, 0}, {1, 3, s}, wall);
    part(Piece::Solid, "Wall", "Box", {-s / 2, 1.5f, 0}, {1, 3, s}, wall);
    // The opposite pitches turn both low ends towards the middle. At a centre height of 0.8 the
    // low edge dips about 0.04 below the floor, leaving no step to hit.
    part(Piece::Ground, "Ramp", "Box", {0, 0.8f, s * 0.18f}, {8, 0.4f, 10}, kRamp, {-12, 0, 0});
    part(Piece::Ground, "Ramp", "Box", {0, 0.8f, -s * 0.18f}, {8, 0.4f, 10}, kRamp, {12, 0, 0});
    for (int i = 0; i < 4; ++i) {
        // The two bits of i give the four sign pairs, one pillar per corner.
        float x = (i & 1 ? 1 : -1) * s * 0.28f, z = (i & 2 ? 1 : -1) * s * 0.28f;
        part(Piece::Solid, "Pillar", "Cylinder", {x, 2, z}, {2.5f, 4, 2.5f}, {0.6f, 0.6f, 0.65f, 1});
    }
}

void WorldLook::track(float s) {
    part(Piece::Ground, "Ground", "Plane", {0, -0.02f, s * 0.4f}, {s, 1, s * 1.5f}, kGrass);
    part(Piece::Ground, "Track", "Plane", {0, 0.01f, s * 0.4f}, {14, 1, s}, kAsphalt);
    for (float z = -s * 0.1f; z < s * 0.9f; z += 12) part(Piece::Paint, "Centre line", "Plane", {0, 0.02f, z}, {0.3f, 1, 5}, kLine);
    part(Piece::Solid, "Barrier", "Box", {7.5f, 0.5f, s * 0.4f}, {0.6f, 1, s}, {0.85f, 0.85f, 0.88f, 1});
    part(Piece::Solid, "Barrier", "Box", {-7.5f, 0.5f, s * 0.4f}, {0.6f, 1, s}, {0.85f, 0.85f, 0.88f, 1});
    // Start line at the start, finish line and gantry at the far end (checkered).
    for (float z : {2.5f, s * 0.85f})
        for (int i = 0; i < 14; ++i)
            for (int row = 0; row < 2; ++row)
                part(Piece::Paint, "Checker", "Plane", {-6.5f + i, 0.025f, z + row}, {1, 1, 1},
                     (i + row) % 2 ? Color::white() : Color::black());
    part(Piece::Solid, "Gantry", "Box", {0, 6, s * 0.85f + 1}, {16, 1.2f, 1}, {0.15f, 0.15f, 0.18f, 1});
    // At 8 the legs stand just outside the barriers' centre line at 7.5, leaving the track itself
    // clear.
    part(Piece::Solid, "Gantry leg", "Box", {8, 3, s * 0.85f + 1}, {0.6f, 6, 0.6f}, {0.15f, 0.15f, 0.18f, 1});
    part(Piece::Solid, "Gantry leg", "Box", {-8, 3, s * 0.85f + 1}, {0.6f, 6, 0.6f}, {0.15f, 0.15f, 0.18f, 1});
}

void WorldLook::highway(float s) {
    part(Piece::Ground, "Ground", "Plane", {0, -0.02f, 0}, {400, 1, s}, night ? Color{0.12f, 0.16f, 0.1f, 1} : kGrass);
    part(Piece::Ground, "Highway", "Plane", {0, 0.01f, 0}, {17, 1, s}, kAsphalt);
    // The two directions meet at a painted double line: the oncoming lanes can be driven.
    for (float x : {-0.15f, 0.15f})
        part(Piece::Paint, "Centre line", "Plane", {x, 0.02f, 0}, {0.12f, 1, s}, {0.95f, 0.8f, 0.2f, 1});
    for (float x : {-8.8f, 8.8f}) part(Piece::Solid, "Guard rail", "Box", {x, 0.6f, 0}, {0.3f, 0.4f, s}, {0.75f, 0.76f, 0.8f, 1});
    // Lane marks near the start (further ones fall beyond the draw distance anyway).
    for (float z = -300; z < 300; z += 12)
        for (float x : {-4.2f, 4.2f}) part(Piece::Paint, "Lane mark", "Plane", {x, 0.02f, z}, {0.25f, 1, 4}, kLine);
    // At 2000 this makes 50 rows of two lamps. The object count grows with the size, unlike the
    // lane marks, which cover a fixed stretch.
    for (float z = -s / 2; z < s / 2; z += 40) {
        for (float side : {-1.0f, 1.0f}) {
            part(Piece::Solid, "Lamp post", "Cylinder", {side * 10.5f, 4, z}, {0.25f, 8, 0.25f}, {0.4f, 0.4f, 0.42f, 1});
            // The head spans 8.5 to 10.5, from above the asphalt's edge back to the post.
            auto* head = part(Piece::Paint, "Lamp", "Box", {side * 9.5f, 8, z}, {2, 0.25f, 0.6f},
                              night ? Color{1, 0.9f, 0.6f, 1} : Color{0.8f, 0.8f, 0.8f, 1});
            // At night the head is drawn unlit so that it looks bright; it adds no light to the
            // road.
            head->getComponent<MeshRenderer>()->unlit = night;
        }
    }
    if (!night)
        for (int i = 0; i < 24; ++i) {
            float z = (random01() - 0.5f) * s * 0.4f, x = (random01() < 0.5f ? -1 : 1) * (40 + random01() * 120);
            float h = 10 + random01() * 30;
            // Centred 0.3 of its height below ground, so just a low cap shows: a height of 30
            // rises 6 above the road.
            part(Piece::Terrain, "Hill", "Sphere", {x, -h * 0.3f, z}, {h * 4, h, h * 3}, {0.32f, 0.48f, 0.26f, 1});
        }
}

void WorldLook::garage() {
    const Color wall{0.78f, 0.78f, 0.8f, 1};
    // Indoors the light comes from the room: the shell casts no shadow and the air is bright.
    auto shell = [&](GameObject* o) { o->getComponent<MeshRenderer>()->castShadows = false; };
    gameObject().getComponent<RenderSettings>()->ambientColor = {0.62f, 0.62f, 0.66f, 1};
    // There is no wall on the -Z side, which leaves the room open behind the overview camera. The
    // size field has no effect on this style.
    part(Piece::Solid, "Floor", "Box", {0, -0.1f, 0}, {22, 0.2f, 22}, {0.25f, 0.26f, 0.28f, 1});
    shell(part(Piece::Solid, "Ceiling", "Box", {0, 7.1f, 0}, {22, 0.2f, 22}, {0.6f, 0.6f, 0.62f, 1}));
    shell(part(Piece::Solid, "Wall", "Box", {0, 3.5f, 11}, {22, 7, 0.3f}, wall));
    shell(part(Piece::Solid, "Wall", "Box", {11, 3.5f, 0}, {0.3f, 7, 22}, wall));
    shell(part(Piece::Solid, "Wall", "Box", {-11, 3.5f, 0}, {0.3f, 7, 22}, wall));
    shell(part(Piece::Solid, "Door", "Box", {0, 2.5f, 10.8f}, {8, 5, 0.2f}, {0.45f, 0.47f, 0.52f, 1}));
    for (int i = -1; i <= 1; ++i) {
        auto* strip = part(Piece::Paint, "Light strip", "Box", {i * 5.0f, 6.95f, 0}, {0.5f, 0.08f, 14}, Color::white());
        strip->getComponent<MeshRenderer>()->unlit = true;
        strip->getComponent<MeshRenderer>()->castShadows = false;
    }
    // The turntable under the shown car (at the car stand when the world has one).
    Vector3 stand{0, 0, 0};
    // Only x and z of the stand are used below, so the turntable lies on the floor at whatever
    // height the stand is.
    if (GameObject* s = Worlds::find("CarStand")) stand = root_->inverseTransformPoint(s->position());
    part(Piece::GarageCircle, "Turntable", "Cylinder", {stand.x, 0.05f, stand.z}, {6, 0.1f, 6}, {0.15f, 0.15f, 0.17f, 1});
    // Wider by 0.2 all round and 0.02 lower than the turntable, so it shows as a ring about its
    // foot.
    part(Piece::Paint, "Turntable rim", "Cylinder", {stand.x, 0.04f, stand.z}, {6.4f, 0.08f, 6.4f}, kMarker);
    part(Piece::GarageItem, "Tool bench", "Box", {-8.5f, 0.5f, 6}, {3, 1, 1.2f}, {0.55f, 0.2f, 0.15f, 1});
    // The roll about Z stands the local X axis upright, so the 0.3 scales the height of the lying
    // tyre.
    part(Piece::GarageItem, "Tyre stack", "Wheel", {8.5f, 0.35f, 7}, {0.3f, 0.7f, 0.7f}, Color::white(), {0, 0, 90});
    part(Piece::GarageItem, "Tyre stack", "Wheel", {8.5f, 0.67f, 7}, {0.3f, 0.7f, 0.7f}, Color::white(), {0, 0, 90});
}

void WorldLook::stage() {
    gameObject().getComponent<RenderSettings>()->ambientColor = {0.55f, 0.55f, 0.62f, 1};
    part(Piece::Solid, "Floor", "Box", {0, -0.1f, 0}, {24, 0.2f, 16}, {0.18f, 0.16f, 0.22f, 1});
    part(Piece::Solid, "Backdrop", "Box", {0, 4, 5}, {24, 8, 0.3f}, {0.25f, 0.3f, 0.5f, 1})->getComponent<MeshRenderer>()->castShadows = false;
    for (int i = -2; i <= 2; ++i) {
        part(Piece::Solid, "Pedestal", "Cylinder", {i * 2.0f, 0.15f, 0}, {1.4f, 0.3f, 1.4f}, {0.7f, 0.7f, 0.74f, 1});
        // The disc rests on the pedestal's top at 0.3. Having no collider, it doesn't raise what
        // stands there.
        auto* spot = part(Piece::Paint, "Spot", "Cylinder", {i * 2.0f, 0.31f, 0}, {1.1f, 0.02f, 1.1f}, {1, 0.95f, 0.75f, 1});
        spot->getComponent<MeshRenderer>()->unlit = true;
    }
}

void WorldLook::markStartPositions() {
    World* w = gameObject().world();
    for (GameObject* s : Worlds::findAllWithTag("StartPosition")) {
        // The tag search also returns objects of other loaded worlds, which this look must leave
        // alone.
        if (s->world() != w) continue;
        Vector3 p = root_->inverseTransformPoint(s->position());
        // Without terrain a start is taken to hang half a metre above its surface: one at 1.5 gets
        // its marker at 1, and one below 0.5 gets it at 0.
        float y = terrain_ ? groundAt(p.x, p.z) : std::max(0.0f, p.y - 0.5f);
        // On hills a start stands half a metre above the ground wherever it was put.
        if (terrain_) s->position(root_->transformPoint({p.x, y + 0.5f, p.z}));
        // Checked after the move above, so starts are still set on the hills when markers are off.
        if (!markStarts) continue;
        // A plate where the car stands and an arrow the way it faces.
        float yaw = s->eulerAngles().y;
        part(Piece::Paint, "Start marker", "Box", {p.x, y + 0.03f, p.z}, {2.4f, 0.04f, 4.6f}, kMarker, {0, yaw, 0});
        // The pitch of 90 lays the cone down with its tip forward: its 1.4 becomes the length and
        // the 0.1 the thickness.
        GameObject* arrow = part(Piece::Paint, "Start arrow", "Cone", {p.x, y + 0.1f, p.z}, {1.2f, 1.4f, 0.1f}, Color::white(), {90, yaw, 0});
        arrow->getComponent<MeshRenderer>()->unlit = true;
        ++starts_;
    }
}

} // namespace Tolvane
