#pragma once
// The render submission layer: the renderer turns the worlds into a FrameData (views
// with their sorted draw lists, particles, lines and the interface on top) and hands
// it to a device. The OpenGL ES device draws it; the null device only counts, so the
// cost of preparing and submitting a frame can be measured without a GPU.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/Math.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderOptions.h"
#include "platform/render/Texture.h"

namespace Tolvane::Platform {

enum DrawFlags : std::uint32_t {
    DrawUnlit = 1,
    DrawTransparent = 2,
    DrawCastShadows = 4,
    DrawReceiveShadows = 8,
};

struct DrawItem {
    MeshData* mesh = nullptr;
    TextureData* texture = nullptr; // none: untextured
    Matrix4 model;
    Color color;
    Vector2 uvScale{1, 1};
    std::uint32_t flags = 0;
    float distance = 0; // from the camera (transparent items draw far to near)
};

struct ColorVertex {
    float x, y, z;
    std::uint8_t r, g, b, a;
};

struct ParticleVertex {
    float x, y, z;
    float u, v;
    std::uint8_t r, g, b, a;
};

// A spot or point light of a view, with its colour times its intensity.
constexpr int kMaxLocalLights = 8;
struct LocalLight {
    Vector3 position;
    Vector3 direction{0, 0, 1}; // spot: the way the light travels
    Color color;
    float range = 10;
    float cosOuter = -1;        // spot: cosine of half the cone (-1: a point light)
    float cosInner = -1;        // where the cone's edge starts to fade
};

// The post-processing of a view: the view is drawn into an off-screen colour target,
// its bright parts are blurred into a glow (bloom), and the result is graded (exposure,
// contrast, saturation, vignette) on its way to the screen. Off: drawn straight.
struct PostProcess {
    bool enabled = false;
    float bloomIntensity = 0; // how much of the glow is added (0: none)
    float bloomThreshold = 1; // brightness (largest channel) where the glow starts
    float exposure = 1;       // multiplies the colour before the highlights roll off
    float contrast = 1;       // about mid grey (1: unchanged)
    float saturation = 1;     // 0: grey, 1: unchanged
    float vignette = 0;       // darkening of the corners (0 .. 1)
    bool operator==(const PostProcess&) const = default;
};
// Draw calls of one view's pass: the bright pass, two blurs (across, then down) and
// the composite.
constexpr int kPostProcessDrawCalls = 6;

struct ViewData {
    Matrix4 view, projection, viewProjection;
    Vector3 cameraPosition;
    int viewport[4] = {0, 0, 1, 1}; // x, y, width, height in pixels of the world's target
    int clearFlags = 1;             // Camera::ClearFlags
    Color clearColor;
    Color skyColor, horizonColor, groundColor;
    Color ambient;
    Vector3 lightDirection{0, -1, 0}; // the way the light travels
    Color lightColor{1, 1, 1, 1};
    std::vector<LocalLight> lights; // nearest first, at most the level's maxLights
    bool fog = false;
    Color fogColor;
    float fogStart = 0, fogEnd = 1;
    bool shadows = false;
    int shadowMapSize = 0;
    Matrix4 lightViewProjection;
    std::vector<DrawItem> opaque;      // sorted by mesh and texture
    std::vector<DrawItem> transparent; // sorted far to near
    std::vector<ParticleVertex> particles;   // triangles, drawn over the scene with alpha blending
    std::vector<ParticleVertex> glow;        // triangles, additive
    std::vector<ColorVertex> lines;          // pairs
    PostProcess post;
};

// Interface drawing in window pixels (origin top left), drawn after the world.
struct UiVertex {
    float x, y;
    float u, v;
    std::uint8_t r, g, b, a;
};
struct UiBatch {
    TextureData* texture = nullptr; // none: white
    std::uint32_t first = 0;        // first vertex
    std::uint32_t count = 0;        // vertices (triangles)
    int clip[4] = {0, 0, 0, 0};     // scissor x, y (top left), width, height; width 0: none
};

struct FrameData {
    int width = 1, height = 1;      // window pixels
    int worldWidth = 1, worldHeight = 1; // the world's target (resolution scale)
    RenderOptions options;
    std::vector<ViewData> views;    // in camera depth order
    std::size_t viewCount = 0;      // views in use (the vector keeps its storage)
    Color emptyColor{0.05f, 0.05f, 0.07f, 1}; // the screen without any camera
    std::vector<UiVertex> uiVertices;
    std::vector<UiBatch> uiBatches;
};

struct DeviceStats {
    long long frames = 0;
    long long drawCalls = 0;
    long long instances = 0;
    long long triangles = 0;
    long long uploads = 0;
    long long postPasses = 0; // views drawn through the post-processing pass
};

class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    virtual void submit(const FrameData& frame) = 0;
    virtual const DeviceStats& stats() const = 0;
    virtual std::string description() const = 0;
};

// Counts what a GPU would be asked to do, batching as the real device does.
class NullDevice final : public RenderDevice {
public:
    void submit(const FrameData& frame) override;
    const DeviceStats& stats() const override { return stats_; }
    std::string description() const override { return "null device"; }
    const DeviceStats& lastFrame() const { return last_; }

private:
    DeviceStats stats_, last_;
    std::unordered_map<std::uint32_t, std::uint32_t> uploaded_; // resource id -> version
};

// A process-wide identity for a mesh or texture the first time a device meets it;
// each device keeps its own copies under these ids.
std::uint32_t resourceId(std::uint32_t& deviceId);

// Batching rule shared by the devices: two neighbouring opaque items draw in one
// instanced call when they share mesh, texture and flags.
inline bool sameBatch(const DrawItem& a, const DrawItem& b) {
    return a.mesh == b.mesh && a.texture == b.texture && a.flags == b.flags && a.uvScale == b.uvScale;
}

} // namespace Tolvane::Platform
