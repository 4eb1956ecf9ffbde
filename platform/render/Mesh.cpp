/*
 * Builds triangle meshes in code or from OBJ text and hands them out by name as shared data. A
 * request goes to MeshLibrary::get, which tries its cache, then the built-in shapes, then a mesh
 * file, and falls back to a magenta box. The built-in shapes write through Builder, which winds
 * each triangle to agree with an outward direction; OBJ faces keep the winding of their file.
 * Bounds are not kept up while vertices are added, so code that fills a mesh must call
 * recomputeBounds at the end. The cache, the reported names and the placeholder live in one static
 * state.
 */
#include "platform/render/Mesh.h"

#include <charconv>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/base/Log.h"

namespace Tolvane::Platform {

namespace {

// Clamps to 0..1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and anything above 1
// stays 255 instead of wrapping.
std::uint8_t channel(float v) { return static_cast<std::uint8_t>(Mathf::clamp01(v) * 255.0f + 0.5f); }

// Appends to a mesh it only refers to, so the mesh must outlive it. The current colour, white at
// first, is stamped into each vertex as it is added; changing it leaves earlier vertices alone.
struct Builder {
    MeshData& m;
    std::uint8_t r = 255, g = 255, b = 255, a = 255;

    void color(Color c) {
        r = channel(c.r);
        g = channel(c.g);
        b = channel(c.b);
        a = channel(c.a);
    }
    // Always adds a new vertex, even at a position already present, and returns its index for use
    // in tri. Corners that need a different normal, colour or UV therefore get their own vertex.
    std::uint32_t vertex(Vector3 p, Vector3 n, float u, float v) {
        Vertex x;
        x.px = p.x, x.py = p.y, x.pz = p.z;
        x.nx = n.x, x.ny = n.y, x.nz = n.z;
        x.u = u, x.v = v;
        x.r = r, x.g = g, x.b = b, x.a = a;
        m.vertices.push_back(x);
        return static_cast<std::uint32_t>(m.vertices.size() - 1);
    }
    // A triangle wound so that it faces `outward`.
    void tri(std::uint32_t i0, std::uint32_t i1, std::uint32_t i2, Vector3 outward) {
        auto P = [&](std::uint32_t i) { return Vector3{m.vertices[i].px, m.vertices[i].py, m.vertices[i].pz}; };
        Vector3 c = Vector3::cross(P(i1) - P(i0), P(i2) - P(i0));
        // The cross product points to the side from which the corners run counter-clockwise. If
        // that is against `outward`, swapping two corners flips it, so callers may pass corners in
        // either order. Only the sign of the dot product counts, so `outward` need not have unit
        // length.
        if (Vector3::dot(c, outward) < 0) std::swap(i1, i2);
        m.indices.insert(m.indices.end(), {i0, i1, i2});
    }
    // A flat quad with corners in order around it.
    void quad(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, Vector3 n) {
        // Four vertices of its own for each quad keep the normal constant across it and the edges
        // to neighbouring quads hard.
        auto a0 = vertex(p0, n, 0, 0), a1 = vertex(p1, n, 1, 0), a2 = vertex(p2, n, 1, 1), a3 = vertex(p3, n, 0, 1);
        tri(a0, a1, a2, n);
        tri(a0, a2, a3, n);
    }
    // A quad whose normal follows from its corners; `outside` is a point it faces away from.
    void quadFacingAwayFrom(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, Vector3 inside) {
        // Only the first three corners set the normal, so the fourth should lie in their plane.
        // The order of the corners decides its sign, which the test against `inside` then
        // corrects.
        Vector3 n = Vector3::cross(p1 - p0, p2 - p0).normalized();
        Vector3 mid = (p0 + p1 + p2 + p3) * 0.25f;
        if (Vector3::dot(n, mid - inside) < 0) n = -n;
        quad(p0, p1, p2, p3, n);
    }
    // A hexahedron from its bottom and top corners (each: -x-z, +x-z, +x+z, -x+z).
    void hexahedron(const Vector3 (&bottom)[4], const Vector3 (&top)[4], bool withTop = true, bool withBottom = true) {
        // The mean of the eight corners serves as the inside point for each face. This holds for
        // convex shapes, where the mean lies behind all the faces.
        Vector3 centre{};
        for (int i = 0; i < 4; ++i) centre += bottom[i] + top[i];
        centre = centre * (1.0f / 8.0f);
        if (withBottom) quadFacingAwayFrom(bottom[0], bottom[1], bottom[2], bottom[3], centre);
        if (withTop) quadFacingAwayFrom(top[0], top[1], top[2], top[3], centre);
        for (int i = 0; i < 4; ++i) {
            // Wraps round so that the last side joins corner 3 back to corner 0.
            int j = (i + 1) % 4;
            quadFacingAwayFrom(bottom[i], bottom[j], top[j], top[i], centre);
        }
    }
};

void boxInto(Builder& b, Vector3 lo, Vector3 hi) {
    const Vector3 bottom[4] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}};
    const Vector3 top[4] = {{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    b.hexahedron(bottom, top);
}

// A cylinder along Y; `capColor` for the caps when given.
void cylinderInto(Builder& b, int segments, float radius, float y0, float y1, bool caps = true) {
    // Fewer than three sides would enclose no volume.
    segments = std::max(3, segments);
    std::uint32_t first = static_cast<std::uint32_t>(b.m.vertices.size());
    // Runs one step past the last side: the seam column is stored twice, with t = 0 and t = 1, so
    // the texture does not run backwards across the last side. Eight segments give nine columns.
    for (int i = 0; i <= segments; ++i) {
        float t = static_cast<float>(i) / segments;
        float ang = t * 2 * kPi;
        Vector3 n{std::cos(ang), 0, std::sin(ang)};
        b.vertex({n.x * radius, y0, n.z * radius}, n, t, 0);
        b.vertex({n.x * radius, y1, n.z * radius}, n, t, 1);
    }
    for (int i = 0; i < segments; ++i) {
        // Each column added a bottom and then a top vertex, so a side uses four indices in a row:
        // with first = 0 and i = 2 these are 4 and 5 for one edge, 6 and 7 for the next.
        std::uint32_t a0 = first + 2 * i, a1 = a0 + 1, b0 = a0 + 2, b1 = a0 + 3;
        // The direction at the middle of the side, half a step past its first edge, is a sure
        // outward reference for both triangles.
        float ang = (i + 0.5f) / segments * 2 * kPi;
        Vector3 out{std::cos(ang), 0, std::sin(ang)};
        b.tri(a0, b0, b1, out);
        b.tri(a0, b1, a1, out);
    }
    if (!caps) return;
    // The caps need vertices of their own, since their normals point along Y while those of the
    // wall point sideways. Each is a fan around a centre vertex.
    for (int side = 0; side < 2; ++side) {
        float y = side ? y1 : y0;
        Vector3 n{0, side ? 1.0f : -1.0f, 0};
        std::uint32_t centre = b.vertex({0, y, 0}, n, 0.5f, 0.5f);
        std::uint32_t ring = static_cast<std::uint32_t>(b.m.vertices.size());
        for (int i = 0; i <= segments; ++i) {
            float ang = static_cast<float>(i) / segments * 2 * kPi;
            // Maps the rim to a circle of radius 0.5 around (0.5, 0.5) in the texture, matching
            // the centre vertex.
            b.vertex({std::cos(ang) * radius, y, std::sin(ang) * radius}, n, 0.5f + 0.5f * std::cos(ang),
                     0.5f + 0.5f * std::sin(ang));
        }
        for (int i = 0; i < segments; ++i) b.tri(centre, ring + i, ring + i + 1, n);
    }
}

} // namespace

void MeshData::recomputeBounds() {
    // An empty mesh gets default bounds; the code below reads vertex 0 and needs at least one.
    if (vertices.empty()) {
        bounds_ = {};
        return;
    }
    Vector3 lo{vertices[0].px, vertices[0].py, vertices[0].pz}, hi = lo;
    for (const auto& v : vertices) {
        lo = {std::min(lo.x, v.px), std::min(lo.y, v.py), std::min(lo.z, v.pz)};
        hi = {std::max(hi.x, v.px), std::max(hi.y, v.py), std::max(hi.z, v.pz)};
    }
    bounds_ = Bounds::fromMinMax(lo, hi);
}

// Adds a placed copy of `other` behind the existing triangles. `other` must not be this same mesh,
// because push_back would invalidate the loop running over its vertices.
void MeshData::append(const MeshData& other, const Matrix4& m, Color tintColor) {
    // Must be read before vertices are added: with 24 vertices already here, index 3 of `other`
    // becomes 27.
    std::uint32_t base = static_cast<std::uint32_t>(vertices.size());
    Matrix4 normalM = m.inverse();
    for (Vertex v : other.vertices) {
        Vector3 p = m.multiplyPoint({v.px, v.py, v.pz});
        // Normals go through the inverse transpose.
        Vector3 n{normalM.m[0][0] * v.nx + normalM.m[0][1] * v.ny + normalM.m[0][2] * v.nz,
                  normalM.m[1][0] * v.nx + normalM.m[1][1] * v.ny + normalM.m[1][2] * v.nz,
                  normalM.m[2][0] * v.nx + normalM.m[2][1] * v.ny + normalM.m[2][2] * v.nz};
        // A scaling placement changes the length of the normal, so unit length is restored.
        n = n.normalized();
        v.px = p.x, v.py = p.y, v.pz = p.z;
        v.nx = n.x, v.ny = n.y, v.nz = n.z;
        // The tint multiplies the vertex colour, unlike tint(), which replaces it: 255 with a tint
        // of 0.5 gives 128. Dark parts therefore stay dark under a bright tint.
        v.r = channel(v.r / 255.0f * tintColor.r);
        v.g = channel(v.g / 255.0f * tintColor.g);
        v.b = channel(v.b / 255.0f * tintColor.b);
        v.a = channel(v.a / 255.0f * tintColor.a);
        vertices.push_back(v);
    }
    // A mirroring placement turns the winding inside out.
    bool mirrored = [&] {
        // The triple product of the transformed axes has the sign of the determinant. A scale of
        // (-1, 1, 1) gives -1, so the triangles are turned over; a rotation gives +1 and leaves
        // them.
        Vector3 x = m.multiplyVector({1, 0, 0}), y = m.multiplyVector({0, 1, 0}), z = m.multiplyVector({0, 0, 1});
        return Vector3::dot(Vector3::cross(x, y), z) < 0;
    }();
    for (std::size_t i = 0; i + 2 < other.indices.size(); i += 3) {
        std::uint32_t a = base + other.indices[i], b = base + other.indices[i + 1], c = base + other.indices[i + 2];
        if (mirrored) std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }
    recomputeBounds();
}

// Overwrites the colour of each vertex, alpha included, so any earlier differences between parts
// are lost.
void MeshData::tint(Color c) {
    for (auto& v : vertices) v.r = channel(c.r), v.g = channel(c.g), v.b = channel(c.b), v.a = channel(c.a);
}

// Compares the geometric normal of each triangle with the sum of its corner normals and stops at
// the first disagreement. A mesh without triangles passes.
bool MeshData::windingAgreesWithNormals() const {
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const Vertex &a = vertices[indices[i]], &b = vertices[indices[i + 1]], &c = vertices[indices[i + 2]];
        Vector3 pa{a.px, a.py, a.pz}, pb{b.px, b.py, b.pz}, pc{c.px, c.py, c.pz};
        Vector3 face = Vector3::cross(pb - pa, pc - pa);
        // The cross product is twice the area long, so this skips triangles below an area of about
        // 5e-7, where its direction means little.
        if (face.sqrMagnitude() < 1e-12f) continue; // degenerate (poles of a sphere)
        Vector3 n = Vector3{a.nx + b.nx + c.nx, a.ny + b.ny + c.ny, a.nz + b.nz + c.nz};
        if (Vector3::dot(face, n) <= 0) return false;
    }
    return true;
}

