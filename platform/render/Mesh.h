#pragma once
// Meshes: triangle lists in the game's coordinates (Y up, Z forward, left-handed).
// Winding: for every triangle (a, b, c), cross(b - a, c - a) points out of the surface.
//
// A renderer names its mesh: a built-in primitive ("Box", "Cylinder", "Sphere",
// "Plane", "Quad", "Cone", "Wheel", "CarBody", "CarGlass") or the resource path of
// a mesh file we write: "Meshes/Ramp" is "<assets>/Meshes/Ramp.obj" (Wavefront OBJ:
// v, vn, vt and f lines; faces with more than three corners are fanned). A name that
// is neither draws a placeholder box in magenta, with one log line.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Bounds.h"
#include "platform/base/Math.h"
#include "platform/engine/Resources.h"

namespace Tolvane::Platform {

struct Vertex {
    float px = 0, py = 0, pz = 0;
    float nx = 0, ny = 1, nz = 0;
    float u = 0, v = 0;
    std::uint8_t r = 255, g = 255, b = 255, a = 255; // vertex colour, multiplies the material colour
};
static_assert(sizeof(Vertex) == 36);

class MeshData {
public:
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;

    void recomputeBounds();
    const Bounds& bounds() const { return bounds_; }
    std::size_t triangleCount() const { return indices.size() / 3; }
    // Appends another mesh placed by `m` (normals turned with it).
    void append(const MeshData& other, const Matrix4& m, Color tint = Color::white());
    // Sets every vertex colour.
    void tint(Color c);
    // Whether every triangle faces out (winding agrees with the normals); for tests.
    bool windingAgreesWithNormals() const;

    // Identity of the uploaded copy on a render device (the device keeps it).
    std::uint32_t deviceId = 0;
    std::uint32_t version = 1; // bump after changing the data so devices upload again

private:
    Bounds bounds_;
};

using SharedMesh = std::shared_ptr<MeshData>;

namespace Primitives {
// Unit sizes: boxes 1 x 1 x 1 about the centre; the cylinder has radius 0.5 and height 1
// along Y; the sphere diameter 1; the plane 1 x 1 on XZ facing up; the quad 1 x 1 on XY
// facing -Z (towards a default camera).
MeshData box();
MeshData cylinder(int segments = 24);
MeshData cone(int segments = 24);
MeshData sphere(int rings = 12, int segments = 24);
MeshData plane(int divisions = 1);
MeshData quad();
// A wheel: a tyre ring with a lighter rim, axle along X, diameter 1 and width 1.
MeshData wheel(int segments = 24);
// A car body 1 x 1 x 1 (x: width, y: height from 0, z: length, nose at +Z), for scaling
// to a car's size: a lower body and a narrower cabin.
MeshData carBody();
// The cabin's windows, matching carBody (draw with a transparent material).
MeshData carGlass();
// A height field: `heights` is rows x columns (row-major, rows along Z), spread over
// sizeX x sizeZ centred on the origin; each height in metres.
MeshData heightField(const std::vector<float>& heights, int columns, int rows, float sizeX, float sizeZ,
                     Color low = Color::white(), Color high = Color::white(), float highAt = 1.0f);
} // namespace Primitives

// A mesh file under the assets folder (Wavefront OBJ).
class Mesh : public Asset {
public:
    using AssetFamily = Mesh;
    static inline const std::vector<std::string> kExtensions{".obj"};
    static std::unique_ptr<Mesh> loadAsset(const ResourceFile& file);
    // Parses OBJ text; none with `error` set when it is malformed.
    static SharedMesh parseObj(std::string_view text, std::string& error);

    SharedMesh data;
};

class MeshLibrary {
public:
    // A primitive by name, or a mesh file by resource path; the placeholder (with one
    // log line per name) when neither exists.
    static SharedMesh get(std::string_view name);
    static bool isPrimitive(std::string_view name);
    static SharedMesh placeholder();
    static bool isPlaceholder(const SharedMesh& m) { return m == placeholder(); }
    static void clear();
};

} // namespace Tolvane::Platform
