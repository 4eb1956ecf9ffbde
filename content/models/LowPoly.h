#pragma once
// The content kit's mesh builder: flat-shaded low-poly triangle soups in the game's
// coordinates (Y up, Z forward, X right; a triangle (a, b, c) faces where
// cross(b - a, c - a) points), written as Wavefront OBJ with one normal per face.

#include <string>
#include <vector>

#include "platform/base/Math.h"

namespace Tolvane::Content {

using Platform::Vector3;

class LowPolyMesh {
public:
    struct Triangle {
        Vector3 a, b, c;
    };

    // A triangle turned, when needed, so that it faces `outward`.
    void triangle(Vector3 a, Vector3 b, Vector3 c, Vector3 outward);
    // A quad a-b-c-d (in order round its edge) facing `outward`.
    void quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 outward);
    // A convex polygon (corners in order) fanned from its centre, facing `outward`.
    void polygon(const std::vector<Vector3>& corners, Vector3 outward);
    // A box about `center` with the given size, turned by `yawDegrees` about Y.
    void box(Vector3 center, Vector3 size, float yawDegrees = 0);
    // A prism between two parallel polygons of equal corner count (caps included when asked).
    void loftRing(const std::vector<Vector3>& a, const std::vector<Vector3>& b, Vector3 center, bool caps);
    // A ring about the X axis at x0..x1 between radii rIn and rOut (rIn 0: a solid disc).
    void ringX(float x0, float x1, float rIn, float rOut, int segments, float phase = 0);
    // A cylinder from `from` to `to`.
    void cylinder(Vector3 from, Vector3 to, float radius, int segments);
    // Appends another mesh.
    void append(const LowPolyMesh& other);
    // Moves, turns about Y (degrees) and scales every corner.
    void transform(Vector3 scale, float yawDegrees, Vector3 offset);

    const std::vector<Triangle>& triangles() const { return tris_; }
    bool empty() const { return tris_.empty(); }
    // Smallest and largest corner.
    void bounds(Vector3& min, Vector3& max) const;

    // OBJ text: shared positions (rounded to 0.1 mm), one normal per face.
    std::string toObj(const std::string& comment) const;

private:
    std::vector<Triangle> tris_;
};

// Generator parameters are clamped into their range; a value outside it writes one
// log line naming the parameter and the design, and the clamped value is used.
float checkedParameter(const std::string& design, const char* name, float value, float min, float max);
int checkedParameter(const std::string& design, const char* name, int value, int min, int max);

} // namespace Tolvane::Content