namespace Primitives {

// A unit cube around the origin: six quads with 24 vertices and 36 indices, since corners are not
// shared between faces.
MeshData box() {
    MeshData m;
    Builder b{m};
    boxInto(b, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    m.recomputeBounds();
    return m;
}

MeshData cylinder(int segments) {
    MeshData m;
    Builder b{m};
    cylinderInto(b, segments, 0.5f, -0.5f, 0.5f);
    m.recomputeBounds();
    return m;
}

// Radius 0.5 and height 1, with the tip at y = 0.5. Each side has its own three vertices, because
// the tip has no single normal: every side gives it the one at its middle angle.
MeshData cone(int segments) {
    segments = std::max(3, segments);
    MeshData m;
    Builder b{m};
    // The side normal rises by radius over height for each unit outward, here 0.5 / 1, before
    // normalizing. Changing the proportions of the cone means changing this too.
    const float slope = 0.5f; // radius over height
    for (int i = 0; i < segments; ++i) {
        float a0 = static_cast<float>(i) / segments * 2 * kPi, a1 = static_cast<float>(i + 1) / segments * 2 * kPi;
        float am = (a0 + a1) * 0.5f;
        auto normal = [&](float a) { return Vector3{std::cos(a), slope, std::sin(a)}.normalized(); };
        auto p0 = b.vertex({std::cos(a0) * 0.5f, -0.5f, std::sin(a0) * 0.5f}, normal(a0), 0, 0);
        auto p1 = b.vertex({std::cos(a1) * 0.5f, -0.5f, std::sin(a1) * 0.5f}, normal(a1), 1, 0);
        auto tip = b.vertex({0, 0.5f, 0}, normal(am), 0.5f, 1);
        b.tri(p0, p1, tip, normal(am));
    }
    Vector3 down{0, -1, 0};
    auto centre = b.vertex({0, -0.5f, 0}, down, 0.5f, 0.5f);
    for (int i = 0; i < segments; ++i) {
        float a0 = static_cast<float>(i) / segments * 2 * kPi, a1 = static_cast<float>(i + 1) / segments * 2 * kPi;
        auto p0 = b.vertex({std::cos(a0) * 0.5f, -0.5f, std::sin(a0) * 0.5f}, down, 0, 0);
        auto p1 = b.vertex({std::cos(a1) * 0.5f, -0.5f, std::sin(a1) * 0.5f}, down, 1, 0);
        b.tri(centre, p0, p1, down);
    }
    m.recomputeBounds();
    return m;
}

// Rows run from the bottom pole (v = 0, y = -0.5) to the top one (v = 1), and each row repeats its
// first vertex at u = 1 for the texture seam.
MeshData sphere(int rings, int segments) {
    rings = std::max(3, rings);
    segments = std::max(3, segments);
    MeshData m;
    Builder b{m};
    for (int r = 0; r <= rings; ++r) {
        float v = static_cast<float>(r) / rings;
        float phi = v * kPi;
        for (int s = 0; s <= segments; ++s) {
            float u = static_cast<float>(s) / segments;
            float th = u * 2 * kPi;
            Vector3 n{std::sin(phi) * std::cos(th), -std::cos(phi), std::sin(phi) * std::sin(th)};
            b.vertex(n * 0.5f, n, u, v);
        }
    }
    // Rows hold segments + 1 vertices because of the repeated seam vertex.
    auto at = [&](int r, int s) { return static_cast<std::uint32_t>(r * (segments + 1) + s); };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            auto a = at(r, s), c = at(r + 1, s), d = at(r + 1, s + 1), e = at(r, s + 1);
            // The sum of two opposite corner normals points outward from the cell; its length does
            // not matter to tri.
            Vector3 mid{(m.vertices[a].nx + m.vertices[d].nx), (m.vertices[a].ny + m.vertices[d].ny),
                        (m.vertices[a].nz + m.vertices[d].nz)};
            // In the first row a and e both lie on the bottom pole, and in the last row c and d
            // both lie on the top one. Leaving out those triangles avoids ones without area.
            if (r > 0) b.tri(a, d, e, mid);
            if (r < rings - 1) b.tri(a, c, d, mid);
        }
    m.recomputeBounds();
    return m;
}

// A unit square in XZ at y = 0, facing up only. One division gives four vertices and two
// triangles; vertices are shared, as they all have the same normal.
MeshData plane(int divisions) {
    divisions = std::max(1, divisions);
    MeshData m;
    Builder b{m};
    Vector3 up{0, 1, 0};
    for (int z = 0; z <= divisions; ++z)
        for (int x = 0; x <= divisions; ++x) {
            float u = static_cast<float>(x) / divisions, v = static_cast<float>(z) / divisions;
            b.vertex({u - 0.5f, 0, v - 0.5f}, up, u, v);
        }
    auto at = [&](int x, int z) { return static_cast<std::uint32_t>(z * (divisions + 1) + x); };
    for (int z = 0; z < divisions; ++z)
        for (int x = 0; x < divisions; ++x) {
            b.tri(at(x, z), at(x + 1, z), at(x + 1, z + 1), up);
            b.tri(at(x, z), at(x + 1, z + 1), at(x, z + 1), up);
        }
    m.recomputeBounds();
    return m;
}

// Stands in the XY plane and faces -Z, so from the +Z side it is seen from behind.
MeshData quad() {
    MeshData m;
    Builder b{m};
    b.quad({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
    m.recomputeBounds();
    return m;
}

MeshData wheel(int segments) {
    segments = std::max(6, segments);
    // Built along Y, then turned so the axle lies along X.
    MeshData along;
    Builder b{along};
    // The tread is built without caps, because the side walls below take their place with several
    // colours.
    b.color({0.12f, 0.12f, 0.12f});
    cylinderInto(b, segments, 0.5f, -0.5f, 0.5f, false);
    // Side walls: a dark tyre ring and a rim with five spokes, so that turning shows.
    for (int side = 0; side < 2; ++side) {
        float y = side ? 0.5f : -0.5f;
        Vector3 n{0, side ? 1.0f : -1.0f, 0};
        for (int i = 0; i < segments; ++i) {
            float a0 = static_cast<float>(i) / segments * 2 * kPi, a1 = static_cast<float>(i + 1) / segments * 2 * kPi;
            auto ring = [&](float r, float a) { return Vector3{std::cos(a) * r, y, std::sin(a) * r}; };
            b.color({0.12f, 0.12f, 0.12f});
            auto o0 = b.vertex(ring(0.5f, a0), n, 0, 0), o1 = b.vertex(ring(0.5f, a1), n, 1, 0);
            // The inner edge of the tyre and the outer edge of the rim lie at the same radius, but
            // are added separately, so the colour changes sharply instead of blending.
            auto i0 = b.vertex(ring(0.32f, a0), n, 0, 1), i1 = b.vertex(ring(0.32f, a1), n, 1, 1);
            b.tri(o0, o1, i1, n);
            b.tri(o0, i1, i0, n);
            // Every (segments / 5)-th wedge is light: with 20 segments these are 0, 4, 8, 12 and
            // 16. The max guards the remainder against a step of zero.
            bool spoke = i % std::max(1, segments / 5) == 0;
            b.color(spoke ? Color{0.85f, 0.85f, 0.88f} : Color{0.55f, 0.55f, 0.6f});
            auto c = b.vertex({0, y, 0}, n, 0.5f, 0.5f);
            auto r0 = b.vertex(ring(0.32f, a0), n, 0, 0), r1 = b.vertex(ring(0.32f, a1), n, 1, 0);
            b.tri(c, r0, r1, n);
        }
    }
    along.recomputeBounds();
    MeshData m;
    // A quarter turn about Z takes the Y axis to the X axis. Going through append turns the
    // normals along with the positions and sets the bounds of the result.
    m.append(along, Matrix4::trs({}, Quaternion::euler(0, 0, 90), Vector3::one()));
    return m;
}

namespace {
// The cabin of carBody: bottom and top corners (-x-z, +x-z, +x+z, -x+z).
void cabinCorners(Vector3 (&bottom)[4], Vector3 (&top)[4], float inflate) {
    // carBody and carGlass both take their corners from here, so a change to the cabin moves the
    // windows with it.
    const float yb = 0.55f, yt = 1.0f;
    const float bx = 0.46f, bz0 = -0.32f, bz1 = 0.22f;
    const float tx = 0.38f, tz0 = -0.22f, tz1 = 0.04f;
    const float cz = (bz0 + bz1) * 0.5f;
    // Scales about the point (0, yb, cz), so the base stays at its height while the rest grows.
    // With 0.015 the half width 0.46 becomes 0.4669 and the roof height 1.0 becomes 1.00675.
    auto grow = [&](Vector3 p) { return Vector3{p.x * (1 + inflate), yb + (p.y - yb) * (1 + inflate), cz + (p.z - cz) * (1 + inflate)}; };
    Vector3 b[4] = {{-bx, yb, bz0}, {bx, yb, bz0}, {bx, yb, bz1}, {-bx, yb, bz1}};
    Vector3 t[4] = {{-tx, yt, tz0}, {tx, yt, tz0}, {tx, yt, tz1}, {-tx, yt, tz1}};
    for (int i = 0; i < 4; ++i) bottom[i] = grow(b[i]), top[i] = grow(t[i]);
}
} // namespace

// Fits a footprint of about one unit with the nose towards +Z. Parts left white take the full tint
// when the mesh is appended with one.
MeshData carBody() {
    MeshData m;
    Builder b{m};
    // Lower body with a slightly lower bonnet at the nose.
    const Vector3 lowBottom[4] = {{-0.5f, 0.12f, -0.5f}, {0.5f, 0.12f, -0.5f}, {0.5f, 0.12f, 0.5f}, {-0.5f, 0.12f, 0.5f}};
    const Vector3 lowTop[4] = {{-0.5f, 0.55f, -0.5f}, {0.5f, 0.55f, -0.5f}, {0.5f, 0.47f, 0.5f}, {-0.5f, 0.47f, 0.5f}};
    b.hexahedron(lowBottom, lowTop);
    // Under-body and bumpers in dark grey.
    b.color({0.15f, 0.15f, 0.15f});
    boxInto(b, {-0.46f, 0.02f, -0.47f}, {0.46f, 0.12f, 0.47f});
    // The bumpers and lights straddle the body's end faces at z = 0.5 and -0.5 and stick out
    // slightly. Flush with those faces, they would flicker through depth fighting.
    boxInto(b, {-0.48f, 0.14f, 0.49f}, {0.48f, 0.24f, 0.51f});
    boxInto(b, {-0.48f, 0.14f, -0.51f}, {0.48f, 0.24f, -0.49f});
    // Head and tail lights.
    b.color({1.0f, 1.0f, 0.85f});
    boxInto(b, {-0.44f, 0.36f, 0.495f}, {-0.28f, 0.44f, 0.505f});
    boxInto(b, {0.28f, 0.36f, 0.495f}, {0.44f, 0.44f, 0.505f});
    // The builder keeps this red until told otherwise, which is why the cabin sets white again.
    b.color({0.8f, 0.05f, 0.05f});
    boxInto(b, {-0.44f, 0.38f, -0.505f}, {-0.3f, 0.46f, -0.495f});
    boxInto(b, {0.3f, 0.38f, -0.505f}, {0.44f, 0.46f, -0.495f});
    // The cabin (pillars and roof) in the body colour; the glass covers its sides.
    b.color(Color::white());
    Vector3 bottom[4], top[4];
    cabinCorners(bottom, top, 0.0f);
    b.hexahedron(bottom, top, true, false);
    m.recomputeBounds();
    return m;
}

MeshData carGlass() {
    MeshData m;
    Builder b{m};
    Vector3 bottom[4], top[4];
    // Growing the cabin by 1.5 percent puts the panes just outside its walls, so the two do not
    // fight for the same depth.
    cabinCorners(bottom, top, 0.015f);
    // Sides only: the roof stays the body's.
    Vector3 centre{0, 0.75f, -0.05f};
    // The reference point lies inside the cabin, between its base at 0.55 and its roof at 1.0, so
    // all four panes face outward.
    for (int i = 0; i < 4; ++i) {
        int j = (i + 1) % 4;
        // Windows a little inside the pillars.
        auto in = [&](Vector3 p, Vector3 towards) { return p + (towards - p) * 0.08f; };
        Vector3 p0 = bottom[i], p1 = bottom[j], p2 = top[j], p3 = top[i];
        // Each corner moves 8 percent of the way to the middle of its own side. The pane shrinks
        // within its plane and leaves a border of body colour.
        Vector3 mid = (p0 + p1 + p2 + p3) * 0.25f;
        b.quadFacingAwayFrom(in(p0, mid), in(p1, mid), in(p2, mid), in(p3, mid), centre);
    }
    m.recomputeBounds();
    return m;
}

// Heights are stored row by row, x running fastest, and the result is centred on the origin in X
// and Z. Too small a grid or too few heights give an empty mesh rather than an error; surplus
// heights are ignored.
MeshData heightField(const std::vector<float>& heights, int columns, int rows, float sizeX, float sizeZ, Color low,
                     Color high, float highAt) {
    MeshData m;
    if (columns < 2 || rows < 2 || heights.size() < static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows))
        return m;
    Builder b{m};
    // The check above ensures at least two columns and rows, so neither divisor is zero.
    float dx = sizeX / (columns - 1), dz = sizeZ / (rows - 1);
    // Clamping lets vertices on the border ask for neighbours beyond the grid; they get the border
    // height instead of reading outside the array.
    auto h = [&](int x, int z) {
        x = std::clamp(x, 0, columns - 1);
        z = std::clamp(z, 0, rows - 1);
        return heights[static_cast<std::size_t>(z) * columns + x];
    };
    m.vertices.reserve(static_cast<std::size_t>(columns) * rows);
    for (int z = 0; z < rows; ++z)
        for (int x = 0; x < columns; ++x) {
            // The normal leans downhill: with heights 0 on the left and 2 on the right and dx = 1
            // it is (-1, 1, 0) before normalizing.
            Vector3 n{(h(x - 1, z) - h(x + 1, z)) / (2 * dx), 1.0f, (h(x, z - 1) - h(x, z + 1)) / (2 * dz)};
            // A `highAt` of zero or less would make the ratio meaningless, so the whole field then
            // takes the `low` colour.
            float t = highAt > 0 ? h(x, z) / highAt : 0;
            b.color(Color::lerp(low, high, t));
            b.vertex({-sizeX * 0.5f + x * dx, h(x, z), -sizeZ * 0.5f + z * dz}, n.normalized(),
                     static_cast<float>(x) / (columns - 1), static_cast<float>(z) / (rows - 1));
        }
    // Two triangles, so six indices, for each cell: a 3 by 3 grid has four cells and 24 indices.
    m.indices.reserve(static_cast<std::size_t>(columns - 1) * (rows - 1) * 6);
    auto at = [&](int x, int z) { return static_cast<std::uint32_t>(z * columns + x); };
    for (int z = 0; z < rows - 1; ++z)
        for (int x = 0; x < columns - 1; ++x) {
            b.tri(at(x, z), at(x + 1, z), at(x + 1, z + 1), {0, 1, 0});
            b.tri(at(x, z), at(x + 1, z + 1), at(x, z + 1), {0, 1, 0});
        }
    m.recomputeBounds();
    return m;
}

} // namespace Primitives

// ---------------------------------------------------------------- OBJ files

namespace {

// The whole word must be a number, so "1.5x" is refused. from_chars ignores the locale but accepts
// "inf" and "nan", which is why positions and normals are also tested with isfinite.
bool parseFloat(std::string_view s, float& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
bool parseInt(std::string_view s, long& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The words are views into `line` and last only as long as its text. Carriage returns count as
// blanks, so files with Windows line ends parse the same way.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> w;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
        if (j > i) w.push_back(line.substr(i, j - i));
        i = j;
    }
    return w;
}

} // namespace

// Returns null with `error` set at the first bad line. Faces may only refer to data defined above
// them, because indices are checked against the counts reached so far.
SharedMesh Mesh::parseObj(std::string_view text, std::string& error) {
    constexpr std::size_t kMaxVertices = 2'000'000;
    std::vector<Vector3> pos, nor;
    std::vector<Vector2> uv;
    auto out = std::make_shared<MeshData>();
    // Maps a resolved position, texture and normal triple to its vertex, so corners alike in all
    // three share one. Indices count from 1, and 0 stands for a part that was left out.
    std::map<std::tuple<long, long, long>, std::uint32_t> seen;
    int lineNo = 0;
    std::size_t start = 0;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNo) + ": " + what;
        return nullptr;
    };
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a line break ends at the end of the text; start then moves past it
        // and the loop stops.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        // Cutting the comment before splitting allows one after the values on the same line.
        if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        auto w = words(line);
        if (w.empty()) continue;
        if (w[0] == "v" || w[0] == "vn") {
            if (w.size() < 4) return fail("a " + std::string(w[0]) + " line needs three numbers");
            Vector3 v;
            if (!parseFloat(w[1], v.x) || !parseFloat(w[2], v.y) || !parseFloat(w[3], v.z) || !std::isfinite(v.x) ||
                !std::isfinite(v.y) || !std::isfinite(v.z))
                return fail("bad number");
            (w[0] == "v" ? pos : nor).push_back(v);
            if (pos.size() > kMaxVertices) return fail("too many vertices");
        } else if (w[0] == "vt") {
            if (w.size() < 3) return fail("a vt line needs two numbers");
            Vector2 t;
            if (!parseFloat(w[1], t.x) || !parseFloat(w[2], t.y)) return fail("bad number");
            uv.push_back(t);
        } else if (w[0] == "f") {
            if (w.size() < 4) return fail("a face needs three corners");
            std::vector<std::uint32_t> corners;
            bool hasNormals = true;
            for (std::size_t i = 1; i < w.size(); ++i) {
                long idx[3] = {0, 0, 0};
                std::string_view c = w[i];
                // Empty parts stay 0: "7//3" gives 7, 0, 3 and "7" alone gives 7, 0, 0.
                for (int k = 0; k < 3 && !c.empty(); ++k) {
                    auto slash = c.find('/');
                    std::string_view part = c.substr(0, slash);
                    if (!part.empty() && !parseInt(part, idx[k])) return fail("bad face index");
                    if (slash == std::string_view::npos) break;
                    c = c.substr(slash + 1);
                }
                auto resolve = [&](long& v, std::size_t count) {
                    // Negative indices count back from the newest entry: with eight positions, -1
                    // becomes 8 and -8 becomes 1, while -9 becomes 0 and is refused.
                    if (v < 0) v = static_cast<long>(count) + v + 1;
                    return v >= 1 && v <= static_cast<long>(count);
                };
                if (!resolve(idx[0], pos.size())) return fail("face index out of range");
                if (idx[1] && !resolve(idx[1], uv.size())) return fail("texture index out of range");
                if (idx[2] && !resolve(idx[2], nor.size())) return fail("normal index out of range");
                // One corner without a normal is enough to give the whole face a flat one.
                if (!idx[2]) hasNormals = false;
                auto key = std::make_tuple(idx[0], idx[1], idx[2]);
                // The lookup comes after resolving, so "-1" and "8" find the same vertex when
                // there are eight positions.
                auto it = seen.find(key);
                if (it == seen.end()) {
                    Vertex v;
                    Vector3 p = pos[idx[0] - 1];
                    v.px = p.x, v.py = p.y, v.pz = p.z;
                    if (idx[1]) v.u = uv[idx[1] - 1].x, v.v = uv[idx[1] - 1].y;
                    if (idx[2]) {
                        Vector3 n = nor[idx[2] - 1].normalized();
                        v.nx = n.x, v.ny = n.y, v.nz = n.z;
                    }
                    out->vertices.push_back(v);
                    it = seen.emplace(key, static_cast<std::uint32_t>(out->vertices.size() - 1)).first;
                }
                corners.push_back(it->second);
            }
            if (!hasNormals) {
                // Flat normals from the face; its corners get their own copies.
                auto P = [&](std::uint32_t i) { return Vector3{out->vertices[i].px, out->vertices[i].py, out->vertices[i].pz}; };
                Vector3 n = Vector3::cross(P(corners[1]) - P(corners[0]), P(corners[2]) - P(corners[0])).normalized();
                // The vertices in `seen` may serve other faces with other normals, so they must
                // not be changed. The copies are not entered there: a cube of eight positions and
                // six quads without normals ends with 8 + 24 vertices.
                for (auto& c : corners) {
                    Vertex v = out->vertices[c];
                    v.nx = n.x, v.ny = n.y, v.nz = n.z;
                    out->vertices.push_back(v);
                    c = static_cast<std::uint32_t>(out->vertices.size() - 1);
                }
            }
            // Splits the face into a fan from its first corner: five corners give (0,1,2), (0,2,3)
            // and (0,3,4). This covers convex faces correctly.
            for (std::size_t i = 1; i + 1 < corners.size(); ++i)
                out->indices.insert(out->indices.end(), {corners[0], corners[i], corners[i + 1]});
        }
        // Other statements (o, g, s, usemtl, mtllib) do not change the shape.
    }
    if (out->indices.empty()) {
        error = "no faces";
        return nullptr;
    }
    out->recomputeBounds();
    return out;
}

