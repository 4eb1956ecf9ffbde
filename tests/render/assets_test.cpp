// Meshes, mesh files, pictures and terrain, and what happens when one is missing.

#include <filesystem>
#include <fstream>

#include "platform/frontend/Screenshot.h"
#include "render/render_fixture.h"
#include "support/test_support.h"

namespace Tolvane::Testing {

namespace {
// The stream is a temporary that closes at the end of the statement, so the file is complete when
// the function returns. The directory must exist already, since ofstream doesn't create it. Binary
// mode keeps the line ends as written.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
} // namespace

TEST(PrimitivesTest, EveryPrimitiveFacesOutAndFitsItsUnitSize) {
    // Extents are half sizes, so a shape one unit wide has 0.5. The Plane has no height and the
    // Quad no depth.
    struct Case {
        const char* name;
        Vector3 extents;
    };
    const Case cases[] = {{"Box", {0.5f, 0.5f, 0.5f}},   {"Cylinder", {0.5f, 0.5f, 0.5f}}, {"Cone", {0.5f, 0.5f, 0.5f}},
                          {"Sphere", {0.5f, 0.5f, 0.5f}}, {"Plane", {0.5f, 0, 0.5f}},       {"Quad", {0.5f, 0.5f, 0}},
                          {"Wheel", {0.5f, 0.5f, 0.5f}},  {"CarBody", {0.5f, 0.5f, 0.51f}}, {"CarGlass", {0.47f, 0.23f, 0.28f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedMesh m = MeshLibrary::get(c.name);
        ASSERT_TRUE(m);
        // A placeholder is a drawable mesh too, so a non-null result alone wouldn't prove that the
        // name is known.
        EXPECT_FALSE(MeshLibrary::isPlaceholder(m));
        EXPECT_GT(m->triangleCount(), 0u);
        EXPECT_TRUE(m->windingAgreesWithNormals());
        // An index past the last vertex would make drawing read outside the vertex list.
        for (auto idx : m->indices) ASSERT_LT(idx, m->vertices.size());
        Vector3 e = m->bounds().extents;
        EXPECT_NEAR(e.x, c.extents.x, 0.02f);
        EXPECT_NEAR(e.y, c.extents.y, 0.02f);
        EXPECT_NEAR(e.z, c.extents.z, 0.02f);
    }
    // The same name gives the same shared mesh.
    EXPECT_EQ(MeshLibrary::get("Box"), MeshLibrary::get("Box"));
}

TEST(PrimitivesTest, HeightFieldFollowsItsHeights) {
    // Each height equals its index, so a vertex's height tells which grid point it came from.
    std::vector<float> h = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    MeshData m = Primitives::heightField(h, 3, 3, 10, 20);
    ASSERT_EQ(m.vertices.size(), 9u);
    // A 3 x 3 grid has 2 x 2 cells of two triangles each.
    EXPECT_EQ(m.triangleCount(), 8u);
    EXPECT_TRUE(m.windingAgreesWithNormals());
    EXPECT_FLOAT_EQ(m.vertices[4].py, 4);
    // The mesh is centred on the origin: a width of 10 starts at x = -5, and a depth of 20 ends at
    // z = 10.
    EXPECT_FLOAT_EQ(m.vertices[0].px, -5);
    EXPECT_FLOAT_EQ(m.vertices[8].pz, 10);
    // Too few heights for the grid: an empty mesh, not a read past the end.
    EXPECT_TRUE(Primitives::heightField(h, 4, 4, 10, 10).vertices.empty());
}

// Negative indices count back from the last vertex read: with four vertices, -4 is the first and
// -1 the fourth. The face therefore runs 1, 4, 3, 2 and is fanned into two triangles. Only two of
// its corners name a texture coordinate, so that part is optional for each corner.
TEST(ObjTest, ReadsFacesFannedWithNegativeIndicesAndFlatNormals) {
    std::string error;
    auto m = Mesh::parseObj("# a ramp\n"
                            "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\n"
                            "vt 0 0\nvt 1 1\n"
                            "f -4/1 -1/2 -2 -3\n",
                            error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->triangleCount(), 2u);
    // No normals in the file: the face's own, from its winding (up, seen from above).
    for (const auto& v : m->vertices) EXPECT_NEAR(std::abs(v.ny), 1, 1e-5f);
    EXPECT_NEAR(m->bounds().max().x, 1, 1e-6f);
}

TEST(ObjTest, MalformedFilesAreRefusedWithTheLine) {
    // Lines are counted from 1. A missing face only shows once the whole text has been read, so
    // that message carries no line.
    const std::pair<const char*, const char*> cases[] = {
        {"v 0 0 0\nv 1 0 0\nf 1 2 3\n", "line 3: face index out of range"},
        {"v 0 0\n", "line 1: a v line needs three numbers"},
        {"v 0 zero 0\n", "line 1: bad number"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2\n", "line 4: a face needs three corners"},
        {"v 0 0 0\n", "no faces"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/9 2 3\n", "line 4: texture index out of range"},
    };
    for (const auto& [text, expected] : cases) {
        // A fresh string for each case keeps an earlier message from passing for this one.
        std::string error;
        EXPECT_EQ(Mesh::parseObj(text, error), nullptr) << text;
        EXPECT_EQ(error, expected);
    }
}

class AssetsTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        Resources::root(dir.path());
        // Both libraries keep what they loaded by name, so they are emptied after the root moves
        // to the temporary directory. Otherwise a path used by an earlier test could give its old
        // result.
        MeshLibrary::clear();
        TextureLibrary::clear();
    }
    TempDir dir;
};

TEST_F(AssetsTest, MeshFilesLoadByResourcePath) {
    std::filesystem::create_directories(dir.path() + "/Meshes");
    // The form 1//1 gives a vertex and a normal without a texture index. The corners are wound to
    // agree with the normal, towards -Z, where the camera stands.
    writeFile(dir.path() + "/Meshes/Tri.obj", "v 0 0 0\nv 0 1 0\nv 1 0 0\nvn 0 0 -1\nf 1//1 2//1 3//1\n");
    camera();
    // The resource path has no extension; the .obj file is found from it.
    auto* r = box("Tri", {0, 0, 5}, Color::white(), "Meshes/Tri");
    frame();
    EXPECT_EQ(r->meshData()->triangleCount(), 1u);
    EXPECT_FALSE(MeshLibrary::isPlaceholder(r->meshData()));
}

TEST_F(AssetsTest, AMissingOrBrokenMeshIsAPlaceholderWithOneLogLine) {
    std::filesystem::create_directories(dir.path() + "/Meshes");
    // Two numbers where three are needed: the file is found but can't be parsed, the other way to
    // end up with a placeholder.
    writeFile(dir.path() + "/Meshes/Broken.obj", "v 1 2\n");
    camera();
    LogCapture log;
    auto* a = box("A", {0, 0, 5}, Color::white(), "Meshes/Gone");
    // A second user of the same missing path must not add a second log line.
    auto* b = box("B", {1, 0, 5}, Color::white(), "Meshes/Gone");
    auto* c = box("C", {2, 0, 5}, Color::white(), "Meshes/Broken");
    frame();
    const ViewData& v = build();
    EXPECT_EQ(v.opaque.size(), 3u); // still drawn, as a placeholder
    EXPECT_TRUE(MeshLibrary::isPlaceholder(a->meshData()));
    EXPECT_TRUE(MeshLibrary::isPlaceholder(b->meshData()));
    EXPECT_TRUE(MeshLibrary::isPlaceholder(c->meshData()));
    // Building again shows that later frames don't repeat the message. The view above has been
    // read by then, as this call may fill the same data anew.
    build();
    int gone = 0, broken = 0;
    for (const auto& l : log.lines()) {
        if (l.text.find("Meshes/Gone") != std::string::npos) ++gone;
        if (l.text.find("Meshes/Broken") != std::string::npos) ++broken;
    }
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(broken, 1);
    EXPECT_TRUE(log.contains("Meshes/Broken: line 1"));
}

TEST_F(AssetsTest, AMissingTextureIsACheckerBoardWithOneLogLine) {
    std::filesystem::create_directories(dir.path() + "/Textures");
    // The file exists and has the right extension but holds plain text, so decoding fails rather
    // than the search.
    writeFile(dir.path() + "/Textures/NotAPicture.png", "hello");
    camera();
    LogCapture log;
    auto* a = box("A", {0, 0, 5});
    a->texture = "Textures/Asphalt";
    auto* b = box("B", {1, 0, 5});
    b->texture = "Textures/Asphalt";
    auto* c = box("C", {2, 0, 5});
    c->texture = "Textures/NotAPicture";
    frame();
    build();
    build();
    EXPECT_TRUE(TextureLibrary::isPlaceholder(a->textureData()));
    EXPECT_TRUE(TextureLibrary::isPlaceholder(c->textureData()));
    const auto& t = *a->textureData();
    // Four bytes a pixel, RGBA. The size is asserted first because the next checks index into the
    // pixels.
    ASSERT_EQ(t.pixels.size(), static_cast<std::size_t>(t.width * t.height * 4));
    EXPECT_EQ(t.pixels[0], 255); // magenta ...
    EXPECT_EQ(t.pixels[1], 0);
    int lines = 0;
    // The comparison is worked out before the addition, so each line with a match adds 1.
    for (const auto& l : log.lines()) lines += l.text.find("Textures/Asphalt") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(log.contains("Textures/NotAPicture\" is not a readable picture"));
}

TEST_F(AssetsTest, TerrainHeightsFromAPictureAndGeneratedHills) {
    // A 2 x 1 picture: black on the left, white on the right.
    std::filesystem::create_directories(dir.path() + "/Terrain");
    std::string error;
    ASSERT_TRUE(writePng(dir.path() + "/Terrain/Ramp.png", 2, 1, {0, 0, 0, 255, 255, 255, 255, 255}, error)) << error;
    auto decoded = TextureLibrary::get("Terrain/Ramp");
    // A placeholder would also yield heights, so the picture must be known to be read before the
    // terrain checks mean anything.
    ASSERT_FALSE(TextureLibrary::isPlaceholder(decoded));
    ASSERT_EQ(decoded->width, 2);

    auto* o = GameObject::create("Ground");
    o->position({0, -5, 0});
    auto* t = o->addComponent<Terrain>();
    // The terrain is centred on its object: 100 wide means x from -50 to 50, the points sampled
    // below. Black adds nothing to the object's -5, and white adds the full 20, giving 15.
    t->terrainSize = {100, 20, 100};
    t->resolution = 17;
    t->heightMap = "Terrain/Ramp";
    // The settings take effect when the heights are rebuilt, so they all come before this call.
    t->rebuild();
    EXPECT_NEAR(t->heightAt({-50, 0, 0}), -5, 1e-3f);  // black: the object's height
    EXPECT_NEAR(t->heightAt({50, 0, 0}), 15, 1e-3f);   // white: 20 m higher
    EXPECT_EQ(t->meshData()->vertices.size(), 17u * 17u);

    // Generated hills stay within the height and keep the flat centre flat.
    t->heightMap.clear();
    t->seed = 42;
    t->hills = 1;
    t->flatRadius = 20;
    t->rebuild();
    float lo = 1e9f, hi = -1e9f;
    // heights() is measured from the object, hence the range 0 to 20, while heightAt() includes
    // the object's -5.
    for (float h : t->heights()) lo = std::min(lo, h), hi = std::max(hi, h);
    EXPECT_GE(lo, 0);
    EXPECT_LE(hi, 20);
    // Without this a terrain with no hills at all would pass the range checks.
    EXPECT_GT(hi - lo, 2);
    EXPECT_NEAR(t->heightAt({0, 0, 0}), -5, 1e-3f);
    // This point lies about 7 m from the centre, well inside the flat radius of 20.
    EXPECT_NEAR(t->heightAt({5, 0, -5}), -5, 1e-3f);
}

} // namespace Tolvane::Testing
