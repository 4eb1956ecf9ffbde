/*
 * Draws whole frames with OpenGL: GlDevice::submit clears the world target, draws each view into
 * it, stretches it to the window if the sizes differ, and puts the interface on top. A view with
 * post-processing goes through targets of its own and is composited back. Meshes and textures are
 * uploaded when a draw first needs them or their version changes, and are dropped after long
 * disuse. GL state carries over from step to step, so each pass sets what it depends on, and depth
 * writes are left on for the next clear. The context must be current for these calls, and init has
 * to succeed before submit.
 */
#include "platform/render/GlDevice.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_map>

#include "platform/base/Log.h"

namespace Tolvane::Platform {

namespace {

// ---------------------------------------------------------------- shaders

const char* kLitVs = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 i_m0;
layout(location = 5) in vec4 i_m1;
layout(location = 6) in vec4 i_m2;
layout(location = 7) in vec4 i_m3;
layout(location = 8) in vec4 i_color;
layout(location = 9) in vec4 i_extra; // uv scale x, y; unlit; receives shadows
uniform mat4 u_viewProj;
uniform mat4 u_lightViewProj;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_shadow;
out vec2 v_flags;
void main() {
    mat4 model = mat4(i_m0, i_m1, i_m2, i_m3);
    vec4 world = model * vec4(a_pos, 1.0);
    mat3 nm = transpose(inverse(mat3(model)));
    v_world = world.xyz;
    v_normal = normalize(nm * a_normal);
    v_uv = a_uv * i_extra.xy;
    v_color = a_color * i_color;
    v_shadow = u_lightViewProj * world;
    v_flags = i_extra.zw;
    gl_Position = u_viewProj * world;
}
)";

// Lights a surface from the sun, the sky and the local lights, then applies fog. Unlit items skip
// the lighting but still get the fog. A local light fades linearly, so one with a range of 20 has
// 0.75 of its strength at 5, and a cosOuter of -1 or less turns the cone off. setLights fills the
// light arrays, so their size of 8 must hold kMaxLocalLights entries. Points outside the shadow
// map count as lit, and the bias grows from 0.0008 to 0.0028 as the light grazes the surface.
const char* kLitFs = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_shadow;
in vec2 v_flags;
uniform sampler2D u_tex;
uniform sampler2DShadow u_shadowMap;
uniform int u_useTexture;
uniform int u_shadows;
uniform float u_shadowTexel;
uniform vec3 u_lightDir;
uniform vec3 u_lightColor;
uniform vec3 u_ambient;
uniform vec3 u_cameraPos;
uniform vec3 u_fog; // enabled, start, end
uniform vec3 u_fogColor;
uniform int u_lightCount;
uniform vec3 u_lightPos[8];
uniform vec3 u_lightAxis[8];
uniform vec3 u_lightTint[8];
uniform vec3 u_lightCone[8]; // range, cos outer, cos inner
out vec4 o_color;
vec3 localLights(vec3 n) {
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 8; ++i) {
        if (i >= u_lightCount) break;
        vec3 to = u_lightPos[i] - v_world;
        float d = length(to);
        vec3 l = to / max(d, 0.0001);
        float fall = clamp(1.0 - d / u_lightCone[i].x, 0.0, 1.0);
        float cone = 1.0;
        if (u_lightCone[i].y > -1.0)
            cone = smoothstep(u_lightCone[i].y, u_lightCone[i].z, dot(-l, u_lightAxis[i]));
        // Half-Lambert: the road a headlight grazes still reads as lit.
        float wrap = 0.5 * dot(n, l) + 0.5;
        sum += u_lightTint[i] * wrap * wrap * fall * cone;
    }
    return sum;
}
float shadowFactor(vec3 n) {
    vec3 p = v_shadow.xyz / v_shadow.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float bias = 0.0008 + 0.002 * (1.0 - abs(dot(n, u_lightDir)));
    float s = 0.0;
    for (int y = -1; y <= 1; y += 2)
        for (int x = -1; x <= 1; x += 2)
            s += texture(u_shadowMap, vec3(p.xy + vec2(float(x), float(y)) * 0.5 * u_shadowTexel, p.z - bias));
    return s * 0.25;
}
void main() {
    vec4 base = v_color;
    if (u_useTexture != 0) base *= texture(u_tex, v_uv);
    vec3 rgb = base.rgb;
    if (v_flags.x < 0.5) {
        vec3 n = normalize(v_normal);
        if (!gl_FrontFacing) n = -n;
        float ndl = max(dot(n, -u_lightDir), 0.0);
        float sh = (u_shadows != 0 && v_flags.y > 0.5) ? shadowFactor(n) : 1.0;
        // A little sky light from above keeps shaded sides readable.
        float sky = 0.5 + 0.5 * n.y;
        rgb = base.rgb * (u_ambient * (0.6 + 0.4 * sky) + u_lightColor * ndl * sh + localLights(n));
    }
    if (u_fog.x > 0.5) {
        float d = length(v_world - u_cameraPos);
        float f = clamp((d - u_fog.y) / max(0.001, u_fog.z - u_fog.y), 0.0, 1.0);
        rgb = mix(rgb, u_fogColor, f);
    }
    o_color = vec4(rgb, base.a);
}
)";

// Uses the same attribute locations as the lit shader, because both draw from the same vertex
// arrays.
const char* kDepthVs = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 4) in vec4 i_m0;
layout(location = 5) in vec4 i_m1;
layout(location = 6) in vec4 i_m2;
layout(location = 7) in vec4 i_m3;
uniform mat4 u_lightViewProj;
void main() {
    gl_Position = u_lightViewProj * (mat4(i_m0, i_m1, i_m2, i_m3) * vec4(a_pos, 1.0));
}
)";

// The shadow framebuffer has no colour buffer, so this colour goes nowhere; the depth is what the
// pass is for.
const char* kDepthFs = R"(
precision mediump float;
out vec4 o_color;
void main() { o_color = vec4(1.0); }
)";

// Passes the corner on as clip coordinates, from which the fragment shader works out the viewing
// direction.
const char* kSkyVs = R"(
layout(location = 0) in vec2 a_pos;
out vec2 v_ndc;
void main() {
    v_ndc = a_pos;
    gl_Position = vec4(a_pos, 0.9999, 1.0);
}
)";

// Carries the pixel back to the near and the far plane and takes the direction between the two
// points, so the sky follows the camera's rotation and field of view. The sky colour is reached at
// a height of 0.45 and the ground colour at 0.08 below the horizon. Fog covers at most 60%, at the
// horizon, and is gone at 0.25 above or below.
const char* kSkyFs = R"(
precision highp float;
in vec2 v_ndc;
uniform mat4 u_invViewProj;
uniform vec3 u_sky;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform vec3 u_fog; // enabled, start, end
uniform vec3 u_fogColor;
out vec4 o_color;
void main() {
    vec4 a = u_invViewProj * vec4(v_ndc, -1.0, 1.0);
    vec4 b = u_invViewProj * vec4(v_ndc, 1.0, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
    vec3 c = dir.y >= 0.0 ? mix(u_horizon, u_sky, smoothstep(0.0, 0.45, dir.y))
                          : mix(u_horizon, u_ground, smoothstep(0.0, 0.08, -dir.y));
    if (u_fog.x > 0.5) c = mix(c, u_fogColor, 0.6 * (1.0 - smoothstep(0.0, 0.25, abs(dir.y))));
    o_color = vec4(c, 1.0);
}
)";

