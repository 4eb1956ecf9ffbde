/*
 * Builds a frame from the live components and hands it to a device. Each world with an active
 * camera gets a view, ordered by camera depth; culling by layer, distance and frustum fills its
 * lists, which are then sorted for batching or blending. The frame and its views are reused, so
 * whatever a view holds must be reset or overwritten on each build. The null device walks the same
 * lists and counts the work without drawing.
 */
#include "platform/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/base/Log.h"
#include "platform/engine/Core.h"

namespace Tolvane::Platform {

namespace {

struct Plane {
    float a, b, c, d;
};

// The six planes of a view-projection (OpenGL clip space), pointing inwards.
void frustumPlanes(const Matrix4& m, Plane (&p)[6]) {
    // Matrices are indexed column first, so a row is gathered across the four columns.
    auto row = [&](int r) { return Plane{m.m[0][r], m.m[1][r], m.m[2][r], m.m[3][r]}; };
    Plane r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    auto add = [](Plane x, Plane y, float s) { return Plane{x.a + s * y.a, x.b + s * y.b, x.c + s * y.c, x.d + s * y.d}; };
    // A point is inside when -w <= x <= w, and likewise for y and z. For the left side x + w >= 0,
    // which is row 3 plus row 0; the right side subtracts instead.
    p[0] = add(r3, r0, 1);
    p[1] = add(r3, r0, -1);
    p[2] = add(r3, r1, 1);
    p[3] = add(r3, r1, -1);
    p[4] = add(r3, r2, 1);
    p[5] = add(r3, r2, -1);
    for (auto& q : p) {
        // Unit normals make the plane equation a distance in metres, which sphereVisible needs to
        // compare with a radius.
        float len = std::sqrt(q.a * q.a + q.b * q.b + q.c * q.c);
        if (len > 0) q = {q.a / len, q.b / len, q.c / len, q.d / len};
    }
}

// Rejects a sphere only when it lies wholly behind one plane. One just outside a corner of the
// view may pass, which costs a draw but loses nothing visible.
bool sphereVisible(const Plane (&p)[6], Vector3 c, float r) {
    for (const auto& q : p)
        if (q.a * c.x + q.b * c.y + q.c * c.z + q.d < -r) return false;
    return true;
}

// The longest axis of the matrix. A box scaled by (2, 1, 4) gives 4, so its bounding sphere still
// encloses it.
float maxScale(const Matrix4& m) {
    auto len = [&](int c) { return std::sqrt(m.m[c][0] * m.m[c][0] + m.m[c][1] * m.m[c][1] + m.m[c][2] * m.m[c][2]); };
    return std::max(len(0), std::max(len(1), len(2)));
}

std::uint8_t c8(float v) { return static_cast<std::uint8_t>(Mathf::clamp01(v) * 255.0f + 0.5f); }

Matrix4 lookMatrix(Vector3 eye, Vector3 forward) {
    // An up vector parallel to the forward gives no usable rotation, so steep directions, such as
    // a sun overhead, take z as up.
    Vector3 up = std::abs(forward.y) > 0.99f ? Vector3{0, 0, 1} : Vector3{0, 1, 0};
    return Matrix4::trs(eye, Quaternion::lookRotation(forward, up), Vector3::one()).inverse();
}

Matrix4 orthoMatrix(float halfW, float halfH, float n, float f) {
    Matrix4 p;
    p.m[0][0] = 1.0f / halfW;
    p.m[1][1] = 1.0f / halfH;
    // The view looks along positive z, hence the positive sign: z = n lands on -1 and z = f on 1.
    p.m[2][2] = 2.0f / (f - n);
    p.m[3][2] = -(f + n) / (f - n);
    p.m[3][3] = 1;
    return p;
}

} // namespace

void Renderer::forceOptions(const RenderOptions* options) {
    forced_ = options != nullptr;
    // The options are copied, so the caller's object need not outlive the call; null returns to
    // the current quality level.
    if (options) forcedOptions_ = *options;
}

void Renderer::build(int width, int height, FrameData& out) {
    stats_ = {};
    out.width = std::max(1, width);
    out.height = std::max(1, height);
    out.options = forced_ ? forcedOptions_ : RenderOptions::current();
    // A 1280 x 720 window at 0.75 gives a world target of 960 x 540; the interface keeps window
    // pixels.
    float scale = Mathf::clamp(out.options.resolutionScale, 0.1f, 1.0f);
    out.worldWidth = std::max(1, static_cast<int>(std::lround(out.width * scale)));
    out.worldHeight = std::max(1, static_cast<int>(std::lround(out.height * scale)));

    cameras_.clear();
    if (Engine::exists()) {
        auto consider = [&](World* w) {
            if (!w) return;
            if (Camera* c = Camera::activeIn(w))
                if (std::find(cameras_.begin(), cameras_.end(), c) == cameras_.end()) cameras_.push_back(c);
        };
        for (std::size_t i = 0; i < Worlds::count(); ++i) consider(Worlds::at(i));
        consider(Worlds::persistent());
    }
    // Stable, so cameras of equal depth keep the order of their worlds, with the persistent world
    // last.
    std::stable_sort(cameras_.begin(), cameras_.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    // Logged once per spell without a camera; the flag resets as soon as one is found.
    if (cameras_.empty() && !reportedNoCamera_ && Engine::exists() && Worlds::count() > 0) {
        Log::info("Renderer: no camera in the loaded worlds; the screen stays empty");
        reportedNoCamera_ = true;
    }
    if (!cameras_.empty()) reportedNoCamera_ = false;

    // Grows but never shrinks, so the lists inside keep their storage. Entries from viewCount on
    // are stale and must not be read.
    if (out.views.size() < cameras_.size()) out.views.resize(cameras_.size());
    out.viewCount = cameras_.size();
    for (std::size_t i = 0; i < cameras_.size(); ++i) buildView(*cameras_[i], out.worldWidth, out.worldHeight, out.options, out.views[i]);
    stats_.cameras = static_cast<int>(cameras_.size());

    out.uiVertices.clear();
    out.uiBatches.clear();
    if (ui_) ui_(out);
}

void Renderer::render(RenderDevice& device, int width, int height) {
    build(width, height, frame_);
    device.submit(frame_);
    // Must follow build, which copies the debug lines into the views; expired lines are removed
    // here.
    DebugDraw::frameDrawn();
}

void Renderer::buildView(Camera& cam, int width, int height, const RenderOptions& o, ViewData& v) {
    v.opaque.clear();
    v.transparent.clear();
    v.particles.clear();
    v.glow.clear();
    v.lines.clear();

    int vx = static_cast<int>(std::lround(Mathf::clamp01(cam.viewportPosition.x) * width));
    int vy = static_cast<int>(std::lround(Mathf::clamp01(cam.viewportPosition.y) * height));
    int vw = std::max(1, static_cast<int>(std::lround(Mathf::clamp01(cam.viewportSize.x) * width)));
    int vh = std::max(1, static_cast<int>(std::lround(Mathf::clamp01(cam.viewportSize.y) * height)));
    // Cut to the target's edge: on a width of 960, position 0.5 and size 0.75 give x 480 and width
    // 720, cut to 480. The minimum of 1 below keeps the aspect division valid.
    v.viewport[0] = vx, v.viewport[1] = vy, v.viewport[2] = std::min(vw, width - vx), v.viewport[3] = std::min(vh, height - vy);
    v.viewport[2] = std::max(1, v.viewport[2]);
    v.viewport[3] = std::max(1, v.viewport[3]);

    const GameObject& camObj = cam.gameObject();
    v.cameraPosition = camObj.position();
    v.view = cam.viewMatrix();
    v.projection = cam.projectionMatrix(static_cast<float>(v.viewport[2]) / v.viewport[3]);
    v.viewProjection = v.projection * v.view;
    v.clearFlags = static_cast<int>(cam.clearFlags);
    v.clearColor = cam.backgroundColor;
    // Reset first, since the reused view may still hold another camera's settings; the pass needs
    // both a layer and a volume.
    v.post = {};
    if (PostProcessLayer::of(cam))
        if (PostProcessVolume* volume = PostProcessVolume::forCamera(cam)) v.post = volume->settings();

    const RenderSettings* rs = RenderSettings::current();
    const RenderSettings& s = rs ? *rs : RenderSettings::defaults();
    v.skyColor = s.skyColor;
    v.horizonColor = s.horizonColor;
    v.groundColor = s.groundColor;
    v.ambient = s.ambientColor;
    v.fog = o.fog && s.fog;
    v.fogColor = s.fogColor;
    v.fogStart = s.fogStart;
    // Keeps the fog's range above zero: start 80 with end 50 becomes 80 to 80.1.
    v.fogEnd = std::max(s.fogStart + 0.1f, s.fogEnd);

    Light* sun = Light::sun();
    if (sun) {
        v.lightDirection = sun->gameObject().forward().normalized();
        float k = std::max(0.0f, sun->intensity);
        v.lightColor = {sun->color.r * k, sun->color.g * k, sun->color.b * k, 1};
    } else {
        // A world without a light still shows its shapes.
        v.lightDirection = Vector3{0.35f, -1.0f, 0.45f}.normalized();
        v.lightColor = {0.85f, 0.85f, 0.82f, 1};
    }
    if (v.lightDirection.sqrMagnitude() < 1e-6f) v.lightDirection = {0, -1, 0};

    float farthest = std::min(cam.farClipPlane, o.drawDistance);
    Vector3 camForward = camObj.forward();

    v.shadows = o.shadows && sun && sun->shadows && o.shadowMapSize > 0;
    v.shadowMapSize = v.shadows ? o.shadowMapSize : 0;
    if (v.shadows) {
        // The map covers a square box centred half the reach ahead of the camera. A reach of 80
        // gives a radius of 40 and, at 2048 texels, about 0.04 m per texel.
        float reach = std::min(o.shadowDistance, farthest);
        float radius = reach * 0.5f;
        Vector3 centre = v.cameraPosition + camForward * radius;
        // Snap the centre to shadow texels so that edges do not crawl as the camera moves.
        float texel = 2 * radius / o.shadowMapSize;
        // Rotation only: in this space x and y run across the shadow map, so rounding them moves
        // the box by whole texels.
        Matrix4 rot = lookMatrix({0, 0, 0}, v.lightDirection);
        Vector3 lc = rot.multiplyPoint(centre);
        lc.x = std::floor(lc.x / texel) * texel;
        lc.y = std::floor(lc.y / texel) * texel;
        centre = rot.inverse().multiplyPoint(lc);
        // Three radii back with a depth of six puts the centre mid-range, leaving room for casters
        // between the light and the box.
        Vector3 eye = centre - v.lightDirection * (radius * 3);
        v.lightViewProjection = orthoMatrix(radius, radius, 0.1f, radius * 6) * lookMatrix(eye, v.lightDirection);
    }

    Plane planes[6];
    frustumPlanes(v.viewProjection, planes);
    const std::uint32_t mask = static_cast<std::uint32_t>(cam.cullingMask);

    // Spot and point lights whose reach is in view, nearest first.
    v.lights.clear();
    const int lightBudget = std::clamp(o.maxLights, 0, kMaxLocalLights);
    if (lightBudget > 0) {
        for (Light* l : Light::all()) {
            if (l->lightType == Light::Type::Directional || l->intensity <= 0 || l->range <= 0) continue;
            const GameObject& lo = l->gameObject();
            // Masking to 0..31 keeps the shift defined for any layer number.
            if (!((mask >> (lo.layer() & 31)) & 1u)) continue;
            Vector3 p = lo.position();
            // Measured to the near edge of the light's reach: 410 m away with range 20 still
            // counts at a limit of 400.
            if ((p - v.cameraPosition).magnitude() - l->range > farthest || !sphereVisible(planes, p, l->range)) continue;
            LocalLight ll;
            ll.position = p;
            ll.direction = lo.forward().normalized();
            float k = l->intensity;
            ll.color = {l->color.r * k, l->color.g * k, l->color.b * k, 1};
            ll.range = l->range;
            if (l->lightType == Light::Type::Spot) {
                // The angle is the full cone: 30 degrees gives an outer edge at 15 and a fade
                // starting at 10.5. Point lights keep -1 in both cosines, which marks them as
                // such.
                float half = std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f * kDeg2Rad;
                ll.cosOuter = std::cos(half);
                ll.cosInner = std::cos(half * 0.7f);
            }
            v.lights.push_back(ll);
        }
        std::sort(v.lights.begin(), v.lights.end(), [&](const LocalLight& a, const LocalLight& b) {
            return (a.position - v.cameraPosition).sqrMagnitude() < (b.position - v.cameraPosition).sqrMagnitude();
        });
        // Only after the sort, so the lights dropped are the farthest.
        if (static_cast<int>(v.lights.size()) > lightBudget) v.lights.resize(lightBudget);
    }

    for (MeshRenderer* r : MeshRenderer::all()) {
        const GameObject& go = r->gameObject();
        if (!((mask >> (go.layer() & 31)) & 1u)) {
            ++stats_.culled;
            continue;
        }
        // The draw item borrows this pointer, so the mesh must stay alive until the frame is
        // submitted. The same holds for the texture.
        MeshData* mesh = r->meshData().get();
        if (mesh->indices.empty()) continue;
        Matrix4 model = go.localToWorldMatrix();
        // Size applies first, then the centre offset, then the object's own transform; the product
        // is skipped when both are neutral.
        if (!(r->center == Vector3{0, 0, 0}) || !(r->size == Vector3{1, 1, 1}))
            model = model * Matrix4::trs(r->center, Quaternion::identity(), r->size);
        const Bounds& b = mesh->bounds();
        Vector3 centre = model.multiplyPoint(b.center);
        float radius = b.radius() * maxScale(model);
        float dist = (centre - v.cameraPosition).magnitude();
        if (dist - radius > farthest || !sphereVisible(planes, centre, radius)) {
            ++stats_.culled;
            continue;
        }
        DrawItem item;
        item.mesh = mesh;
        const SharedTexture& t = r->textureData();
        item.texture = t.get();
        item.model = model;
        item.color = r->color;
        item.uvScale = r->textureScale;
        item.flags = (r->unlit ? DrawUnlit : 0u) | (r->castShadows ? DrawCastShadows : 0u) |
                     (r->receiveShadows ? DrawReceiveShadows : 0u);
        item.distance = dist;
        if (r->transparent()) {
            item.flags |= DrawTransparent;
            v.transparent.push_back(item);
        } else {
            v.opaque.push_back(item);
        }
    }
    // The pointer order itself means nothing; it brings equal meshes and textures together so that
    // neighbours can share an instanced call.
    std::sort(v.opaque.begin(), v.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.texture != b.texture) return a.texture < b.texture;
        return a.flags < b.flags;
    });
    // Blending needs what lies behind drawn first; the distance is taken to the centre of the
    // bounds.
    std::sort(v.transparent.begin(), v.transparent.end(), [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
    // Added up over the views, so an object seen by two cameras counts twice.
    stats_.visible += static_cast<int>(v.opaque.size() + v.transparent.size());

    // Particles: camera-facing quads, systems far to near, within the level's budget.
    Quaternion camRot = camObj.rotation();
    Vector3 right = camRot * Vector3::right(), up = camRot * Vector3::up();
    struct SystemAt {
        ParticleSystem* ps;
        float dist;
    };
    std::vector<SystemAt> systems;
    for (ParticleSystem* ps : ParticleSystem::all()) {
        if (ps->particleCount() == 0) continue;
        if (!((mask >> (ps->gameObject().layer() & 31)) & 1u)) continue;
        float d = (ps->gameObject().position() - v.cameraPosition).magnitude();
        if (d > farthest) continue;
        systems.push_back({ps, d});
    }
    std::sort(systems.begin(), systems.end(), [](const SystemAt& a, const SystemAt& b) { return a.dist > b.dist; });
    // Counted afresh for each view and spent on far systems first: with 300 left and two systems
    // of 200, the nearer one draws 100.
    int budget = std::max(0, o.maxParticles);
    for (const SystemAt& s : systems) {
        auto& out = s.ps->additive ? v.glow : v.particles;
        for (const Particle& p : s.ps->particles()) {
            if (budget <= 0) break;
            // Runs from 0 at birth to 1 at death, so lifetime must be above zero. Sizes 0.5 to 2
            // at half life give 1.25, halved to 0.625 because corners extend both ways from the
            // position.
            float t = p.age / p.lifetime;
            float size = Mathf::lerp(s.ps->startSize, s.ps->endSize, t) * 0.5f;
            Color c = Color::lerp(s.ps->color, s.ps->endColor, t);
            float ang = p.spin * p.age;
            float cs = std::cos(ang), sn = std::sin(ang);
            // Turns the camera's right and up within the screen plane, so a spinning quad still
            // faces the camera.
            Vector3 rx = (right * cs + up * sn) * size, ry = (up * cs - right * sn) * size;
            Vector3 q[4] = {p.position - rx - ry, p.position + rx - ry, p.position + rx + ry, p.position - rx + ry};
            const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            // Two triangles sharing the diagonal 0-2, written as six vertices without indices.
            const int order[6] = {0, 1, 2, 0, 2, 3};
            for (int k : order)
                out.push_back({q[k].x, q[k].y, q[k].z, uv[k][0], uv[k][1], c8(c.r), c8(c.g), c8(c.b), c8(c.a)});
            --budget;
            ++stats_.particles;
        }
    }

    const double now = Engine::exists() ? Time::time() : 0.0;
    for (const auto& l : DebugDraw::lines()) {
        // A line not yet drawn passes even when its time is up, which gives zero-duration lines
        // their one frame. The flag is left alone here, so every view gets the line.
        if (l.drawn && now >= l.until) continue; // its time is up
        std::uint8_t r = c8(l.color.r), g = c8(l.color.g), b = c8(l.color.b), a = c8(l.color.a);
        v.lines.push_back({l.from.x, l.from.y, l.from.z, r, g, b, a});
        v.lines.push_back({l.to.x, l.to.y, l.to.z, r, g, b, a});
        ++stats_.lines;
    }
}

// ---------------------------------------------------------------- null device

std::uint32_t resourceId(std::uint32_t& deviceId) {
    static std::uint32_t next = 1;
    // Zero means no id yet; the new id is written back into the resource, so later calls return
    // the same one.
    if (deviceId == 0) deviceId = next++;
    return deviceId;
}

void NullDevice::submit(const FrameData& f) {
    last_ = {};
    last_.frames = 1;
    auto upload = [&](auto* resource) {
        if (!resource) return;
        std::uint32_t id = resourceId(resource->deviceId);
        // Inserts only an unknown id. A resource first met at version 3 counts one upload, none
        // while it stays at 3, and another at 4.
        auto [it, fresh] = uploaded_.try_emplace(id, resource->version);
        if (fresh || it->second != resource->version) {
            it->second = resource->version;
            ++last_.uploads;
        }
    };
    for (std::size_t vi = 0; vi < f.viewCount; ++vi) {
        const ViewData& v = f.views[vi];
        auto batches = [&](const std::vector<DrawItem>& items, bool castersOnly) {
            const DrawItem* prev = nullptr;
            for (const DrawItem& it : items) {
                // Skipped items leave prev alone, so casters on either side of a non-caster can
                // still share a call.
                if (castersOnly && !(it.flags & DrawCastShadows)) continue;
                if (!prev || !sameBatch(*prev, it)) {
                    upload(it.mesh);
                    upload(it.texture);
                    ++last_.drawCalls;
                }
                ++last_.instances;
                last_.triangles += static_cast<long long>(it.mesh->triangleCount());
                prev = &it;
            }
        };
        // The shadow pass walks the opaque list again, so a visible caster counts twice in
        // instances and triangles.
        if (v.shadows) batches(v.opaque, true);
        batches(v.opaque, false);
        // One call per item without batching, keeping the far to near order.
        for (const DrawItem& it : v.transparent) {
            upload(it.mesh);
            upload(it.texture);
            ++last_.drawCalls;
            ++last_.instances;
            last_.triangles += static_cast<long long>(it.mesh->triangleCount());
        }
        if (!v.particles.empty()) ++last_.drawCalls;
        if (!v.glow.empty()) ++last_.drawCalls;
        if (!v.lines.empty()) ++last_.drawCalls;
        if (v.post.enabled) {
            ++last_.postPasses;
            last_.drawCalls += kPostProcessDrawCalls;
        }
        // Three vertices a triangle, so two for each particle; lines add none.
        last_.triangles += static_cast<long long>((v.particles.size() + v.glow.size()) / 3);
    }
    for (const UiBatch& b : f.uiBatches) {
        upload(b.texture);
        ++last_.drawCalls;
        last_.triangles += b.count / 3;
    }
    // last_ holds this frame alone, while stats_ sums every frame submitted.
    stats_.frames += last_.frames;
    stats_.drawCalls += last_.drawCalls;
    stats_.instances += last_.instances;
    stats_.triangles += last_.triangles;
    stats_.uploads += last_.uploads;
    stats_.postPasses += last_.postPasses;
}

} // namespace Tolvane::Platform
