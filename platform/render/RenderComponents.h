#pragma once
// What the renderer draws: cameras, mesh renderers with per-object materials, the
// directional light, the world's render settings (sky, ambient light, fog), terrain
// height fields, particle systems and debug lines. All are components set in world
// and template files:
//
//   {"type": "Camera", "fieldOfView": 60, "farClipPlane": 800, "backgroundColor": "#4A7DB5"}
//   {"type": "MeshRenderer", "mesh": "CarBody", "color": "#C0202A", "size": [1.8, 1.4, 4.4]}
//   {"type": "MeshRenderer", "mesh": "CarGlass", "color": [0.1, 0.15, 0.2, 0.45]}
//   {"type": "Light", "color": "#FFF4E0", "intensity": 1.1, "shadows": true}
//   {"type": "RenderSettings", "fog": true, "fogColor": "#B8C8D8", "fogStart": 60, "fogEnd": 450}
//   {"type": "Terrain", "size": [600, 40, 600], "resolution": 129, "seed": 7, "hills": 0.6}
//   {"type": "ParticleSystem", "preset": "TyreSmoke", "color": [0.9, 0.9, 0.9, 0.6]}
//   {"type": "PostProcessLayer", "enabled": false}
//   {"type": "PostProcessVolume", "bloomIntensity": 0.5, "bloomThreshold": 0.85, "saturation": 1.1}

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Texture.h"

namespace Tolvane::Platform {

class World;

class Camera : public Component {
public:
    enum class ClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };
    struct Ray {
        Vector3 origin;
        Vector3 direction;
        Vector3 getPoint(float distance) const { return origin + direction * distance; }
    };

    float fieldOfView = 60;     // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;            // cameras draw in increasing depth
    ClearFlags clearFlags = ClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    std::int32_t cullingMask = -1; // one bit per layer
    bool orthographic = false;
    float orthographicSize = 5;  // half the view's height in metres
    Vector2 viewportPosition{0, 0}; // normalised rectangle of the screen
    Vector2 viewportSize{1, 1};

    void visitFields(FieldVisitor& v) override;
    void onEnable() override;
    void onDisable() override;

    // The first enabled camera tagged "MainCamera", else none.
    static Camera* main();
    // Every enabled camera, in the order they were enabled.
    static const std::vector<Camera*>& allCameras();
    // The camera that draws a world: its enabled camera tagged "MainCamera", else its
    // first enabled camera; none when it has no camera.
    static Camera* activeIn(const World* world);

    float aspect(int screenWidth, int screenHeight) const;
    Matrix4 viewMatrix() const;
    Matrix4 projectionMatrix(float aspect) const;
    // Screen pixels (origin bottom left, of Input's screen size) and depth in metres.
    Vector3 worldToScreenPoint(Vector3 world) const;
    Ray screenPointToRay(Vector2 screen) const;
};
std::string_view enumName(Camera::ClearFlags f);

class MeshRenderer : public Component {
public:
    std::string mesh = "Box";     // a primitive or a mesh file (see Mesh.h)
    Color color = Color::white(); // alpha below 1 draws see-through (glass)
    std::string texture;          // optional resource path of a picture
    Vector2 textureScale{1, 1};   // tiling
    Vector3 center{0, 0, 0};      // placement of the mesh inside the object
    Vector3 size{1, 1, 1};
    bool castShadows = true;
    bool receiveShadows = true;
    bool unlit = false;           // lamps, screens: full colour without light

    void visitFields(FieldVisitor& v) override;
    void onEnable() override;
    void onDisable() override;

    // The mesh drawn (resolved from `mesh` when it changed); never none.
    const SharedMesh& meshData();
    // Draws a mesh made at run time instead of the named one.
    void setMesh(SharedMesh m);
    // The picture drawn (none when `texture` is empty).
    const SharedTexture& textureData();
    bool transparent() const { return color.a < 0.999f; }

    static const std::vector<MeshRenderer*>& all();

private:
    SharedMesh mesh_;
    std::string meshResolved_;
    bool meshCustom_ = false;
    SharedTexture texture_;
    std::string textureResolved_;
    int registryIndex_ = -1;
};

class Light : public Component {
public:
    // Directional: the sun or moon (its forward is the way the light travels). Spot: a
    // cone along its forward (headlights); Point: all round. Spot and point lights
    // reach `range` metres and are drawn at the quality levels that allow local lights.
    enum class Type { Directional = 0, Spot = 1, Point = 2 };
    Type lightType = Type::Directional;
    Color color{1.0f, 0.96f, 0.88f, 1};
    float intensity = 1.0f;
    bool shadows = true; // drawn when the quality level has shadows
    float range = 10.0f;     // spot and point: metres to where the light has faded out
    float spotAngle = 30.0f; // spot: the full cone in degrees

    void visitFields(FieldVisitor& v) override;
    void onEnable() override;
    void onDisable() override;
    // The light of the scene: the brightest enabled directional light.
    static Light* sun();
    static const std::vector<Light*>& all();
};
std::string_view enumName(Light::Type t);

// The look of a world: the sky of cameras that clear to it, ambient light and fog.
// The active world's settings win; without any, defaults apply.
class RenderSettings : public Component {
public:
    Color skyColor{0.35f, 0.55f, 0.85f, 1};
    Color horizonColor{0.75f, 0.82f, 0.9f, 1};
    Color groundColor{0.35f, 0.33f, 0.3f, 1};
    Color ambientColor{0.42f, 0.45f, 0.5f, 1};
    bool fog = false;
    Color fogColor{0.7f, 0.77f, 0.85f, 1};
    float fogStart = 80;
    float fogEnd = 600;