// Positions arrive in world space, so there is no model matrix; the world position is passed on
// for the fog.
const char* kParticleVs = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_viewProj;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_world;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_world = a_pos;
    gl_Position = u_viewProj * vec4(a_pos, 1.0);
}
)";

// Draws a soft round spot without a texture: full strength out to 0.45 of the radius, nothing at
// the edge. The corners of a quad, at a radius of about 1.41, are discarded.
const char* kParticleFs = R"(
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
in vec3 v_world;
uniform vec3 u_cameraPos;
uniform vec3 u_fog;
uniform vec3 u_fogColor;
out vec4 o_color;
void main() {
    float r = length(v_uv * 2.0 - 1.0);
    float a = v_color.a * (1.0 - smoothstep(0.45, 1.0, r));
    if (a <= 0.003) discard;
    vec3 rgb = v_color.rgb;
    if (u_fog.x > 0.5) {
        float d = length(v_world - u_cameraPos);
        rgb = mix(rgb, u_fogColor, clamp((d - u_fog.y) / max(0.001, u_fog.z - u_fog.y), 0.0, 1.0));
    }
    o_color = vec4(rgb, a);
}
)";

// Lines are already in world space and take neither light nor fog.
const char* kLineVs = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec4 a_color;
uniform mat4 u_viewProj;
out vec4 v_color;
void main() {
    v_color = a_color;
    gl_Position = u_viewProj * vec4(a_pos, 1.0);
}
)";

const char* kLineFs = R"(
precision mediump float;
in vec4 v_color;
out vec4 o_color;
void main() { o_color = v_color; }
)";

// Turns pixels with y down into clip space: on an 800 x 600 screen (0, 0) becomes (-1, 1) and
// (800, 600) becomes (1, -1).
const char* kUiVs = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

// Single-channel textures are uploaded as red, so their coverage is read from t.r and the colour
// comes from the vertex. Other textures are tinted by it.
const char* kUiFs = R"(
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_tex;
uniform int u_alphaOnly;
out vec4 o_color;
void main() {
    vec4 t = texture(u_tex, v_uv);
    o_color = u_alphaOnly != 0 ? vec4(v_color.rgb, v_color.a * t.r) : v_color * t;
}
)";

// ---------------------------------------------------------------- post-processing

// A full-screen triangle (the sky's); the passes find their texels from gl_FragCoord.
const char* kPostVs = R"(
layout(location = 0) in vec2 a_pos;
void main() { gl_Position = vec4(a_pos, 0.0, 1.0); }
)";

// The parts brighter than the threshold, at half size: four bilinear taps cover the
// 4 x 4 pixels under a glow texel. Taps outside the view count as dark.
const char* kBrightFs = R"(
precision highp float;
uniform sampler2D u_scene;
uniform vec2 u_sceneTexel;
uniform vec2 u_outSize;
uniform vec4 u_rect; // the view in texture coordinates: left, bottom, right, top
uniform float u_threshold;
out vec4 o_color;
vec3 tap(vec2 uv) {
    if (uv.x < u_rect.x || uv.y < u_rect.y || uv.x > u_rect.z || uv.y > u_rect.w) return vec3(0.0);
    vec3 c = texture(u_scene, uv).rgb;
    float l = max(c.r, max(c.g, c.b));
    return c * (max(l - u_threshold, 0.0) / max(l, 0.0001));
}
void main() {
    vec2 uv = gl_FragCoord.xy / u_outSize;
    vec2 d = u_sceneTexel;
    vec3 c = tap(uv + vec2(-d.x, -d.y)) + tap(uv + vec2(d.x, -d.y)) + tap(uv + vec2(-d.x, d.y)) + tap(uv + d);
    o_color = vec4(0.25 * c, 1.0);
}
)";

// One direction of a nine-texel Gaussian in five taps (the outer pairs share a
// bilinear fetch); `u_step` is the distance between texels along the direction.
const char* kBlurFs = R"(
precision highp float;
uniform sampler2D u_src;
uniform vec2 u_step;
uniform vec2 u_outSize;
out vec4 o_color;
void main() {
    vec2 uv = gl_FragCoord.xy / u_outSize;
    vec2 a = u_step * 1.3846154, b = u_step * 3.2307692;
    vec3 c = texture(u_src, uv).rgb * 0.2270270;
    c += (texture(u_src, uv + a).rgb + texture(u_src, uv - a).rgb) * 0.3162162;
    c += (texture(u_src, uv + b).rgb + texture(u_src, uv - b).rgb) * 0.0702703;
    o_color = vec4(c, 1.0);
}
)";

