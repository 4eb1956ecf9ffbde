#pragma once
// A first look for a world, built from primitives when the world starts: one line in
// a world file gives it ground, roads, buildings or hills, the sky and fog, and a
// visible marker on every start position:
//
//   {"name": "Look", "components": [{"type": "WorldLook", "style": "City"}]}
//
// Styles: City (a grid of streets and blocks), Highland (green hills round a ring
// road), Desert (sand, mesas and a straight road), Forest (trees round a dirt loop),
// Arena (a walled square with ramps), Track (a straight race track with start and
// finish), Highway (a long four-lane road; `night` for the night traffic), Garage (a
// lit room with a turntable) and Stage (a row of pedestals for the characters).
// Everything is made under the look's object, placed by its position; a Light is
// added when the world has none, and an overview camera when no camera draws it.
//
// Every piece a car can touch gets a static collider and a layer (WorldLayers.h):
// drivable ground, roads, kerbs and ramps on the ground layer, walls, buildings and
// barriers on "Default", tree trunks on "Tree", the hills beside a road on "Terrain".
// Paint (lane marks, start markers, lamps) has no collider.

#include <cstdint>
#include <string_view>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"

namespace Tolvane::Platform {
class Camera;
class GameObject;
class Terrain;
} // namespace Tolvane::Platform

namespace Tolvane {

namespace Enums {
enum class LookStyle { City = 0, Highland, Desert, Forest, Arena, Track, Highway, Garage, Stage };
std::string_view enumName(LookStyle s);
} // namespace Enums

using Enums::LookStyle;

class WorldLook : public Platform::Component {
    using GameObject = Platform::GameObject;
    using Vector3 = Platform::Vector3;
    using Color = Platform::Color;
    using FieldVisitor = Platform::FieldVisitor;

public:
    LookStyle style = LookStyle::City;
    bool night = false;       // a darker sky, fog and lamps
    std::int32_t seed = 7;    // placement of buildings, trees and hills
    float size = 0;           // extent in metres (0: the style's own; at most kMaxSize)
    static constexpr float kMaxSize = 4000;
    bool markStarts = true;   // markers on objects tagged "StartPosition"
    bool overviewCamera = true;

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void update() override;

    // Objects made by the look (for tests): renderers, colliders and start markers.
    int renderersMade() const { return renderers_; }
    int collidersMade() const { return colliders_; }
    int startsMarked() const { return starts_; }

    // What a piece is to the physics: its collider and layer.
    enum class Piece {
        Paint,   // no collider
        Ground,  // drivable: the ground layer
        Solid,   // walls, buildings, barriers: "Default"
        Tree,    // a trunk: "Tree", a box collider round it
        Terrain, // ground beside the road: "Terrain"
        GarageItem,   // the garage's tappable items
        GarageCircle, // the turntable under the shown car
    };

private:
    GameObject* part(Piece piece, const char* name, const char* mesh, Vector3 pos, Vector3 scale, Color c, Vector3 euler = {});
    void addCollider(GameObject& o, Piece piece, const char* mesh);
    void ramps(const Vector3* spots, int count, float yawOffset);
    void build();
    void city(float s);
    void hills(float s, Color low, Color high, float roughness, float flat);
    void ringRoad(float radius, float width);
    void trees(float s, int count, float clearRadius);
    void arena(float s);
    void track(float s);
    void highway(float s);
    void garage();
    void stage();
    void markStartPositions();
    float random01();
    float groundAt(float x, float z) const;

    GameObject* root_ = nullptr;
    Platform::Terrain* terrain_ = nullptr;
    Platform::Camera* camera_ = nullptr;
    std::uint32_t rng_ = 1;
    int renderers_ = 0;
    int colliders_ = 0;
    int starts_ = 0;
};

} // namespace Tolvane
