/*
 * Collects triangles from simple shapes and writes them out as OBJ text. Each shape ends in
 * triangle(), which settles the winding from an outward hint, so the code above it need not care
 * about the order in which corners run. append() and transform() work on finished triangles
 * instead, so transform() has to keep the winding right by itself. toObj() merges corners only
 * when writing; until then the triangles share nothing.
 */
#include "content/models/LowPoly.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <tuple>

#include "platform/base/Log.h"

namespace Tolvane::Content {

using Platform::Log;

namespace {
constexpr float kPi = 3.14159265358979f;

// A positive angle turns +Z towards +X: at 90 degrees (0, 0, 1) becomes (1, 0, 0).
Vector3 yaw(Vector3 p, float degrees) {
    const float r = degrees * kPi / 180.0f, c = std::cos(r), s = std::sin(r);
    return {p.x * c + p.z * s, p.y, -p.x * s + p.z * c};
}
} // namespace

void LowPolyMesh::triangle(Vector3 a, Vector3 b, Vector3 c, Vector3 outward) {
    // The length of the cross product is twice the area, so slivers and coinciding corners are
    // dropped here for every shape built on top.
    const Vector3 n = Vector3::cross(b - a, c - a);
    if (n.magnitude() < 1e-9f) return; // degenerate: nothing to draw
    // Only the side the hint lies on matters, not its length. A hint of zero, or one lying in the
    // plane, leaves the given order as it is.
    if (Vector3::dot(n, outward) < 0) std::swap(b, c);
    tris_.push_back({a, b, c});
}

void LowPolyMesh::quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 outward) {
    // Each half is wound by itself, so a quad with two equal corners still gives its one real
    // triangle.
    triangle(a, b, c, outward);
    triangle(a, c, d, outward);
}

void LowPolyMesh::polygon(const std::vector<Vector3>& corners, Vector3 outward) {
    if (corners.size() < 3) return;
    if (corners.size() == 3) return triangle(corners[0], corners[1], corners[2], outward);
    // The fan starts at the first corner, which is why the polygon must be convex; n corners give
    // n - 2 triangles.
    for (std::size_t i = 1; i + 1 < corners.size(); ++i) triangle(corners[0], corners[i], corners[i + 1], outward);
}

void LowPolyMesh::box(Vector3 center, Vector3 size, float yawDegrees) {
    const Vector3 h = size * 0.5f;
    auto p = [&](float sx, float sy, float sz) { return center + yaw({sx * h.x, sy * h.y, sz * h.z}, yawDegrees); };
    auto dir = [&](Vector3 d) { return yaw(d, yawDegrees); };
    quad(p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), p(1, -1, 1), dir({1, 0, 0}));
    quad(p(-1, -1, -1), p(-1, 1, -1), p(-1, 1, 1), p(-1, -1, 1), dir({-1, 0, 0}));
    // Top and bottom need no turned direction, since a turn about Y leaves Y alone.
    quad(p(-1, 1, -1), p(1, 1, -1), p(1, 1, 1), p(-1, 1, 1), {0, 1, 0});
    quad(p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), p(-1, -1, 1), {0, -1, 0});
    quad(p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1), dir({0, 0, 1}));
    quad(p(-1, -1, -1), p(1, -1, -1), p(1, 1, -1), p(-1, 1, -1), dir({0, 0, -1}));
}