// The view plus its glow, exposed, its highlights rolled off softly above 0.8 (below
// that the colours stay as drawn), then contrast about mid grey, saturation and a
// vignette towards the view's corners.
const char* kCompositeFs = R"(
precision highp float;
uniform sampler2D u_scene;
uniform sampler2D u_bloom;
uniform vec2 u_sceneSize;
uniform vec4 u_rect; // the view in pixels: x, y, width, height
uniform float u_bloomIntensity;
uniform float u_exposure;
uniform float u_contrast;
uniform float u_saturation;
uniform float u_vignette;
out vec4 o_color;
vec3 rollOff(vec3 c) {
    const float k = 0.8;
    vec3 over = max(c - k, 0.0);
    return min(c, vec3(k)) + (1.0 - k) * (1.0 - exp(-over / (1.0 - k)));
}
void main() {
    vec2 uv = gl_FragCoord.xy / u_sceneSize;
    vec3 c = texture(u_scene, uv).rgb + texture(u_bloom, uv).rgb * u_bloomIntensity;
    c = rollOff(max(c, 0.0) * u_exposure);
    c = (c - 0.5) * u_contrast + 0.5;
    float l = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = mix(vec3(l), c, u_saturation);
    vec2 p = (gl_FragCoord.xy - u_rect.xy) / u_rect.zw * 2.0 - 1.0;
    c *= 1.0 - u_vignette * smoothstep(0.5, 2.0, dot(p, p));
    o_color = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

// One drawn copy of a mesh, laid out as the shaders read it: the matrix in attributes 4 to 7,
// colour in 8 and extra in 9. A change here must be matched in fillInstance, pointInstances and
// the shaders.
struct Instance {
    float m[16];
    float color[4];
    float extra[4];
};
// 24 floats without padding; the attribute offsets rely on it.
static_assert(sizeof(Instance) == 96);

// Returns 0 with the driver's log in `error` on failure, and leaves `error` alone on success.
GLuint compile(GLenum type, const std::string& src, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        // One byte less than the buffer, which is zeroed, so the text is terminated.
        glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
        error = log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Looks up each uniform once and remembers the answer. A name the program does not use is
// remembered as -1, which glUniform calls ignore.
struct Program {
    GLuint id = 0;
    std::unordered_map<std::string, GLint> locations;
    GLint loc(const char* name) {
        auto it = locations.find(name);
        if (it != locations.end()) return it->second;
        GLint l = glGetUniformLocation(id, name);
        locations.emplace(name, l);
        return l;
    }
};

// The set functions write to the program in use, so `p` must be bound before they are called. The
// matrix goes up without transposing, in the order it has in memory.
void setMat4(Program& p, const char* name, const Matrix4& m) { glUniformMatrix4fv(p.loc(name), 1, GL_FALSE, &m.m[0][0]); }
void setVec3(Program& p, const char* name, float x, float y, float z) { glUniform3f(p.loc(name), x, y, z); }
void setColor3(Program& p, const char* name, Color c) { glUniform3f(p.loc(name), c.r, c.g, c.b); }

} // namespace

// Owns the GL objects and their caches. A name of 0 means not created yet, which is how the
// methods decide whether to generate or to reuse.
struct GlDevice::Impl {
    // Chooses the version line build puts before each shader.
    bool desktop = false;
    Program lit, depth, sky, particle, line, ui;
    Program bright, blur, composite;

    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        // The version of the data last uploaded; a difference from the source's version triggers a
        // new upload.
        std::uint32_t version = 0;
        long long lastUsed = 0;
    };
    struct GpuTexture {
        GLuint tex = 0;
        std::uint32_t version = 0;
        long long lastUsed = 0;
    };
    // Keyed by resource id, so the caches hold no pointers to the meshes and textures and can
    // outlive them until evictUnused runs.
    std::unordered_map<std::uint32_t, GpuMesh> meshes;
    std::unordered_map<std::uint32_t, GpuTexture> textures;
    // Counts submitted frames; the lastUsed stamps are compared with it.
    long long frame = 0;

    GLuint instanceVbo = 0;
    // Kept between views so that its memory is reused.
    std::vector<Instance> instances;
    GLuint skyVao = 0, skyVbo = 0;
    GLuint streamVao[3] = {0, 0, 0}, streamVbo[3] = {0, 0, 0}; // particles, lines, ui
    GLuint whiteTex = 0;

    // The world target at the resolution scale.
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    // The size the storage was made for, compared on each use to see whether it must be made
    // again.
    int sceneW = 0, sceneH = 0;
    // The shadow map.
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = 0;
    // Post-processing: the view's colour (half floats where the driver draws into
    // them) and depth at the world target's size, and two glow targets at half size.
    GLuint postFbo = 0, postColor = 0, postDepth = 0;
    GLuint glowFbo[2] = {0, 0}, glowTex[2] = {0, 0};
    int postW = 0, postH = 0, glowW = 0, glowH = 0;
    // Whether the last targets made hold half floats. It means something only while postFbo
    // exists.
    bool postHdr = false;
    bool postFailed = false;   // no complete targets at postW x postH: draw straight
    bool postReported = false; // that was logged (once for the device's life)
    bool failPost = false;     // tests: make the targets incomplete
    long long postLastUsed = 0;

    // Compiles and links one program. On a compile error nothing is left behind; on a link error
    // p.id stays set and the destructor deletes it.
    bool build(Program& p, const char* vs, const char* fs, std::string& error) {
        // GLSL requires the version line first, so the shader texts carry none and both dialects
        // share them.
        std::string head = desktop ? "#version 330 core\n" : "#version 300 es\n";
        std::string e;
        GLuint v = compile(GL_VERTEX_SHADER, head + vs, e);
        if (!v) {
            error = "vertex shader: " + e;
            return false;
        }
        GLuint f = compile(GL_FRAGMENT_SHADER, head + fs, e);
        if (!f) {
            glDeleteShader(v);
            error = "fragment shader: " + e;
            return false;
        }
        p.id = glCreateProgram();
        glAttachShader(p.id, v);
        glAttachShader(p.id, f);
        glLinkProgram(p.id);
        // The shaders stay alive while they are attached, so this leaves them to be freed with the
        // program.
        glDeleteShader(v);
        glDeleteShader(f);
        GLint ok = 0;
        glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetProgramInfoLog(p.id, sizeof log - 1, nullptr, log);
            error = std::string("link: ") + log;
            return false;
        }
        return true;
    }

    // Gives the GPU copy of a mesh, uploading it when it is new or its version has changed. The
    // names are kept across uploads, so only the contents are replaced. After an upload no vertex
    // array is bound, and callers must bind the one returned.
    GpuMesh& mesh(MeshData& m, DeviceStats& st) {
        std::uint32_t id = resourceId(m.deviceId);
        GpuMesh& g = meshes[id];
        // Stamped before the early return, so a mesh that is drawn without being uploaded again
        // still counts as in use.
        g.lastUsed = frame;
        if (g.vao && g.version == m.version) return g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
        }
        // Must come first: the index buffer binding and the attribute pointers below are recorded
        // in the bound vertex array.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(Vertex)), m.vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint32_t)), m.indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, px)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, nx)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
        glEnableVertexAttribArray(3);
        // Normalised, so a byte of 255 reaches the shader as 1.0.
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, r)));
        // These attributes advance once per instance instead of once per vertex. Their pointers
        // are left for pointInstances, which sets them before each draw.
        for (GLuint a = 4; a <= 9; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        glBindVertexArray(0);
        g.indexCount = static_cast<GLsizei>(m.indices.size());
        g.version = m.version;
        ++st.uploads;
        return g;
    }

    // Gives the GL texture for `t`, uploading it as mesh does. A cached texture is returned
    // without being bound, so the caller binds it. An upload replaces the binding of the active
    // unit.
    GLuint texture(TextureData* t, DeviceStats& st) {
        // White leaves colours unchanged when multiplied, so untextured draws can use the same
        // shader.
        if (!t) return whiteTex;
        std::uint32_t id = resourceId(t->deviceId);
        GpuTexture& g = textures[id];
        g.lastUsed = frame;
        if (g.tex && g.version == t->version) return g.tex;
        if (!g.tex) glGenTextures(1, &g.tex);
        glBindTexture(GL_TEXTURE_2D, g.tex);
        // Rows have no padding. With the default alignment of 4, a single-channel image 5 pixels
        // wide would be read as 8 bytes a row.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // glTexImage2D reads as much as the size says, so a short buffer must be caught here: 2 x
        // 2 in four channels needs 16 bytes. What does not pass becomes one white pixel.
        bool ok = t->width > 0 && t->height > 0 &&
                  t->pixels.size() >= static_cast<std::size_t>(t->width) * t->height * (t->alphaOnly ? 1 : 4);
        if (ok) {
            if (t->alphaOnly)
                glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, t->width, t->height, 0, GL_RED, GL_UNSIGNED_BYTE, t->pixels.data());
            else
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels.data());
        } else {
            const std::uint8_t white[4] = {255, 255, 255, 255};
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        }
        // Mipmaps are made for repeating, filtered textures. The others must use a minifying
        // filter without mipmaps, as a texture lacking the levels its filter needs is incomplete
        // and does not sample properly.
        bool mips = ok && t->repeat && t->filter;
        if (mips) glGenerateMipmap(GL_TEXTURE_2D);
        GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t->filter ? (mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR) : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t->filter ? GL_LINEAR : GL_NEAREST);
        g.version = t->version;
        ++st.uploads;
        return g.tex;
    }

    // Runs every 300 frames, so with a limit of 600 an unused resource goes 601 to 900 frames
    // after its last draw. One that is needed again later is simply uploaded anew.
    void evictUnused() {
        // Resources not drawn for a while (their world is gone) give their memory back.
        const long long keep = 600;
        // A remembered failure expires too, after which the targets may be tried again.
        if ((postFbo || postFailed) && frame - postLastUsed > keep) freePost();
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (frame - it->second.lastUsed > keep) {
                glDeleteVertexArrays(1, &it->second.vao);
                glDeleteBuffers(1, &it->second.vbo);
                glDeleteBuffers(1, &it->second.ibo);
                // erase returns the next entry, so the loop goes on without touching the removed
                // one.
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = textures.begin(); it != textures.end();) {
            if (frame - it->second.lastUsed > keep) {
                glDeleteTextures(1, &it->second.tex);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Makes the world target or gives it new storage when the size changes. Renderbuffers are
    // enough, because this picture is blitted and not sampled by a shader. Leaves sceneFbo bound
    // only if it did any work.
    void ensureScene(int w, int h) {
        if (sceneFbo && sceneW == w && sceneH == h) return;
        if (!sceneFbo) {
            glGenFramebuffers(1, &sceneFbo);
            glGenRenderbuffers(1, &sceneColor);
            glGenRenderbuffers(1, &sceneDepth);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
        sceneW = w;
        sceneH = h;
    }

    // Gives back the post-processing targets and forgets the size and the failure, so the next
    // ensurePost starts afresh. It also cleans up after a makePost that ended incomplete.
    void freePost() {
        if (postFbo) {
            glDeleteFramebuffers(1, &postFbo);
            glDeleteTextures(1, &postColor);
            glDeleteRenderbuffers(1, &postDepth);
            glDeleteFramebuffers(2, glowFbo);
            glDeleteTextures(2, glowTex);
        }
        postFbo = postColor = postDepth = 0;
        glowFbo[0] = glowFbo[1] = glowTex[0] = glowTex[1] = 0;
        postW = postH = glowW = glowH = 0;
        postFailed = false;
    }

    // Storage without contents for a colour target. Linear filtering is needed because the bright
    // and blur passes sample between texels; clamping keeps the glow from wrapping round to the
    // opposite edge.
    static void colourTexture(GLuint tex, int w, int h, bool hdr) {
        glBindTexture(GL_TEXTURE_2D, tex);
        if (hdr) glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, w, h, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
        else glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    // Makes the targets in one colour format; false when a framebuffer is incomplete.
    bool makePost(int w, int h, bool hdr) {
        glGenFramebuffers(1, &postFbo);
        glGenTextures(1, &postColor);
        glGenRenderbuffers(1, &postDepth);
        glGenFramebuffers(2, glowFbo);
        glGenTextures(2, glowTex);
        // Rounded up so the last odd column is covered: a width of 1281 gives 641.
        glowW = std::max(1, (w + 1) / 2);
        glowH = std::max(1, (h + 1) / 2);
        // A zero-sized colour texture leaves the framebuffer incomplete, as a driver
        // that cannot draw into the format would.
        colourTexture(postColor, failPost ? 0 : w, failPost ? 0 : h, hdr);
        glBindRenderbuffer(GL_RENDERBUFFER, postDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, postFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, postColor, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, postDepth);
        // The result holds for the view target and both glow targets together. On failure the
        // objects are left for the caller to free.
        bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        for (int i = 0; i < 2; ++i) {
            colourTexture(glowTex[i], glowW, glowH, hdr);
            glBindFramebuffer(GL_FRAMEBUFFER, glowFbo[i]);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, glowTex[i], 0);
            complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        }
        // Leaves framebuffer 0 bound, so callers must bind their own target again.
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return complete;
    }

    // The targets for a world target of w x h (made again when the size changes);
    // false when the driver gives no complete ones (logged once), and the view is drawn
    // without post-processing.
    bool ensurePost(int w, int h) {
        // Stamped even when the targets have failed, so evictUnused does not clear the failure
        // while views keep asking.
        postLastUsed = frame;
        // A failure is remembered for its size, which avoids building the targets again for each
        // view of each frame. A new size gets a new try.
        if (postW == w && postH == h && (postFbo || postFailed)) return !postFailed;
        freePost();
        // Half floats first, since they keep values above 1 for the glow and the roll-off; plain
        // bytes are the second choice.
        bool ok = makePost(w, h, true);
        postHdr = ok;
        if (!ok) {
            freePost();
            ok = makePost(w, h, false);
        }
        if (!ok) {
            freePost();
            // Has to follow freePost, which clears this flag.
            postFailed = true;
            if (!postReported)
                Log::warning("GlDevice: the post-processing framebuffer is incomplete at " + std::to_string(w) + "x" +
                             std::to_string(h) + "; cameras draw without post-processing");
            postReported = true;
        }
        // Also after freePost, which zeroes the size. It is recorded for failures as well, as the
        // test at the top needs it.
        postW = w;
        postH = h;
        return ok;
    }

    // Draws the view into postFbo, takes out its bright parts, blurs them and writes the combined
    // picture to `target`. ensurePost must have succeeded for the current size just before. The
    // post targets are as large as the world target, so the view keeps the same pixel coordinates
    // in both.
    void drawPost(const ViewData& v, GLuint target, DeviceStats& st) {
        const int* vp = v.viewport;
        // Flag 3 clears the depth alone and flag 4 nothing, so the picture already in the target
        // has to show through. Other views paint their whole rectangle and need no copy.
        if (v.clearFlags == 3 || v.clearFlags == 4) {
            // The view draws over what is there: start from the target's picture.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, postFbo);
            glBlitFramebuffer(vp[0], vp[1], vp[0] + vp[2], vp[1] + vp[3], vp[0], vp[1], vp[0] + vp[2], vp[1] + vp[3],
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        drawView(v, postFbo, st);

        // The passes replace each pixel outright: blending would mix in the old contents, and
        // culling could drop the triangle.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        // The glow targets are half as large, so the view's scissor rectangle would cut them in
        // the wrong place.
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_FALSE);
        glBindVertexArray(skyVao);
        glActiveTexture(GL_TEXTURE0);
        const float fw = static_cast<float>(postW), fh = static_cast<float>(postH);
        const float gw = static_cast<float>(glowW), gh = static_cast<float>(glowH);

        glBindFramebuffer(GL_FRAMEBUFFER, glowFbo[0]);
        glViewport(0, 0, glowW, glowH);
        glUseProgram(bright.id);
        // All these passes read from unit 0 until the composite adds unit 1.
        glBindTexture(GL_TEXTURE_2D, postColor);
        glUniform1i(bright.loc("u_scene"), 0);
        glUniform2f(bright.loc("u_sceneTexel"), 1.0f / fw, 1.0f / fh);
        glUniform2f(bright.loc("u_outSize"), gw, gh);
        // The view's rectangle as fractions of the target. The right half of a 1280 wide target
        // runs from 0.5 to 1, and the bright pass ignores what lies outside, so a neighbouring
        // view does not glow into this one.
        glUniform4f(bright.loc("u_rect"), vp[0] / fw, vp[1] / fh, (vp[0] + vp[2]) / fw, (vp[1] + vp[3]) / fh);
        glUniform1f(bright.loc("u_threshold"), v.post.bloomThreshold);
        glDrawArrays(GL_TRIANGLES, 0, 3);

        // Twice across and down, the second time with the taps twice as far apart: a
        // glow about 24 pixels wide from a handful of fetches.
        glUseProgram(blur.id);
        glUniform1i(blur.loc("u_src"), 0);
        glUniform2f(blur.loc("u_outSize"), gw, gh);
        // The two targets take turns, as a texture cannot be read while it is drawn to. Across
        // goes from 0 to 1 and down from 1 to 0, so each round ends in glowTex[0], where the
        // composite looks for it.
        for (int round = 1; round <= 2; ++round) {
            const float k = static_cast<float>(round);
            glBindFramebuffer(GL_FRAMEBUFFER, glowFbo[1]);
            glBindTexture(GL_TEXTURE_2D, glowTex[0]);
            // One glow texel in the first round and two in the second.
            glUniform2f(blur.loc("u_step"), k / gw, 0.0f);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glBindFramebuffer(GL_FRAMEBUFFER, glowFbo[0]);
            glBindTexture(GL_TEXTURE_2D, glowTex[1]);
            glUniform2f(blur.loc("u_step"), 0.0f, k / gh);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }

        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glViewport(vp[0], vp[1], vp[2], vp[3]);
        // Keeps the composite inside the view's rectangle, since the triangle reaches beyond it.
        glEnable(GL_SCISSOR_TEST);
        glScissor(vp[0], vp[1], vp[2], vp[3]);
        glUseProgram(composite.id);
        glBindTexture(GL_TEXTURE_2D, postColor);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, glowTex[0]);
        // Samplers are given unit numbers, not texture names: the scene on 0 and the glow on 1.
        glUniform1i(composite.loc("u_scene"), 0);
        glUniform1i(composite.loc("u_bloom"), 1);
        glUniform2f(composite.loc("u_sceneSize"), fw, fh);
        glUniform4f(composite.loc("u_rect"), static_cast<float>(vp[0]), static_cast<float>(vp[1]),
                    static_cast<float>(vp[2]), static_cast<float>(vp[3]));
        glUniform1f(composite.loc("u_bloomIntensity"), v.post.bloomIntensity);
        glUniform1f(composite.loc("u_exposure"), v.post.exposure);
        glUniform1f(composite.loc("u_contrast"), v.post.contrast);
        glUniform1f(composite.loc("u_saturation"), v.post.saturation);
        glUniform1f(composite.loc("u_vignette"), v.post.vignette);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        // Unbinds both units, so the post textures are not still bound when a later view renders
        // into them, and ends with unit 0 active.
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_SCISSOR_TEST);
        // glClear obeys the depth mask, so leaving it off would keep the next view from clearing
        // its depth.
        glDepthMask(GL_TRUE);
        // The passes make six draws of one triangle each: the bright pass, four blurs and the
        // composite. That is why one constant serves for both counts, and it has to follow any
        // change to the passes.
        st.drawCalls += kPostProcessDrawCalls;
        st.triangles += kPostProcessDrawCalls;
        ++st.postPasses;
    }

    // Makes the shadow map, or gives it new storage when a view asks for another size. Views with
    // different sizes in one frame cause this each time they alternate.
    void ensureShadow(int size) {
        if (shadowFbo && shadowSize == size) return;
        if (!shadowFbo) {
            glGenFramebuffers(1, &shadowFbo);
            glGenTextures(1, &shadowTex);
        }
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The lit shader reads this through a sampler2DShadow, which needs comparison switched on.
        // A lookup gives 1 where the point is no farther from the light than the stored depth, and
        // linear filtering blends neighbouring results.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
        // With no colour attachment the draw and read buffers are set to none, as desktop GL may
        // otherwise call the framebuffer incomplete.
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        shadowSize = size;
    }

    // Writes one item in the layout of Instance. Flags become 0 or 1 as floats, which the shader
    // tests against 0.5.
    static void fillInstance(Instance& in, const DrawItem& it) {
        std::memcpy(in.m, &it.model.m[0][0], sizeof in.m);
        in.color[0] = it.color.r, in.color[1] = it.color.g, in.color[2] = it.color.b, in.color[3] = it.color.a;
        in.extra[0] = it.uvScale.x, in.extra[1] = it.uvScale.y;
        in.extra[2] = (it.flags & DrawUnlit) ? 1.0f : 0.0f;
        in.extra[3] = (it.flags & DrawReceiveShadows) ? 1.0f : 0.0f;
    }

    // Points the instance attributes of the bound vertex array at `first`.
    void pointInstances(std::size_t first) {
        // glVertexAttribPointer records the buffer bound at the time of the call, so the instance
        // buffer must be bound first.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const GLsizei stride = sizeof(Instance);
        // Instanced draws here start at instance 0, so the starting item is put into the pointers
        // instead. With `first` = 3 the matrix starts at byte 288 and the colour at 352.
        auto at = [&](std::size_t offset) { return reinterpret_cast<void*>(first * sizeof(Instance) + offset); };
        for (GLuint c = 0; c < 4; ++c) glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, stride, at(c * 16));
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, color)));
        glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, extra)));
    }

    // Draws items as instanced batches; the instance data must be uploaded at `base`.
    void drawItems(const std::vector<DrawItem>& items, std::size_t base, bool castersOnly, bool useTextures,
                   Program& p, DeviceStats& st) {
        drawItems(items.data(), items.size(), base, castersOnly, useTextures, p, st);
    }
    // Merges neighbouring items for which sameBatch holds into one draw, so the order of the list
    // decides how many draws there are. `p` must be in use, and `base` is the place of items[0] in
    // the instance buffer.
    void drawItems(const DrawItem* items, std::size_t count, std::size_t base, bool castersOnly, bool useTextures,
                   Program& p, DeviceStats& st) {
        std::size_t i = 0;
        while (i < count) {
            if (castersOnly && !(items[i].flags & DrawCastShadows)) {
                ++i;
                continue;
            }
            std::size_t j = i + 1;
            // A batch must be one unbroken stretch of the instance buffer, so in the shadow pass
            // an item that casts none ends it. Of four alike items with the third not casting, two
            // draws of 2 and 1 result.
            while (j < count && sameBatch(items[i], items[j]) &&
                   (!castersOnly || (items[j].flags & DrawCastShadows)))
                ++j;
            const DrawItem& it = items[i];
            GpuMesh& g = mesh(*it.mesh, st);
            if (useTextures) {
                // The texture unit is chosen before texture() runs, since an upload binds to the
                // active unit.
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, texture(it.texture, st));
                glUniform1i(p.loc("u_useTexture"), it.texture ? 1 : 0);
            }
            // Bound after the calls that may upload, because mesh() ends with no vertex array
            // bound.
            glBindVertexArray(g.vao);
            pointInstances(base + i);
            glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(j - i));
            ++st.drawCalls;
            st.instances += static_cast<long long>(j - i);
            // Counts the triangles of each copy: 12 triangles drawn 50 times count as 600.
            st.triangles += static_cast<long long>(g.indexCount / 3) * static_cast<long long>(j - i);
            i = j;
        }
    }

    // Replaces the whole contents of a stream buffer and leaves its vertex array bound for the
    // draw. The attribute pointers from setupStreams stay valid, as they refer to the buffer's
    // name. Fresh storage each time lets the driver finish earlier draws from the old data.
    template <class V>
    void stream(int which, const std::vector<V>& data) {
        glBindVertexArray(streamVao[which]);
        glBindBuffer(GL_ARRAY_BUFFER, streamVbo[which]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(V)), data.data(), GL_STREAM_DRAW);
    }

    // Makes the objects that last as long as the device. init calls it once, after the programs
    // are built.
    void setupStreams() {
        glGenVertexArrays(3, streamVao);
        glGenBuffers(3, streamVbo);
        // particles
        glBindVertexArray(streamVao[0]);
        // Bound before the pointers below for the same reason as in pointInstances; each of the
        // three streams repeats this with its own vertex type.
        glBindBuffer(GL_ARRAY_BUFFER, streamVbo[0]);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), reinterpret_cast<void*>(offsetof(ParticleVertex, x)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), reinterpret_cast<void*>(offsetof(ParticleVertex, u)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ParticleVertex), reinterpret_cast<void*>(offsetof(ParticleVertex, r)));
        // lines
        glBindVertexArray(streamVao[1]);
        glBindBuffer(GL_ARRAY_BUFFER, streamVbo[1]);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ColorVertex), reinterpret_cast<void*>(offsetof(ColorVertex, x)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ColorVertex), reinterpret_cast<void*>(offsetof(ColorVertex, r)));
        // interface
        glBindVertexArray(streamVao[2]);
        glBindBuffer(GL_ARRAY_BUFFER, streamVbo[2]);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, x)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, u)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, r)));
        glBindVertexArray(0);

        glGenVertexArrays(1, &skyVao);
        glGenBuffers(1, &skyVbo);
        glBindVertexArray(skyVao);
        glBindBuffer(GL_ARRAY_BUFFER, skyVbo);
        // One triangle larger than the screen. Its long side passes through (1, 1), so clipping
        // leaves exactly the square from -1 to 1 without a seam across the middle.
        const float tri[6] = {-1, -1, 3, -1, -1, 3};
        glBufferData(GL_ARRAY_BUFFER, sizeof tri, tri, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glBindVertexArray(0);

        // Only the name is made here; drawView fills the buffer for each view.
        glGenBuffers(1, &instanceVbo);
        glGenTextures(1, &whiteTex);
        glBindTexture(GL_TEXTURE_2D, whiteTex);
        const std::uint8_t white[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        // The default minifying filter expects mipmaps, which this texture lacks, so it has to be
        // changed.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }

    // Camera and fog for the two programs that fog by distance; `p` must be in use.
    void setCommon(Program& p, const ViewData& v) {
        setVec3(p, "u_cameraPos", v.cameraPosition.x, v.cameraPosition.y, v.cameraPosition.z);
        setVec3(p, "u_fog", v.fog ? 1.0f : 0.0f, v.fogStart, v.fogEnd);
        setColor3(p, "u_fogColor", v.fogColor);
    }

    // Uploads the local lights to the lit program, which must be in use.
    void setLights(const ViewData& v) {
        // Lights beyond the shader's limit are left out, in the order of the list.
        int n = std::min(static_cast<int>(v.lights.size()), kMaxLocalLights);
        float pos[3 * kMaxLocalLights] = {}, axis[3 * kMaxLocalLights] = {}, tint[3 * kMaxLocalLights] = {},
              cone[3 * kMaxLocalLights] = {};
        for (int i = 0; i < n; ++i) {
            const LocalLight& l = v.lights[i];
            pos[3 * i] = l.position.x, pos[3 * i + 1] = l.position.y, pos[3 * i + 2] = l.position.z;
            axis[3 * i] = l.direction.x, axis[3 * i + 1] = l.direction.y, axis[3 * i + 2] = l.direction.z;
            tint[3 * i] = l.color.r, tint[3 * i + 1] = l.color.g, tint[3 * i + 2] = l.color.b;
            // The shader divides by the range, so it is kept above zero.
            cone[3 * i] = std::max(0.01f, l.range), cone[3 * i + 1] = l.cosOuter, cone[3 * i + 2] = l.cosInner;
        }
        // Sent for zero lights too, because a uniform keeps its value and the lights of the last
        // view would go on shining.
        glUniform1i(lit.loc("u_lightCount"), n);
        if (n == 0) return;
        glUniform3fv(lit.loc("u_lightPos"), n, pos);
        glUniform3fv(lit.loc("u_lightAxis"), n, axis);
        glUniform3fv(lit.loc("u_lightTint"), n, tint);
        glUniform3fv(lit.loc("u_lightCone"), n, cone);
    }

    // Draws one view into `target`: shadow map, background, opaque items, transparent items,
    // lines, then particles. Opaque things come first so that their depth can hide what is blended
    // later. It writes within the view's rectangle and leaves the scissor test off and depth
    // writes on.
    void drawView(const ViewData& v, GLuint target, DeviceStats& st) {
        // Instance data of the whole view at once: opaque, then transparent.
        instances.resize(v.opaque.size() + v.transparent.size());
        for (std::size_t i = 0; i < v.opaque.size(); ++i) fillInstance(instances[i], v.opaque[i]);
        for (std::size_t i = 0; i < v.transparent.size(); ++i) fillInstance(instances[v.opaque.size() + i], v.transparent[i]);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)), instances.data(), GL_STREAM_DRAW);

        // Done before the target is bound, since it uses its own framebuffer, viewport and state.
        if (v.shadows) {
            ensureShadow(v.shadowMapSize);
            glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
            glViewport(0, 0, shadowSize, shadowSize);
            // The clear must reach the whole map, not the rectangle of some view.
            glDisable(GL_SCISSOR_TEST);
            glDepthMask(GL_TRUE);
            glClear(GL_DEPTH_BUFFER_BIT);
            glEnable(GL_DEPTH_TEST);
            glDisable(GL_BLEND);
            // Both sides of a surface cast a shadow, so open or thin meshes do as well.
            glDisable(GL_CULL_FACE);
            glEnable(GL_POLYGON_OFFSET_FILL);
            // Pushes the stored depth away from the light, more on steep surfaces, to keep lit
            // faces from shadowing themselves.
            glPolygonOffset(2.0f, 4.0f);
            glUseProgram(depth.id);
            setMat4(depth, "u_lightViewProj", v.lightViewProjection);
            // Only opaque items are passed, so transparent ones cast no shadow whatever their
            // flags.
            drawItems(v.opaque, 0, true, false, depth, st);
            glDisable(GL_POLYGON_OFFSET_FILL);
        }

        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glViewport(v.viewport[0], v.viewport[1], v.viewport[2], v.viewport[3]);
        // glClear ignores the viewport, so without the scissor it would wipe the other views in
        // the target.
        glEnable(GL_SCISSOR_TEST);
        glScissor(v.viewport[0], v.viewport[1], v.viewport[2], v.viewport[3]);
        glDepthMask(GL_TRUE);
        // Values not listed fall to the sky, so an unknown flag still gives a painted background.
        switch (v.clearFlags) {
        case 2: // solid colour
            glClearColor(v.clearColor.r, v.clearColor.g, v.clearColor.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        case 3: glClear(GL_DEPTH_BUFFER_BIT); break;
        case 4: break;
        default: { // sky
            // The colour needs no clearing, as the sky covers the whole rectangle. With the depth
            // test off it writes no depth either, so all geometry lands in front.
            glClear(GL_DEPTH_BUFFER_BIT);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_BLEND);
            // The lit pass of the last view leaves culling on, and the full-screen
            // triangle winds the other way round from our meshes.
            glDisable(GL_CULL_FACE);
            glUseProgram(sky.id);
            // Lets the shader go from the screen back to the world.
            setMat4(sky, "u_invViewProj", v.viewProjection.inverse());
            setColor3(sky, "u_sky", v.skyColor);
            setColor3(sky, "u_horizon", v.horizonColor);
            setColor3(sky, "u_ground", v.groundColor);
            setVec3(sky, "u_fog", v.fog ? 1.0f : 0.0f, v.fogStart, v.fogEnd);
            setColor3(sky, "u_fogColor", v.fogColor);
            glBindVertexArray(skyVao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++st.drawCalls;
            break;
        }
        }

        glEnable(GL_DEPTH_TEST);
        // Also passes equal depth, so of two surfaces in the same place the one drawn later shows.
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW); // our winding, seen through a left-handed camera
        glDisable(GL_BLEND);
        glUseProgram(lit.id);
        setMat4(lit, "u_viewProj", v.viewProjection);
        setMat4(lit, "u_lightViewProj", v.lightViewProjection);
        // The shader takes this for a unit vector in its dot products.
        Vector3 d = v.lightDirection.normalized();
        setVec3(lit, "u_lightDir", d.x, d.y, d.z);
        setColor3(lit, "u_lightColor", v.lightColor);
        setColor3(lit, "u_ambient", v.ambient);
        setCommon(lit, v);
        glUniform1i(lit.loc("u_tex"), 0);
        // Set even for views without shadows: two samplers of different types may not refer to the
        // same unit when a draw is made.
        glUniform1i(lit.loc("u_shadowMap"), 1);
        // Switches the lookups off as a whole; within a shadowed view the item's own flag decides.
        glUniform1i(lit.loc("u_shadows"), v.shadows ? 1 : 0);
        setLights(v);
        // The size of one shadow texel, by which the shader spreads its four lookups: 1/2048 for a
        // map of 2048.
        glUniform1f(lit.loc("u_shadowTexel"), v.shadows ? 1.0f / v.shadowMapSize : 0.0f);
        glActiveTexture(GL_TEXTURE1);
        // Unit 1 must be active here; drawItems switches back to unit 0 for the surface textures.
        glBindTexture(GL_TEXTURE_2D, v.shadows ? shadowTex : 0);
        drawItems(v.opaque, 0, false, true, lit, st);

        if (!v.transparent.empty()) {
            glEnable(GL_BLEND);
            // Colour blends by source alpha, while alpha accumulates separately: over a background
            // of 1 the result is a + 1 * (1 - a) = 1, so the target stays opaque.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            // Transparent items are hidden by opaque ones but leave no depth, so one does not cut
            // away another.
            glDepthMask(GL_FALSE);
            // One at a time, far to near.
            for (std::size_t i = 0; i < v.transparent.size(); ++i)
                drawItems(&v.transparent[i], 1, v.opaque.size() + i, false, true, lit, st);
            glDepthMask(GL_TRUE);
        }
        // Takes the shadow map off its unit before the next view may render into it.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);

        // Lines are tested against the depth of the scene and drawn without blending. Each pair of
        // vertices is one line.
        if (!v.lines.empty()) {
            glDisable(GL_BLEND);
            glUseProgram(line.id);
            setMat4(line, "u_viewProj", v.viewProjection);
            stream(1, v.lines);
            glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(v.lines.size()));
            ++st.drawCalls;
        }

        if (!v.particles.empty() || !v.glow.empty()) {
            // Shows particle triangles from either side, so their winding does not matter.
            glDisable(GL_CULL_FACE);
            // They are hidden by the scene but not by each other.
            glDepthMask(GL_FALSE);
            glEnable(GL_BLEND);
            glUseProgram(particle.id);
            setMat4(particle, "u_viewProj", v.viewProjection);
            setCommon(particle, v);
            if (!v.particles.empty()) {
                // Ordinary particles cover what is behind them in proportion to their alpha.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                stream(0, v.particles);
                glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.particles.size()));
                ++st.drawCalls;
            }
            if (!v.glow.empty()) {
                // Glow adds its light to the picture and leaves the target's alpha as it was. The
                // sum does not depend on the order of the triangles.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
                // Reuses the particle stream; the draw already issued keeps the data it was given.
                stream(0, v.glow);
                glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.glow.size()));
                ++st.drawCalls;
            }
            glDepthMask(GL_TRUE);
            st.triangles += static_cast<long long>((v.particles.size() + v.glow.size()) / 3);
        }
        glDisable(GL_SCISSOR_TEST);
    }

    // Draws the interface straight to the window at its full size, after the world has been
    // stretched, so text stays sharp at a low world resolution.
    void drawUi(const FrameData& f, DeviceStats& st) {
        if (f.uiBatches.empty()) return;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, f.width, f.height);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        // Batches are blended in list order, with later ones on top.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(ui.id);
        glUniform2f(ui.loc("u_screen"), static_cast<float>(f.width), static_cast<float>(f.height));
        glUniform1i(ui.loc("u_tex"), 0);
        // All vertices go up once; each batch then draws its own stretch of them.
        stream(2, f.uiVertices);
        glActiveTexture(GL_TEXTURE0);
        for (const UiBatch& b : f.uiBatches) {
            if (b.count == 0) continue;
            // A clip without width or height means no clipping, not an empty area.
            if (b.clip[2] > 0 && b.clip[3] > 0) {
                glEnable(GL_SCISSOR_TEST);
                // Clip rectangles count from the top and GL from the bottom: in a window 600 high,
                // y = 100 with a height of 50 becomes 450.
                glScissor(b.clip[0], f.height - b.clip[1] - b.clip[3], b.clip[2], b.clip[3]);
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            glBindTexture(GL_TEXTURE_2D, texture(b.texture, st));
            // Tells the shader which channels to read; it must agree with the format texture()
            // uploaded.
            glUniform1i(ui.loc("u_alphaOnly"), b.texture && b.texture->alphaOnly ? 1 : 0);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
            ++st.drawCalls;
            st.triangles += b.count / 3;
        }
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
    }
};

