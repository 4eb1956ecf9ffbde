#pragma once
// An axis-aligned box: the one bounding box type of the engine (mesh bounds in the
// renderer, collider bounds in the physics).

#include <algorithm>

#include "platform/base/Math.h"

namespace Tolvane::Platform {

struct Bounds {
    Vector3 center;
    Vector3 extents; // half sizes, never negative

    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    Vector3 size() const { return extents * 2.0f; }
    float radius() const { return extents.magnitude(); }

    static Bounds fromMinMax(Vector3 lo, Vector3 hi) {
        Vector3 a{std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::min(lo.z, hi.z)};
        Vector3 b{std::max(lo.x, hi.x), std::max(lo.y, hi.y), std::max(lo.z, hi.z)};
        return {(a + b) * 0.5f, (b - a) * 0.5f};
    }
};

} // namespace Tolvane::Platform
