/*
 * Implements the components that describe a scene to a renderer: cameras, meshes, lights, sky and
 * fog settings, post-processing, terrain, particles and debug lines. Components enter a static
 * list for their type in onEnable and leave it in onDisable, and lookups such as the active
 * camera, the sun or the current settings scan these lists, so they see enabled components only.
 * Meshes and textures are looked up by name on first use and kept until the name changes. Terrain
 * builds its mesh in awake, while particles advance once per update. The lists, the debug lines
 * and the caches have no locking, so access has to stay on one thread.
 */
#include "platform/render/RenderComponents.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "platform/input/Input.h"
#include "platform/render/RenderOptions.h"

TOLVANE_COMPONENT(Tolvane::Platform::Camera, "Camera")
TOLVANE_COMPONENT(Tolvane::Platform::MeshRenderer, "MeshRenderer")
TOLVANE_COMPONENT(Tolvane::Platform::Light, "Light")
TOLVANE_COMPONENT(Tolvane::Platform::RenderSettings, "RenderSettings")
TOLVANE_COMPONENT(Tolvane::Platform::Terrain, "Terrain")
TOLVANE_COMPONENT(Tolvane::Platform::ParticleSystem, "ParticleSystem")
TOLVANE_COMPONENT(Tolvane::Platform::PostProcessLayer, "PostProcessLayer")
TOLVANE_COMPONENT(Tolvane::Platform::PostProcessVolume, "PostProcessVolume")