    void visitFields(FieldVisitor& v) override;
    void onEnable() override;
    void onDisable() override;
    static const RenderSettings* current();
    static const RenderSettings& defaults();
};

// On a camera's object: the camera draws through the post-processing pass (see
// PostProcess in RenderDevice.h) with the settings of the volume that applies to it:
// an enabled volume on the camera's object, else the first enabled one in the
// camera's world. Without an enabled layer and volume the camera draws straight.
class PostProcessLayer : public Component {
public:
    void onEnable() override;
    void onDisable() override;
    // The enabled layer on `camera`'s object, if any (cheap: most cameras have none).
    static PostProcessLayer* of(const Camera& camera);
};

// The post-processing settings, set in world files. Values out of range are held to
// their range with one log line when the volume is enabled.
class PostProcessVolume : public Component {
public:
    float bloomIntensity = 0.5f; // 0 .. 4
    float bloomThreshold = 0.85f; // 0 .. 4
    float exposure = 1.0f;       // 0.1 .. 4
    float contrast = 1.0f;       // 0.5 .. 2
    float saturation = 1.0f;     // 0 .. 2
    float vignette = 0.2f;       // 0 .. 1

    void visitFields(FieldVisitor& v) override;
    void onEnable() override;
    void onDisable() override;
    // The pass's settings from these fields, each held to its range.
    PostProcess settings() const;
    // The volume for a camera (see PostProcessLayer); none without an enabled one.
    static PostProcessVolume* forCamera(const Camera& camera);
};

// Ground from a height field: a grey-scale picture or generated hills, drawn as a mesh.
class Terrain : public MeshRenderer {
public:
    Vector3 terrainSize{500, 30, 500}; // x and z: extent in metres (centred on the object); y: highest point
    std::int32_t resolution = 129;     // samples on a side (2 .. 1025)
    std::string heightMap;             // resource path of a grey-scale picture (optional)
    std::int32_t seed = 1;             // generated hills when there is no height map
    float hills = 0.5f;                // 0 flat .. 1 rough
    float flatRadius = 0;              // metres around the centre kept flat (a town, a track)
    Color lowColor{0.32f, 0.48f, 0.24f, 1};
    Color highColor{0.55f, 0.52f, 0.45f, 1};

    Terrain();
    void visitFields(FieldVisitor& v) override;
    void awake() override;
    // Height of the ground in world metres below a world point (its x and z).
    float heightAt(Vector3 world) const;
    const std::vector<float>& heights() const { return heights_; }
    // Rebuilds the heights and the mesh from the fields.
    void rebuild();

private:
    std::vector<float> heights_;
    int samples_ = 0;
};

enum class ParticlePreset { Custom = 0, Smoke = 1, Fire = 2, Explosion = 3, TyreSmoke = 4, Dust = 5, Sparks = 6 };
std::string_view enumName(ParticlePreset p);

struct Particle {
    Vector3 position;
    Vector3 velocity;
    float age = 0;
    float lifetime = 1;
    float spin = 0;
};

class ParticleSystem : public Component {
public:
    ParticlePreset preset = ParticlePreset::Custom;
    Color color{1, 1, 1, 0.6f};      // at birth
    Color endColor{1, 1, 1, 0};      // at death
    float startSize = 0.5f;
    float endSize = 2.0f;
    float lifetime = 2.0f;
    float rate = 20;                 // particles a second while emitting
    std::int32_t burst = 0;          // particles at once when played
    float speed = 1.0f;
    float spread = 20;               // cone half angle about the object's up, degrees
    float gravity = 0;               // metres per second squared, downwards (negative rises)
    float drag = 0.5f;               // velocity lost per second (fraction)
    float duration = 0;              // seconds of emission per play; 0 for ever
    bool playOnAwake = true;
    std::int32_t maxParticles = 500;
    bool additive = false;           // glowing (fire, sparks) instead of covering (smoke)

    void visitFields(FieldVisitor& v) override;
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

    void setPreset(ParticlePreset p); // sets the fields of that look
    void play();
    void stop();                      // stops emitting; living particles fade out
    void clear();
    void emit(int count);
    bool isPlaying() const { return playing_; }
    bool isEmitting() const;
    std::size_t particleCount() const { return particles_.size(); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Steps the simulation by `dt` seconds (update does with the frame's game time).
    void simulate(float dt);

    static const std::vector<ParticleSystem*>& all();

private:
    std::vector<Particle> particles_;
    ParticlePreset appliedPreset_ = ParticlePreset::Custom;
    bool playing_ = false;
    float playedFor_ = 0;
    float emitDebt_ = 0;
    std::uint32_t rng_ = 0x9e3779b9u;
    float random01();
};

// Lines for debugging, drawn over the world by every camera for `duration` seconds of
// game time (0: the next frame drawn only).
class DebugDraw {
public:
    struct Line {
        Vector3 from, to;
        Color color;
        double until;
        bool drawn;
    };
    static void line(Vector3 from, Vector3 to, Color color = Color::white(), float duration = 0);
    static void ray(Vector3 origin, Vector3 direction, Color color = Color::white(), float duration = 0);
    static void box(Vector3 center, Vector3 size, Color color = Color::white(), float duration = 0);
    static const std::vector<Line>& lines();
    // After a frame is drawn: lines whose time is up go.
    static void frameDrawn();
    static void clear();
};

} // namespace Tolvane::Platform