// Logs the reason for either failure before returning null; MeshLibrary::get counts on that and
// adds no warning of its own.
std::unique_ptr<Mesh> Mesh::loadAsset(const ResourceFile& file) {
    std::ifstream in(file.filePath, std::ios::binary);
    if (!in) {
        Log::error("Mesh " + file.resourcePath + ": cannot read " + file.filePath);
        return nullptr;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    auto data = parseObj(ss.str(), error);
    if (!data) {
        Log::error("Mesh " + file.resourcePath + ": " + error);
        return nullptr;
    }
    auto m = std::make_unique<Mesh>();
    m->data = std::move(data);
    return m;
}

// ---------------------------------------------------------------- library

namespace {

// The transparent comparison (std::less<>) lets both containers be searched with a string_view
// without building a string.
struct LibraryState {
    std::map<std::string, SharedMesh, std::less<>> cache;
    std::set<std::string, std::less<>> reported;
    SharedMesh placeholder;
};
// Built on first use, so it is ready even when called while other statics are being initialized.
LibraryState& lib() {
    static LibraryState s;
    return s;
}

// Returns null for names it does not know, which sends get on to the files. Its names must be kept
// in step with the list in isPrimitive by hand.
SharedMesh makePrimitive(std::string_view name) {
    MeshData m;
    if (name == "Box" || name == "Cube") m = Primitives::box();
    else if (name == "Cylinder") m = Primitives::cylinder();
    else if (name == "Cone") m = Primitives::cone();
    else if (name == "Sphere") m = Primitives::sphere();
    else if (name == "Plane") m = Primitives::plane();
    else if (name == "Quad") m = Primitives::quad();
    else if (name == "Wheel") m = Primitives::wheel();
    else if (name == "CarBody") m = Primitives::carBody();
    else if (name == "CarGlass") m = Primitives::carGlass();
    else return nullptr;
    return std::make_shared<MeshData>(std::move(m));
}

} // namespace

bool MeshLibrary::isPrimitive(std::string_view name) {
    static const char* names[] = {"Box", "Cube", "Cylinder", "Cone", "Sphere", "Plane", "Quad", "Wheel", "CarBody", "CarGlass"};
    for (auto* n : names)
        if (name == n) return true;
    return false;
}

// Built on the first call and then shared by all names that cannot be found.
SharedMesh MeshLibrary::placeholder() {
    auto& s = lib();
    if (!s.placeholder) {
        auto m = std::make_shared<MeshData>(Primitives::box());
        m->tint({1.0f, 0.0f, 1.0f});
        s.placeholder = m;
    }
    return s.placeholder;
}

// Never returns null. Built-in names are tried before files, so a file called "Box" is not
// reached.
SharedMesh MeshLibrary::get(std::string_view name) {
    auto& s = lib();
    if (auto it = s.cache.find(name); it != s.cache.end()) return it->second;
    SharedMesh m = makePrimitive(name);
    if (!m && !name.empty() && Resources::exists(name, Mesh::kExtensions)) {
        if (Mesh* file = Resources::load<Mesh>(name)) m = file->data;
        else s.reported.insert(std::string(name)); // the loader logged why
    }
    if (!m) {
        // The insert succeeds only for a name not yet reported, so a file whose loader already
        // logged an error brings no second message.
        if (s.reported.insert(std::string(name)).second)
            Log::warning("Mesh \"" + std::string(name) + "\" not found; drawing a placeholder");
        m = placeholder();
    }
    // Failures are cached too: a missing name keeps its placeholder, without another search, until
    // clear().
    s.cache.emplace(std::string(name), m);
    return m;
}

// Meshes still held elsewhere stay alive through their shared pointers. The placeholder is kept,
// and names that are still missing will be reported again.
void MeshLibrary::clear() {
    auto& s = lib();
    s.cache.clear();
    s.reported.clear();
}

} // namespace Tolvane::Platform
