/*
 * Supplies small value types with inline arithmetic, while the longer algorithms are only declared
 * here and defined in Math.cpp. Angles enter as degrees, become a Quaternion, and are then applied
 * to a Vector3 directly or combined with a translation and scale in a Matrix4. Default
 * construction gives zero vectors, the identity rotation and matrix, and opaque black. The ==
 * operators compare components exactly, so values that went through rounding need a tolerance such
 * as Mathf::approximately.
 */
#pragma once
// Vectors, quaternions, colours and 4x4 matrices of the game world.
// Conventions: Y is up, Z is forward, X is right (left-handed); angles in degrees
// at the interface; Euler angles are applied Z, then X, then Y.

#include <algorithm>
#include <cmath>
#include <string>

namespace Tolvane::Platform {

constexpr float kPi = 3.14159265358979323846f;
// The standard trigonometric functions work in radians, so degrees are converted on the way in and
// back on the way out.
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr bool operator==(const Vector2&) const = default;
    float magnitude() const { return std::sqrt(x * x + y * y); }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vector3&) const = default;

    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    Vector3 normalized() const {
        float m = magnitude();
        // A vector no longer than 1e-5 becomes zero instead of being divided by almost nothing.
        // The result is therefore either about unit length or exactly zero, and lookRotation()
        // tests for the second case.
        return m > 1e-5f ? *this / m : Vector3{};
    }
    static constexpr float dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of arguments sets the sign. With these axes cross(up, forward) is right, (1, 0,
    // 0), and swapping them gives left.
    static constexpr Vector3 cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vector3 scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    static constexpr Vector3 lerp(Vector3 a, Vector3 b, float t) {
        // The clamp is written out because Mathf::clamp01 is declared further down and is not
        // constexpr.
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return a + (b - a) * t;
    }
    // Values of t outside 0 to 1 run past the ends: t = 2 lands as far beyond b as b is from a.
    static constexpr Vector3 lerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    static Vector3 moveTowards(Vector3 current, Vector3 target, float maxDelta);
    // Angle between two directions in degrees (0 to 180).
    static float angle(Vector3 a, Vector3 b);
};

// Lets the scalar stand on the left as well.
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

struct Quaternion {
    // The default w of 1 makes this the identity; all four at zero would not be a rotation.
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
    // Rotation by Euler angles in degrees: about Z, then X, then Y.
    static Quaternion euler(float xDeg, float yDeg, float zDeg);
    static Quaternion euler(Vector3 deg) { return euler(deg.x, deg.y, deg.z); }
    static Quaternion angleAxis(float deg, Vector3 axis);
    // Rotation whose forward (Z) looks along `forward` with `up` as near to up as possible.
    static Quaternion lookRotation(Vector3 forward, Vector3 up = Vector3::up());
    static Quaternion slerp(Quaternion a, Quaternion b, float t);
    static Quaternion lerp(Quaternion a, Quaternion b, float t);
    static Quaternion rotateTowards(Quaternion from, Quaternion to, float maxDegrees);
    static float angle(Quaternion a, Quaternion b);
    static constexpr float dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static Quaternion fromToRotation(Vector3 from, Vector3 to);

    Vector3 eulerAngles() const; // degrees, each in [0, 360)
    Quaternion inverse() const { return {-x, -y, -z, w}; } // unit quaternions only
    Quaternion normalized() const;

    // The right operand acts first: (a * b) * v equals a * (b * v) for unit quaternions. euler()
    // depends on this when it multiplies Y, X and Z in that order.
    constexpr Quaternion operator*(Quaternion q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y,
                w * q.y + y * q.w + z * q.x - x * q.z,
                w * q.z + z * q.w + x * q.y - y * q.x,
                w * q.w - x * q.x - y * q.y - z * q.z};
    }
    constexpr Vector3 operator*(Vector3 v) const {
        // v' = q v q*
        Vector3 u{x, y, z};
        // Gives the same result as the full product with two cross products, provided the
        // quaternion has unit length. For 90 degrees about Y and v = forward, t is (1.414, 0, 0),
        // t * w adds (1, 0, 0), and the last cross product adds (0, 0, -1), leaving (1, 0, 0),
        // which is right.
        Vector3 t = Vector3::cross(u, v) * 2.0f;
        return v + t * w + Vector3::cross(u, t);
    }
    constexpr bool operator==(const Quaternion&) const = default;
};

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    // Alpha is blended like the other channels, so white to clear at 0.5 gives 0.5 in all four.
    static constexpr Color lerp(Color a, Color b, float t) {
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
    constexpr bool operator==(const Color&) const = default;
};

// Column-major 4x4 matrix (m[column][row]) for placements.
struct Matrix4 {
    // The first index is the column, so the translation sits in m[3][0] to m[3][2].
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    static Matrix4 trs(Vector3 t, Quaternion r, Vector3 s);
    Matrix4 operator*(const Matrix4& o) const;
    Vector3 multiplyPoint(Vector3 p) const;
    Vector3 multiplyVector(Vector3 v) const;
    Matrix4 inverse() const; // general inverse; identity when singular
};

namespace Mathf {
// The lower bound is applied last and wins if the bounds are reversed. A NaN input comes out as
// hi, because the comparison inside std::min fails, so callers that may receive NaN have to test
// for it first.
inline float clamp(float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); }
inline float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }
inline int clamp(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
// Equal ends return 0 instead of dividing by zero. A descending range works too: from 20 to 10,
// the value 15 gives 0.5.
inline float inverseLerp(float a, float b, float v) { return a == b ? 0.0f : clamp01((v - a) / (b - a)); }
// Returns t itself when it is within d, so stepping does not overshoot or oscillate around it.
inline float moveTowards(float c, float t, float d) { return std::abs(t - c) <= d ? t : c + (t > c ? d : -d); }
inline bool approximately(float a, float b) {
    // The tolerance grows with the values but has a floor near zero: around 1000 it is 0.001,
    // while below 1 it stays at 1e-6.
    return std::abs(b - a) < std::max(1e-6f * std::max(std::abs(a), std::abs(b)), 1e-6f);
}
// Shortest difference between two angles in degrees, in (-180, 180].
float deltaAngle(float current, float target);
} // namespace Mathf

std::string toString(Vector3 v);
std::string toString(Quaternion q);
std::string toString(Color c);

} // namespace Tolvane::Platform