// Makes no GL calls; it only records the dialect for init.
GlDevice::GlDevice(bool desktopGl) : impl_(std::make_unique<Impl>()) { impl_->desktop = desktopGl; }

// Deletes what exists, which also covers a device whose init failed partway. The context must
// still be current.
GlDevice::~GlDevice() {
    auto& d = *impl_;
    for (auto& [id, g] : d.meshes) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
    }
    for (auto& [id, g] : d.textures) glDeleteTextures(1, &g.tex);
    d.freePost();
    for (Program* p : {&d.lit, &d.depth, &d.sky, &d.particle, &d.line, &d.ui, &d.bright, &d.blur, &d.composite})
        if (p->id) glDeleteProgram(p->id);
    // setupStreams makes all of these together, so one name stands for the group.
    if (d.streamVao[0]) {
        glDeleteVertexArrays(3, d.streamVao);
        glDeleteBuffers(3, d.streamVbo);
        glDeleteVertexArrays(1, &d.skyVao);
        glDeleteBuffers(1, &d.skyVbo);
        glDeleteBuffers(1, &d.instanceVbo);
        glDeleteTextures(1, &d.whiteTex);
    }
    if (d.sceneFbo) {
        glDeleteFramebuffers(1, &d.sceneFbo);
        glDeleteRenderbuffers(1, &d.sceneColor);
        glDeleteRenderbuffers(1, &d.sceneDepth);
    }
    if (d.shadowFbo) {
        glDeleteFramebuffers(1, &d.shadowFbo);
        glDeleteTextures(1, &d.shadowTex);
    }
}