// Corners are joined by index, so both rings must start at matching corners and run the same way
// round. `center` may be any point on the axis inside the rings. Surplus corners of the longer
// ring get no side face, and empty rings add nothing.
void LowPolyMesh::loftRing(const std::vector<Vector3>& a, const std::vector<Vector3>& b, Vector3 center, bool caps) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const Vector3 mid = (a[i] + a[j] + b[i] + b[j]) * 0.25f;
        // Outward: away from the centre line of the two rings.
        const Vector3 axisA = center, axisDir = (b[0] - a[0]);
        Vector3 rel = mid - axisA;
        const float len2 = Vector3::dot(axisDir, axisDir);
        // Takes out the part of the hint that runs along the prism. For a cylinder from y 0 to
        // 0.08 a side's middle lies at y 0.04; without this step that height would tilt the hint.
        // The length check avoids dividing by zero when the first corners coincide.
        if (len2 > 1e-9f) rel -= axisDir * (Vector3::dot(rel, axisDir) / len2);
        quad(a[i], a[j], b[j], b[i], rel);
    }
    if (caps && n >= 3) {
        const Vector3 d = b[0] - a[0];
        polygon(a, -d);
        polygon(b, d);
    }
}

// x0 must be the smaller end, as the end faces are given -X and +X outright. `phase` is in
// radians, with angle 0 at +Y and a quarter turn at +Z. Fewer than three segments are raised to
// three.
void LowPolyMesh::ringX(float x0, float x1, float rIn, float rOut, int segments, float phase) {
    segments = std::max(segments, 3);
    for (int i = 0; i < segments; ++i) {
        const float t0 = phase + 2 * kPi * i / segments, t1 = phase + 2 * kPi * (i + 1) / segments;
        auto at = [](float x, float r, float t) { return Vector3{x, r * std::cos(t), r * std::sin(t)}; };
        const Vector3 radial{0, std::cos((t0 + t1) / 2), std::sin((t0 + t1) / 2)};
        quad(at(x0, rOut, t0), at(x0, rOut, t1), at(x1, rOut, t1), at(x1, rOut, t0), radial);
        if (rIn > 0) {
            quad(at(x0, rIn, t0), at(x0, rIn, t1), at(x1, rIn, t1), at(x1, rIn, t0), -radial);
            quad(at(x0, rIn, t0), at(x0, rIn, t1), at(x0, rOut, t1), at(x0, rOut, t0), {-1, 0, 0});
            quad(at(x1, rIn, t0), at(x1, rIn, t1), at(x1, rOut, t1), at(x1, rOut, t0), {1, 0, 0});
        } else {
            // With no inner radius there is no inside wall, and each end is a fan of triangles
            // from the axis.
            triangle({x0, 0, 0}, at(x0, rOut, t0), at(x0, rOut, t1), {-1, 0, 0});
            triangle({x1, 0, 0}, at(x1, rOut, t0), at(x1, rOut, t1), {1, 0, 0});
        }
    }
}

void LowPolyMesh::cylinder(Vector3 from, Vector3 to, float radius, int segments) {
    const Vector3 axis = (to - from).normalized();
    // The cross product with Y shrinks to nothing as the axis nears the vertical, so within about
    // 26 degrees of it X serves as the helper instead.
    Vector3 u = std::fabs(axis.y) < 0.9f ? Vector3::cross(axis, {0, 1, 0}) : Vector3::cross(axis, {1, 0, 0});
    u = u.normalized();
    const Vector3 v = Vector3::cross(axis, u);
    std::vector<Vector3> a, b;
    for (int i = 0; i < std::max(segments, 3); ++i) {
        const float t = 2 * kPi * i / std::max(segments, 3);
        const Vector3 off = (u * std::cos(t) + v * std::sin(t)) * radius;
        a.push_back(from + off);
        b.push_back(to + off);
    }
    loftRing(a, b, from, true);
}

void LowPolyMesh::append(const LowPolyMesh& other) { tris_.insert(tris_.end(), other.tris_.begin(), other.tris_.end()); }

void LowPolyMesh::transform(Vector3 scale, float yawDegrees, Vector3 offset) {
    // A mirroring scale turns triangles inside out, so b and c are swapped back. Two negative
    // factors cancel: (-1, 1, 1) needs the swap, (-1, 1, -1) does not.
    const bool mirrored = scale.x * scale.y * scale.z < 0;
    for (Triangle& t : tris_) {
        // The order is scale, turn, move; the offset is therefore neither scaled nor turned.
        for (Vector3* p : {&t.a, &t.b, &t.c}) *p = yaw({p->x * scale.x, p->y * scale.y, p->z * scale.z}, yawDegrees) + offset;
        if (mirrored) std::swap(t.b, t.c);
    }
}