namespace Tolvane::Platform {

namespace {

// One list per component type, created on first use, so it exists however early a component is
// enabled. It holds plain pointers and owns nothing, so a component must be delisted before it is
// destroyed.
template <class T>
std::vector<T*>& registry() {
    static std::vector<T*> r;
    return r;
}
template <class T>
void enlist(T* t) {
    auto& r = registry<T>();
    // The search keeps a second enable from listing the same component twice. The order of
    // enabling is kept, which decides ties in the lookups below.
    if (std::find(r.begin(), r.end(), t) == r.end()) r.push_back(t);
}
template <class T>
void delist(T* t) {
    auto& r = registry<T>();
    // Erasing closes the gap and keeps the order of the rest; a component that isn't listed
    // changes nothing.
    r.erase(std::remove(r.begin(), r.end(), t), r.end());
}

struct Vec4 {
    float x, y, z, w;
};
// Multiplies a column vector by a matrix indexed [column][row], so translation sits in m[3]. It
// keeps the resulting w, which worldToScreenPoint needs for its own perspective divide.
Vec4 mul(const Matrix4& m, Vec4 p) {
    return {m.m[0][0] * p.x + m.m[1][0] * p.y + m.m[2][0] * p.z + m.m[3][0] * p.w,
            m.m[0][1] * p.x + m.m[1][1] * p.y + m.m[2][1] * p.z + m.m[3][1] * p.w,
            m.m[0][2] * p.x + m.m[1][2] * p.y + m.m[2][2] * p.z + m.m[3][2] * p.w,
            m.m[0][3] * p.x + m.m[1][3] * p.y + m.m[2][3] * p.z + m.m[3][3] * p.w};
}

} // namespace

// ---------------------------------------------------------------- Camera

std::string_view enumName(Camera::ClearFlags f) {
    switch (f) {
    case Camera::ClearFlags::Skybox: return "Skybox";
    case Camera::ClearFlags::SolidColor: return "SolidColor";
    case Camera::ClearFlags::Depth: return "Depth";
    case Camera::ClearFlags::Nothing: return "Nothing";
    }
    // Reached only for a value outside the enumeration, which gets an empty name.
    return {};
}

void Camera::visitFields(FieldVisitor& v) {
    v.field("fieldOfView", fieldOfView);
    v.field("nearClipPlane", nearClipPlane);
    v.field("farClipPlane", farClipPlane);
    v.field("depth", depth);
    v.field("clearFlags", clearFlags);
    v.field("backgroundColor", backgroundColor);
    v.field("cullingMask", cullingMask);
    v.field("orthographic", orthographic);
    v.field("orthographicSize", orthographicSize);
    v.field("viewportPosition", viewportPosition);
    v.field("viewportSize", viewportSize);
}

void Camera::onEnable() { enlist(this); }
void Camera::onDisable() { delist(this); }

const std::vector<Camera*>& Camera::allCameras() { return registry<Camera>(); }

Camera* Camera::main() {
    for (Camera* c : registry<Camera>())
        if (c->gameObject().compareTag("MainCamera")) return c;
    return nullptr;
}

// Prefers the first camera tagged MainCamera in the given world, wherever it stands in the list.
// Without one it returns the camera of that world enabled earliest, or null when the world has
// none.
Camera* Camera::activeIn(const World* world) {
    Camera* first = nullptr;
    for (Camera* c : registry<Camera>()) {
        if (c->gameObject().world() != world) continue;
        if (c->gameObject().compareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

float Camera::aspect(int w, int h) const {
    // Each side counts as at least one pixel, so a minimised window can't cause a division by
    // zero. A viewport of half the width on a 1920 x 1080 screen gives 960 / 1080, about 0.89.
    float vw = std::max(1.0f, w * viewportSize.x), vh = std::max(1.0f, h * viewportSize.y);
    return vw / vh;
}

Matrix4 Camera::viewMatrix() const {
    const GameObject& o = gameObject();
    // The scale is fixed at one so that a scaled object, or a scaled parent, doesn't stretch what
    // the camera sees.
    return Matrix4::trs(o.position(), o.rotation(), Vector3::one()).inverse();
}

// Both branches map view depth to -1 at the near plane and 1 at the far plane, with +Z forward.
// `a` is width over height; zero, a negative value or NaN is taken as 1.
Matrix4 Camera::projectionMatrix(float a) const {
    // Near stays above zero and far stays beyond near, because both branches divide by f - n.
    float n = std::max(0.001f, nearClipPlane), f = std::max(n + 0.01f, farClipPlane);
    a = a > 0 ? a : 1;
    Matrix4 p;
    if (orthographic) {
        // orthographicSize is half the visible height: at size 5 a point 5 units above the centre
        // lands on the top edge.
        float s = std::max(0.001f, orthographicSize);
        p.m[0][0] = 1.0f / (s * a);
        p.m[1][1] = 1.0f / s;
        p.m[2][2] = 2.0f / (f - n);
        p.m[3][2] = -(f + n) / (f - n);
        p.m[3][3] = 1;
    } else {
        // The field of view is the vertical angle; at 60 degrees t is 1 / tan(30), about 1.73. The
        // clamp keeps the tangent away from zero and from its pole at 90 degrees.
        float t = 1.0f / std::tan(Mathf::clamp(fieldOfView, 1.0f, 179.0f) * kDeg2Rad * 0.5f);
        p.m[0][0] = t / a;
        p.m[1][1] = t;
        p.m[2][2] = (f + n) / (f - n);
        // Copies view depth into w, so dividing by w makes distant things smaller. With the row
        // below, depth n gives z = -n and w = n, hence -1, and depth f gives 1.
        p.m[2][3] = 1;
        p.m[3][2] = -2 * f * n / (f - n);
        p.m[3][3] = 0;
    }
    return p;
}

// Returns pixels with y growing upwards, plus the depth along the camera's forward axis in z. A
// point behind the camera still gets an x and y, so callers have to check that z is positive
// before using them.
Vector3 Camera::worldToScreenPoint(Vector3 world) const {
    int sw = Input::screenWidth(), sh = Input::screenHeight();
    Matrix4 vp = projectionMatrix(aspect(sw, sh)) * viewMatrix();
    Vec4 c = mul(vp, {world.x, world.y, world.z, 1});
    Vector3 view = viewMatrix().multiplyPoint(world);
    float w = std::abs(c.w) > 1e-6f ? c.w : 1e-6f;
    float nx = c.x / w, ny = c.y / w;
    // Turns -1..1 into a position inside the viewport rectangle. With a full 1920 x 1080 viewport,
    // 0, 0 becomes 960, 540.
    return {viewportPosition.x * sw + (nx * 0.5f + 0.5f) * viewportSize.x * sw,
            viewportPosition.y * sh + (ny * 0.5f + 0.5f) * viewportSize.y * sh, view.z};
}

// Reverses worldToScreenPoint: the pixel becomes -1..1 within the viewport and is taken back
// through the inverse matrix at the near depth and at the far depth. The ray starts at the near
// point, not at the camera's position, and its direction has unit length.
Camera::Ray Camera::screenPointToRay(Vector2 screen) const {
    int sw = Input::screenWidth(), sh = Input::screenHeight();
    float nx = ((screen.x - viewportPosition.x * sw) / std::max(1.0f, viewportSize.x * sw)) * 2 - 1;
    float ny = ((screen.y - viewportPosition.y * sh) / std::max(1.0f, viewportSize.y * sh)) * 2 - 1;
    Matrix4 inv = (projectionMatrix(aspect(sw, sh)) * viewMatrix()).inverse();
    Vector3 a = inv.multiplyPoint({nx, ny, -1}), b = inv.multiplyPoint({nx, ny, 1});
    return {a, (b - a).normalized()};
}

// ---------------------------------------------------------------- MeshRenderer

void MeshRenderer::visitFields(FieldVisitor& v) {
    v.field("mesh", mesh);
    v.field("color", color);
    v.field("texture", texture);
    v.field("textureScale", textureScale);
    v.field("center", center);
    v.field("size", size);
    v.field("castShadows", castShadows);
    v.field("receiveShadows", receiveShadows);
    v.field("unlit", unlit);
}

void MeshRenderer::onEnable() {
    auto& r = registry<MeshRenderer>();
    // The stored index doubles as the "is listed" flag, which spares this list the linear search
    // that enlist does.
    if (registryIndex_ >= 0) return;
    registryIndex_ = static_cast<int>(r.size());
    r.push_back(this);
}

void MeshRenderer::onDisable() {
    auto& r = registry<MeshRenderer>();
    if (registryIndex_ < 0) return;
    std::size_t i = static_cast<std::size_t>(registryIndex_);
    if (i < r.size() && r[i] == this) {
        // Fills the gap with the last renderer, so removal takes constant time but the order of
        // the list changes. The moved renderer must learn its new index, or its own removal would
        // miss it.
        r[i] = r.back();
        r[i]->registryIndex_ = registryIndex_;
        r.pop_back();
    }
    // Has to come after the swap: when this renderer is itself the last one, the swap writes the
    // old index back into it.
    registryIndex_ = -1;
}

const std::vector<MeshRenderer*>& MeshRenderer::all() { return registry<MeshRenderer>(); }

// Looks the name up again only when it has changed since the last lookup, so assigning `mesh` is
// enough to switch meshes. A mesh given through setMesh wins over the name. The result is never
// cached as null: the placeholder steps in.
const SharedMesh& MeshRenderer::meshData() {
    if (!meshCustom_ && (!mesh_ || meshResolved_ != mesh)) {
        mesh_ = MeshLibrary::get(mesh);
        meshResolved_ = mesh;
    }
    if (!mesh_) mesh_ = MeshLibrary::placeholder();
    return mesh_;
}

void MeshRenderer::setMesh(SharedMesh m) {
    mesh_ = std::move(m);
    // Tests the member because `m` is empty after the move. Passing null therefore drops the
    // custom mesh, and the next meshData call goes back to the name.
    meshCustom_ = mesh_ != nullptr;
}

// Follows the same pattern as meshData, except that an empty name is valid and means no texture,
// so callers must expect null.
const SharedTexture& MeshRenderer::textureData() {
    if (texture.empty()) {
        if (texture_) texture_.reset();
        textureResolved_.clear();
    } else if (!texture_ || textureResolved_ != texture) {
        texture_ = TextureLibrary::get(texture);
        textureResolved_ = texture;
    }
    return texture_;
}

// ---------------------------------------------------------------- Light

std::string_view enumName(Light::Type t) {
    switch (t) {
    case Light::Type::Directional: return "Directional";
    case Light::Type::Spot: return "Spot";
    case Light::Type::Point: return "Point";
    }
    return {};
}

void Light::visitFields(FieldVisitor& v) {
    v.field("lightType", lightType);
    v.field("color", color);
    v.field("intensity", intensity);
    v.field("shadows", shadows);
    v.field("range", range);
    v.field("spotAngle", spotAngle);
}
void Light::onEnable() { enlist(this); }
void Light::onDisable() { delist(this); }
const std::vector<Light*>& Light::all() { return registry<Light>(); }

// Picks the brightest enabled directional light; on equal intensity the one enabled first stays.
// Null when there is none.
Light* Light::sun() {
    Light* best = nullptr;
    for (Light* l : registry<Light>())
        if (l->lightType == Type::Directional && (!best || l->intensity > best->intensity)) best = l;
    return best;
}

// ---------------------------------------------------------------- RenderSettings

void RenderSettings::visitFields(FieldVisitor& v) {
    v.field("skyColor", skyColor);
    v.field("horizonColor", horizonColor);
    v.field("groundColor", groundColor);
    v.field("ambientColor", ambientColor);
    v.field("fog", fog);
    v.field("fogColor", fogColor);
    v.field("fogStart", fogStart);
    v.field("fogEnd", fogEnd);
}
void RenderSettings::onEnable() { enlist(this); }
void RenderSettings::onDisable() { delist(this); }

// Settings in the active world come first, then whichever were enabled earliest in any world. With
// none enabled it returns null, and defaults() offers a value to use instead.
const RenderSettings* RenderSettings::current() {
    auto& r = registry<RenderSettings>();
    World* active = Engine::exists() ? Worlds::active() : nullptr;
    for (RenderSettings* s : r)
        if (s->gameObject().world() == active) return s;
    return r.empty() ? nullptr : r.front();
}

const RenderSettings& RenderSettings::defaults() {
    static const RenderSettings d;
    return d;
}

// ---------------------------------------------------------------- post-processing

void PostProcessLayer::onEnable() { enlist(this); }
void PostProcessLayer::onDisable() { delist(this); }

PostProcessLayer* PostProcessLayer::of(const Camera& camera) {
    // Only enabled layers are listed, so a camera without one costs a look at an
    // (almost always) empty list.
    for (PostProcessLayer* l : registry<PostProcessLayer>())
        if (&l->gameObject() == &camera.gameObject()) return l;
    return nullptr;
}

namespace {

// Ties a volume's field to its counterpart in PostProcess, along with its name and permitted
// range. Visiting, correcting and copying all loop over the table below, so a new setting needs
// just one more row there.
struct PostRange {
    const char* name;
    float PostProcessVolume::*field;
    float PostProcess::*setting;
    float low, high;
};
constexpr PostRange kPostRanges[] = {
    {"bloomIntensity", &PostProcessVolume::bloomIntensity, &PostProcess::bloomIntensity, 0.0f, 4.0f},
    {"bloomThreshold", &PostProcessVolume::bloomThreshold, &PostProcess::bloomThreshold, 0.0f, 4.0f},
    {"exposure", &PostProcessVolume::exposure, &PostProcess::exposure, 0.1f, 4.0f},
    {"contrast", &PostProcessVolume::contrast, &PostProcess::contrast, 0.5f, 2.0f},
    {"saturation", &PostProcessVolume::saturation, &PostProcess::saturation, 0.0f, 2.0f},
    {"vignette", &PostProcessVolume::vignette, &PostProcess::vignette, 0.0f, 1.0f},
};

// NaN goes to the low end: a broken number must not reach a shader.
float held(float v, float low, float high) { return v >= low ? std::min(v, high) : low; }

} // namespace

void PostProcessVolume::visitFields(FieldVisitor& v) {
    for (const PostRange& r : kPostRanges) v.field(r.name, this->*r.field);
}

// Corrects the fields in place and reports all corrections in one warning. A saturation of 3
// becomes 2 and is logged as "saturation 3.000000 -> 2.000000".
void PostProcessVolume::onEnable() {
    std::string wrong;
    for (const PostRange& r : kPostRanges) {
        float& f = this->*r.field;
        float h = held(f, r.low, r.high);
        // NaN compares unequal to everything, itself included, so it doesn't slip through here as
        // unchanged.
        if (h == f) continue;
        wrong += (wrong.empty() ? "" : ", ") + std::string(r.name) + " " + std::to_string(f) + " -> " + std::to_string(h);
        f = h;
    }
    if (!wrong.empty()) Log::warning("PostProcessVolume on '" + gameObject().name() + "': out of range, held: " + wrong);
    enlist(this);
}
void PostProcessVolume::onDisable() { delist(this); }

PostProcess PostProcessVolume::settings() const {
    PostProcess p;
    p.enabled = true;
    // Holds the values again because the fields may be written after onEnable; here only the copy
    // is limited and the volume keeps what was written.
    for (const PostRange& r : kPostRanges) p.*r.setting = held(this->*r.field, r.low, r.high);
    return p;
}

// A volume on the camera's own object wins at once, wherever it is in the list. Otherwise the
// earliest enabled volume in the camera's world applies, and null means there is none.
PostProcessVolume* PostProcessVolume::forCamera(const Camera& camera) {
    PostProcessVolume* inWorld = nullptr;
    for (PostProcessVolume* v : registry<PostProcessVolume>()) {
        if (&v->gameObject() == &camera.gameObject()) return v;
        if (!inWorld && v->gameObject().world() == camera.gameObject().world()) inWorld = v;
    }
    return inWorld;
}

// ---------------------------------------------------------------- Terrain

namespace {

// Gives a grid point a repeatable value from 0 to 1, both included. The arithmetic is unsigned, so
// overflow wraps and negative coordinates are fine, and the 24 bits kept fit a float exactly.
float hash2(int x, int z, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(z) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffffff) / static_cast<float>(0xffffff);
}

// Blends the hashed values of the four surrounding grid points. Floor rather than truncation keeps
// cells the same size below zero, and the smoothing curve has zero slope at both ends, so no
// creases show along cell borders; a fraction of 0.25 becomes about 0.156.
float valueNoise(float x, float z, std::uint32_t seed) {
    int x0 = static_cast<int>(std::floor(x)), z0 = static_cast<int>(std::floor(z));
    float fx = x - x0, fz = z - z0;
    auto s = [](float t) { return t * t * (3 - 2 * t); };
    float a = hash2(x0, z0, seed), b = hash2(x0 + 1, z0, seed), c = hash2(x0, z0 + 1, seed), d = hash2(x0 + 1, z0 + 1, seed);
    float u = s(fx), w = s(fz);
    return (a + (b - a) * u) + ((c + (d - c) * u) - (a + (b - a) * u)) * w;
}

} // namespace

Terrain::Terrain() {
    mesh = "";
    color = Color::white();
}

// Leaves out the renderer's mesh name, because rebuild supplies the mesh.
void Terrain::visitFields(FieldVisitor& v) {
    v.field("terrainSize", terrainSize);
    v.field("resolution", resolution);
    v.field("heightMap", heightMap);
    v.field("seed", seed);
    v.field("hills", hills);
    v.field("flatRadius", flatRadius);
    v.field("lowColor", lowColor);
    v.field("highColor", highColor);
    v.field("color", color);
    v.field("texture", texture);
    v.field("textureScale", textureScale);
    v.field("castShadows", castShadows);
    v.field("receiveShadows", receiveShadows);
}

void Terrain::awake() { rebuild(); }

// Fills heights_ from the height map or from noise, then makes the mesh out of the same samples,
// so heightAt agrees with the data drawn. Call it again after changing the size, the resolution or
// another field that shapes the ground.
void Terrain::rebuild() {
    // At least two samples a side are needed, since positions are divided by n - 1.
    int n = std::clamp(static_cast<int>(resolution), 2, 1025);
    if (n != resolution) Log::warning("Terrain on " + gameObject().name() + ": resolution " + std::to_string(resolution) + " out of range; using " + std::to_string(n));
    samples_ = n;
    heights_.assign(static_cast<std::size_t>(n) * n, 0.0f);
    float top = std::max(0.0f, terrainSize.y);
    SharedTexture map = heightMap.empty() ? nullptr : TextureLibrary::get(heightMap);
    // A height map that can't be found comes back as the placeholder picture; noise is used then,
    // rather than treating that picture as heights.
    bool fromMap = map && !TextureLibrary::isPlaceholder(map) && map->width > 0;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            float u = static_cast<float>(x) / (n - 1), w = static_cast<float>(z) / (n - 1);
            float h;
            if (fromMap) {
                // Picks the nearest pixel: 0.5 is added before truncating, so the first and last
                // samples fall exactly on the picture's edges.
                int px = std::min(map->width - 1, static_cast<int>(u * (map->width - 1) + 0.5f));
                // Picture rows run from the top (far edge, +Z) down.
                int py = std::min(map->height - 1, static_cast<int>((1 - w) * (map->height - 1) + 0.5f));
                const std::uint8_t* p = &map->pixels[(static_cast<std::size_t>(py) * map->width + px) * 4];
                // Weighted brightness of red, green and blue; the weights add up to 1, so the
                // height lies between 0 and 1. Alpha is ignored.
                h = (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.0f;
            } else {
                // A few octaves of value noise; `hills` scales the roughness.
                float freq = 3.0f + 6.0f * Mathf::clamp01(hills), amp = 1, sum = 0, norm = 0;
                for (int o = 0; o < 4; ++o) {
                    // Every octave gets its own seed, so the layers don't repeat one another. With
                    // hills at 0.5 the first has frequency 6 and each later one doubles it at 0.55
                    // times the strength.
                    sum += amp * valueNoise(u * freq, w * freq, static_cast<std::uint32_t>(seed) + o * 1013u);
                    norm += amp;
                    amp *= 0.45f + 0.2f * Mathf::clamp01(hills);
                    freq *= 2;
                }
                // Dividing by the summed strengths brings the noise back to 0..1. The added 0.05
                // leaves slight relief even when hills is 0.
                h = sum / norm * Mathf::clamp01(hills + 0.05f);
            }
            // Presses the ground to height 0 around the centre and eases it back over half the
            // radius, or at least one unit. With flatRadius 40 the ramp runs from 40 to 60, and at
            // distance 50 the height is halved.
            if (flatRadius > 0) {
                float lx = (u - 0.5f) * terrainSize.x, lz = (w - 0.5f) * terrainSize.z;
                float d = std::sqrt(lx * lx + lz * lz);
                float t = Mathf::clamp01((d - flatRadius) / std::max(1.0f, flatRadius * 0.5f));
                h *= t * t * (3 - 2 * t);
            }
            heights_[static_cast<std::size_t>(z) * n + x] = h * top;
        }
    // Makes a new MeshData each time instead of editing the one a device may already have
    // uploaded. A terrain with no height passes 1 as the height of highColor, so that the value is
    // never zero.
    auto m = std::make_shared<MeshData>(Primitives::heightField(heights_, n, n, terrainSize.x, terrainSize.z, lowColor,
                                                                highColor, top > 0 ? top : 1));
    setMesh(m);
}

// Returns the world height of the ground under a point, blending the four nearest samples. Points
// outside the terrain get the height at its nearest edge, and before the first rebuild the
// object's own height is returned.
float Terrain::heightAt(Vector3 world) const {
    if (samples_ < 2) return gameObject().position().y;
    Vector3 local = gameObject().inverseTransformPoint(world);
    // Turns a local position into a sample position. With 5 samples over 100 units, local x = 30
    // gives 0.8 * 4 = 3.2: sample 3, one fifth of the way to sample 4.
    float fx = (local.x / std::max(0.001f, terrainSize.x) + 0.5f) * (samples_ - 1);
    float fz = (local.z / std::max(0.001f, terrainSize.z) + 0.5f) * (samples_ - 1);
    fx = Mathf::clamp(fx, 0.0f, static_cast<float>(samples_ - 1));
    fz = Mathf::clamp(fz, 0.0f, static_cast<float>(samples_ - 1));
    // Stops one short of the last sample so that x0 + 1 and z0 + 1 stay inside the array; on the
    // far edge the fraction is then 1.
    int x0 = std::min(samples_ - 2, static_cast<int>(fx)), z0 = std::min(samples_ - 2, static_cast<int>(fz));
    float tx = fx - x0, tz = fz - z0;
    auto H = [&](int x, int z) { return heights_[static_cast<std::size_t>(z) * samples_ + x]; };
    float h = (H(x0, z0) * (1 - tx) + H(x0 + 1, z0) * tx) * (1 - tz) + (H(x0, z0 + 1) * (1 - tx) + H(x0 + 1, z0 + 1) * tx) * tz;
    return gameObject().transformPoint({local.x, h, local.z}).y;
}

// ---------------------------------------------------------------- ParticleSystem

std::string_view enumName(ParticlePreset p) {
    switch (p) {
    case ParticlePreset::Custom: return "Custom";
    case ParticlePreset::Smoke: return "Smoke";
    case ParticlePreset::Fire: return "Fire";
    case ParticlePreset::Explosion: return "Explosion";
    case ParticlePreset::TyreSmoke: return "TyreSmoke";
    case ParticlePreset::Dust: return "Dust";
    case ParticlePreset::Sparks: return "Sparks";
    }
    return {};
}

void ParticleSystem::visitFields(FieldVisitor& v) {
    // The preset comes first: the fields after it override its values.
    v.field("preset", preset);
    // Applied only on a change, since applying it every time would overwrite values the user has
    // set on top of the preset.
    if (preset != appliedPreset_) setPreset(preset);
    v.field("color", color);
    v.field("endColor", endColor);
    v.field("startSize", startSize);
    v.field("endSize", endSize);
    v.field("lifetime", lifetime);
    v.field("rate", rate);
    v.field("burst", burst);
    v.field("speed", speed);
    v.field("spread", spread);
    v.field("gravity", gravity);
    v.field("drag", drag);
    v.field("duration", duration);
    v.field("playOnAwake", playOnAwake);
    v.field("maxParticles", maxParticles);
    v.field("additive", additive);
}

// Overwrites the listed fields with the preset's values; Custom leaves them alone, and
// maxParticles is never touched. Recording the preset as applied keeps awake and visitFields from
// applying it again over later changes.
void ParticleSystem::setPreset(ParticlePreset p) {
    preset = appliedPreset_ = p;
    auto set = [&](Color c0, Color c1, float s0, float s1, float life, float r, int b, float sp, float spr, float g,
                   float dr, float dur, bool awake, bool add) {
        color = c0, endColor = c1, startSize = s0, endSize = s1, lifetime = life, rate = r, burst = b, speed = sp;
        spread = spr, gravity = g, drag = dr, duration = dur, playOnAwake = awake, additive = add;
    };
    switch (p) {
    case ParticlePreset::Custom: break;
    case ParticlePreset::Smoke:
        set({0.35f, 0.35f, 0.35f, 0.55f}, {0.55f, 0.55f, 0.55f, 0}, 0.6f, 3.5f, 3.0f, 12, 0, 1.5f, 15, -0.4f, 0.3f, 0, true, false);
        break;
    case ParticlePreset::Fire:
        set({1.0f, 0.65f, 0.15f, 0.9f}, {0.9f, 0.12f, 0.0f, 0}, 0.9f, 0.2f, 0.8f, 45, 0, 1.8f, 12, -2.5f, 0.5f, 0, true, true);
        break;
    case ParticlePreset::Explosion:
        set({1.0f, 0.75f, 0.25f, 1.0f}, {0.25f, 0.22f, 0.2f, 0}, 1.2f, 5.0f, 1.3f, 0, 90, 9.0f, 180, -0.5f, 2.5f, 0.1f, true, true);
        break;
    case ParticlePreset::TyreSmoke:
        set({0.92f, 0.92f, 0.92f, 0.55f}, {0.95f, 0.95f, 0.95f, 0}, 0.4f, 2.6f, 1.8f, 30, 0, 0.7f, 60, -0.25f, 0.8f, 0, false, false);
        break;
    case ParticlePreset::Dust:
        set({0.62f, 0.52f, 0.38f, 0.5f}, {0.7f, 0.6f, 0.45f, 0}, 0.5f, 2.2f, 1.5f, 20, 0, 0.8f, 50, -0.1f, 0.8f, 0, false, false);
        break;
    case ParticlePreset::Sparks:
        set({1.0f, 0.85f, 0.4f, 1.0f}, {1.0f, 0.4f, 0.1f, 0}, 0.08f, 0.03f, 0.45f, 60, 0, 6.0f, 35, 9.81f, 0.2f, 0, false, true);
        break;
    }
}

void ParticleSystem::awake() {
    // Covers a preset assigned directly to the field, without setPreset or a visit.
    if (preset != appliedPreset_) setPreset(preset);
    // Mixes in the instance id so that systems created alike don't throw identical particles.
    rng_ ^= static_cast<std::uint32_t>(instanceId() * 2654435761u);
}

void ParticleSystem::onEnable() {
    enlist(this);
    if (playOnAwake && !playing_) play();
}

void ParticleSystem::onDisable() {
    // Live particles are dropped too, so a system enabled again starts out empty.
    delist(this);
    playing_ = false;
    particles_.clear();
}

const std::vector<ParticleSystem*>& ParticleSystem::all() { return registry<ParticleSystem>(); }

float ParticleSystem::random01() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // Divides by one more than the largest 24-bit value, so the result can reach 0 but not 1.
    return (rng_ & 0xffffff) / static_cast<float>(0x1000000);
}

// Restarts the clock and sends out the burst at once; particles already in the air stay. A burst
// of 90 at particle scale 0.5 gives 45, and the minimum of 1 keeps a small burst visible at low
// settings.
void ParticleSystem::play() {
    playing_ = true;
    playedFor_ = 0;
    emitDebt_ = 0;
    if (burst > 0) {
        float scale = RenderOptions::current().particleScale;
        emit(std::max(1, static_cast<int>(std::lround(burst * scale))));
    }
}

// Ends emission only: simulate goes on moving and ageing the live particles until they expire.
void ParticleSystem::stop() { playing_ = false; }

void ParticleSystem::clear() { particles_.clear(); }

// A duration of zero or less emits without end. Once a positive one has run out, playing_ stays
// true but nothing more is emitted until play() resets the clock.
bool ParticleSystem::isEmitting() const { return playing_ && (duration <= 0 || playedFor_ < duration); }

// Adds up to `count` particles at the object's position and stops at maxParticles; those beyond
// the cap are dropped, not postponed.
void ParticleSystem::emit(int count) {
    if (count <= 0) return;
    const GameObject& o = gameObject();
    Vector3 origin = o.position();
    Quaternion rot = o.rotation();
    int cap = std::max(0, static_cast<int>(maxParticles));
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < cap; ++i) {
        float cosMax = std::cos(Mathf::clamp(spread, 0.0f, 180.0f) * kDeg2Rad);
        // Spread is the angle from the axis to the cone's edge. Picking the cosine evenly, rather
        // than the angle, covers the cone's cap without crowding the middle. At 180 degrees cosMax
        // is -1 and directions cover the full sphere.
        float cz = 1 - random01() * (1 - cosMax);
        float sz = std::sqrt(std::max(0.0f, 1 - cz * cz));
        float phi = random01() * 2 * kPi;
        Vector3 local{sz * std::cos(phi), cz, sz * std::sin(phi)}; // about the object's up
        Particle p;
        p.velocity = rot * local * (speed * (0.75f + 0.5f * random01()));
        // Scatters the start by up to 0.15 of startSize along each axis, so that a burst doesn't
        // begin as a single point.
        p.position = origin + Vector3{random01() - 0.5f, random01() - 0.5f, random01() - 0.5f} * (startSize * 0.3f);
        p.lifetime = std::max(0.05f, lifetime * (0.8f + 0.4f * random01()));
        p.spin = (random01() - 0.5f) * 2.0f;
        particles_.push_back(p);
    }
}

void ParticleSystem::simulate(float dt) {
    if (dt <= 0) return;
    for (std::size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // Overwrites the dead particle with the last one and leaves `i` where it is, so the
            // one moved in is still processed in this step. The order of particles isn't kept.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        // Floored at zero so that strong drag in a long step stops a particle instead of reversing
        // it: drag 2.5 over 0.5 s would give -0.25.
        p.velocity = p.velocity * std::max(0.0f, 1 - drag * dt);
        // Positive gravity pulls down; the smoke and fire presets use negative values to rise.
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    // Emitting after the loop above lets new particles be drawn once at their starting point
    // before they move or age.
    if (isEmitting()) {
        playedFor_ += dt;
        // Carries the fraction of a particle over to later steps. At rate 45, scale 1 and 60 steps
        // a second each step adds 0.75, so four steps emit 0, 1, 1 and 1; without the carry
        // nothing would ever come out.
        emitDebt_ += std::max(0.0f, rate) * RenderOptions::current().particleScale * dt;
        int n = static_cast<int>(emitDebt_);
        emitDebt_ -= n;
        emit(n);
    }
}

void ParticleSystem::update() { simulate(Time::deltaTime()); }

// ---------------------------------------------------------------- DebugDraw

namespace {
std::vector<DebugDraw::Line>& debugLines() {
    static std::vector<DebugDraw::Line> l;
    return l;
}
double debugNow() { return Engine::exists() ? Time::time() : 0.0; }
} // namespace

void DebugDraw::line(Vector3 from, Vector3 to, Color color, float duration) {
    auto& l = debugLines();
    if (l.size() >= 100000) return; // a runaway caller; the newest lines are dropped
    // A duration of zero or less expires at the current time, yet the line stays until the next
    // frameDrawn, so it can be seen for one frame.
    l.push_back({from, to, color, debugNow() + std::max(0.0f, duration), false});
}

void DebugDraw::ray(Vector3 origin, Vector3 direction, Color color, float duration) {
    line(origin, origin + direction, color, duration);
}

void DebugDraw::box(Vector3 c, Vector3 s, Color color, float duration) {
    Vector3 h = s * 0.5f;
    Vector3 p[8];
    // The bits of the corner's number choose the side on x, y and z: corner 5 (binary 101) is +x,
    // -y, +z. Each edge below joins two corners that differ in one bit.
    for (int i = 0; i < 8; ++i) p[i] = c + Vector3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
    const int e[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (auto& k : e) line(p[k[0]], p[k[1]], color, duration);
}

const std::vector<DebugDraw::Line>& DebugDraw::lines() { return debugLines(); }

// Belongs after the lines of a frame have been drawn; calling it earlier would remove lines of
// zero duration before anyone saw them.
void DebugDraw::frameDrawn() {
    auto& l = debugLines();
    double now = debugNow();
    for (auto& x : l) x.drawn = true;
    l.erase(std::remove_if(l.begin(), l.end(), [&](const Line& x) { return x.drawn && now >= x.until; }), l.end());
}

void DebugDraw::clear() { debugLines().clear(); }

} // namespace Tolvane::Platform