// Builds the programs in turn and stops at the first failure, naming it in `error`. What was built
// by then is left to the destructor.
bool GlDevice::init(std::string& error) {
    auto& d = *impl_;
    std::string e;
    const struct {
        Program* p;
        const char* vs;
        const char* fs;
        const char* name;
    } programs[] = {{&d.lit, kLitVs, kLitFs, "lit"},
                    {&d.depth, kDepthVs, kDepthFs, "shadow"},
                    {&d.sky, kSkyVs, kSkyFs, "sky"},
                    {&d.particle, kParticleVs, kParticleFs, "particle"},
                    {&d.line, kLineVs, kLineFs, "line"},
                    {&d.ui, kUiVs, kUiFs, "interface"},
                    {&d.bright, kPostVs, kBrightFs, "bright pass"},
                    {&d.blur, kPostVs, kBlurFs, "blur"},
                    {&d.composite, kPostVs, kCompositeFs, "colour grading"}};
    for (const auto& p : programs)
        if (!d.build(*p.p, p.vs, p.fs, e)) {
            error = std::string("the ") + p.name + " shader failed: " + e;
            return false;
        }
    d.setupStreams();
    // An error still pending from GL calls made before init would show up here as well.
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        error = "OpenGL error " + std::to_string(err) + " while setting up";
        return false;
    }
    return true;
}