void LowPolyMesh::bounds(Vector3& min, Vector3& max) const {
    // An empty mesh reports a box of zero size at the origin.
    if (tris_.empty()) {
        min = max = {0, 0, 0};
        return;
    }
    min = max = tris_[0].a;
    for (const Triangle& t : tris_)
        for (const Vector3& p : {t.a, t.b, t.c}) {
            min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
            max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
        }
}

std::string LowPolyMesh::toObj(const std::string& comment) const {
    std::ostringstream out;
    out << "# " << comment << "\n";
    std::map<std::tuple<long, long, long>, int> positions, normals;
    // Faces are held back in their own stream so that they follow all the vertex and normal lines
    // they refer to.
    std::ostringstream faces;
    char buf[96];
    // Rounding to whole steps lets corners that differ by tiny float errors meet in one entry: at
    // q 10000, x 0.12344 becomes 1234 and is written as 0.1234.
    auto key = [](Vector3 p, float q) {
        return std::make_tuple(std::lround(p.x * q), std::lround(p.y * q), std::lround(p.z * q));
    };
    auto emit = [&](std::map<std::tuple<long, long, long>, int>& table, Vector3 p, float q, const char* tag, int digits) {
        auto k = key(p, q);
        auto it = table.find(k);
        if (it != table.end()) return it->second;
        // OBJ indices count from 1, and positions and normals are counted separately.
        const int index = static_cast<int>(table.size()) + 1;
        table.emplace(k, index);
        std::snprintf(buf, sizeof buf, "%s %.*f %.*f %.*f\n", tag, digits, std::get<0>(k) / q, digits, std::get<1>(k) / q,
                      digits, std::get<2>(k) / q);
        out << buf;
        return index;
    };
    for (const Triangle& t : tris_) {
        // The normal comes from the unrounded corners, so the rounding of positions does not tilt
        // it.
        const Vector3 n = Vector3::cross(t.b - t.a, t.c - t.a).normalized();
        const int ia = emit(positions, t.a, 10000.0f, "v", 4), ib = emit(positions, t.b, 10000.0f, "v", 4),
                  ic = emit(positions, t.c, 10000.0f, "v", 4);
        if (ia == ib || ib == ic || ia == ic) continue; // collapsed by the rounding
        const int in = emit(normals, n, 1000.0f, "vn", 3);
        faces << "f " << ia << "//" << in << ' ' << ib << "//" << in << ' ' << ic << "//" << in << '\n';
    }
    out << faces.str();
    return out.str();
}

float checkedParameter(const std::string& design, const char* name, float value, float min, float max) {
    // NaN fails both comparisons and would slip through, hence the separate test. Any value that
    // is not finite becomes `min`, even plus infinity.
    if (!std::isfinite(value) || value < min || value > max) {
        const float clamped = std::isfinite(value) ? std::clamp(value, min, max) : min;
        std::ostringstream s;
        s << "Content: " << design << ": parameter '" << name << "' " << value << " is outside " << min << " .. " << max
          << ", using " << clamped;
        Log::warning(s.str());
        return clamped;
    }
    return value;
}

// Value and limits must all be int here; an int value with float limits would be ambiguous between
// the two overloads.
int checkedParameter(const std::string& design, const char* name, int value, int min, int max) {
    if (value < min || value > max) {
        const int clamped = std::clamp(value, min, max);
        Log::warning("Content: " + design + ": parameter '" + name + "' " + std::to_string(value) + " is outside " +
                     std::to_string(min) + " .. " + std::to_string(max) + ", using " + std::to_string(clamped));
        return clamped;
    }
    return value;
}

} // namespace Tolvane::Content