std::string GlDevice::description() const {
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString gives null on failure, which a std::string must not be built from.
    return std::string(v ? v : "?") + " on " + (r ? r : "?");
}

// Draws one frame. Views go in list order, so a later one paints over an earlier one where they
// overlap.
void GlDevice::submit(const FrameData& f) {
    auto& d = *impl_;
    // Advanced first, so everything drawn below is stamped with this frame.
    ++d.frame;
    ++stats_.frames;
    // At equal sizes the world is drawn straight into the window's framebuffer, which is 0, and
    // the extra copy is saved.
    bool scaled = f.worldWidth != f.width || f.worldHeight != f.height;
    GLuint target = 0;
    if (scaled) {
        d.ensureScene(f.worldWidth, f.worldHeight);
        target = d.sceneFbo;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, f.worldWidth, f.worldHeight);
    // State from the last frame would otherwise limit the clear to a rectangle or leave the depth
    // alone.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    // Seen where no view covers the target.
    glClearColor(f.emptyColor.r, f.emptyColor.g, f.emptyColor.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Reads viewCount entries rather than all of `views`.
    for (std::size_t i = 0; i < f.viewCount; ++i) {
        const ViewData& v = f.views[i];
        // When the targets cannot be made, the view is still drawn, without the effects.
        if (v.post.enabled && d.ensurePost(f.worldWidth, f.worldHeight)) d.drawPost(v, target, stats_);
        else d.drawView(v, target, stats_);
    }
    if (scaled) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, d.sceneFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Copies the colour alone; linear filtering smooths the change of size.
        glBlitFramebuffer(0, 0, f.worldWidth, f.worldHeight, 0, 0, f.width, f.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    d.drawUi(f, stats_);
    if (d.frame % 300 == 0) d.evictUnused();
}

// The old targets are thrown away because ensurePost would otherwise return them without looking
// at the flag.
void GlDevice::failPostTargets(bool fail) {
    impl_->failPost = fail;
    impl_->freePost(); // made again, as asked, when a view next needs them
}

// False until a view with post-processing has been drawn, and again once the targets are freed.
bool GlDevice::postTargetsHdr() const { return impl_->postFbo && impl_->postHdr; }

// Reads the window's framebuffer as RGBA with the top row first. A size of zero or less returns
// false and leaves `rgba` alone; after a GL error its contents are of no use.
bool GlDevice::readPixels(int width, int height, std::vector<std::uint8_t>& rgba) const {
    if (width <= 0 || height <= 0) return false;
    rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Packs rows without padding, to match the size reserved above.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // GL rows start at the bottom.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
    // Swaps rows from the outside in through one spare row. With a height of 5, rows 0 and 4 and
    // rows 1 and 3 change places while the middle one stays.
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = &rgba[static_cast<std::size_t>(y) * width * 4];
        std::uint8_t* b = &rgba[static_cast<std::size_t>(height - 1 - y) * width * 4];
        std::memcpy(row.data(), a, row.size());
        std::memcpy(a, b, row.size());
        std::memcpy(b, row.data(), row.size());
    }
    return true;
}

} // namespace Tolvane::Platform
