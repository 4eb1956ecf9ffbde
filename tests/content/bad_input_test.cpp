// Bad input to the content kit: a generator parameter out of range, a malformed car
// data text, a missing mesh or icon. Each gives a log line naming it and something to
// show; nothing crashes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/content/ContentDocuments.h"
#include "content/models/Icons.h"
#include "content/models/WheelModels.h"
#include "content_fixture.h"
#include "platform/base/Log.h"
#include "platform/render/Mesh.h"
#include "platform/ui/Sprite.h"

namespace Tolvane::Testing {
namespace {

// Every build spoils one field of a catalogue design and leaves the rest alone, so the log line
// and the clamped mesh can be traced to that field. The test asks for a usable mesh as well as a
// log line: neither alone is enough.
TEST_F(ContentTest, ParametersOutOfRangeAreClampedAndNamed) {
    struct Case {
        const char* what;
        std::function<Content::LowPolyMesh()> build;
        const char* design;
        const char* parameter;
    };
    // The lambdas change a copy: auto drops the reference, so the catalogue design keeps its own
    // values for the cases and tests that follow.
    const Case cases[] = {
        {"too many spokes", [] { auto d = Content::diskDesign(7); d.spokes = 90; return Content::buildDisk(d); }, "Disk_7", "spokes"},
        {"negative depth", [] { auto d = Content::diskDesign(3); d.depth = -1; return Content::buildDisk(d); }, "Disk_3", "depth"},
        {"tyre width not a number",
         [] { auto t = Content::tyreDesign(2); t.width = std::numeric_limits<float>::quiet_NaN(); return Content::buildTyre(t); },
         "Tyre_2", "width"},
        {"a car wider than a lorry",
         [] { auto d = *Content::findCarDesign("BMW3"); d.width = 9; return Content::buildCar(d).body; }, "BMW3", "width"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const Content::LowPolyMesh m = c.build();
        EXPECT_FALSE(m.empty()) << c.what << ": a mesh is still made";
        // The parameter is looked for with its single quotes, as in 'width', so the bare word
        // elsewhere in the log does not count.
        EXPECT_TRUE(log.contains(c.design) && log.contains(std::string("'") + c.parameter + "'")) << c.what;
        Vector3 lo, hi;
        m.bounds(lo, hi);
        EXPECT_TRUE(std::isfinite(lo.x) && std::isfinite(hi.y)) << c.what;
        // A car built 9 wide without clamping would fail this limit of 3.
        EXPECT_LT(hi.x - lo.x, 3.0f) << c.what << ": clamped into the range";
    }
    // In range: no line.
    LogCapture quiet;
    Content::buildDisk(Content::diskDesign(12));
    EXPECT_FALSE(quiet.contains("Content:"));
}

// The three bad texts fail in different ways: the first is cut off, the second is valid JSON but
// an array, the third is an object without a carName. Each must come back character for character.
TEST_F(ContentTest, MalformedCarDataIsLeftAsItIs) {
    const Content::CarDesign& d = *Content::findCarDesign("X5");
    for (const std::string& text : {std::string("{\"carName\": "), std::string("[1, 2]"), std::string("{\"price\": 3}")}) {
        LogCapture log;
        EXPECT_EQ(Content::updateCarData(text, d), text);
        EXPECT_TRUE(log.contains("X5")) << text;
    }
    const std::string good = R"({"type": "CarData", "carName": "Old", "wheelColliderSize": [0.34, 0.39], "price": 7})";
    // The good text has no wheelSizeInPercents, so the update must add it while leaving price
    // alone. The expected numbers agree with the collider sizes measured against 0.34: 0.34 gives
    // 100, and 0.39 / 0.34 = 1.147 gives 115.
    const auto out = nlohmann::json::parse(Content::updateCarData(good, d));
    EXPECT_EQ(out["carName"], d.displayName);
    EXPECT_EQ(out["price"], 7);
    EXPECT_EQ(out["wheelSizeInPercents"], nlohmann::json::array({100, 115}));
}

TEST_F(ContentTest, MissingMeshesAndIconsShowStandIns) {
    LogCapture log;
    EXPECT_TRUE(MeshLibrary::isPlaceholder(MeshLibrary::get("Meshes/Cars/NoSuchCar_Body")));
    EXPECT_TRUE(log.contains("Meshes/Cars/NoSuchCar_Body"));

    const Sprite* icon = Content::loadIcon("Vehicles/Icons/NoSuchCar");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon, Content::iconStandIn());
    EXPECT_GT(icon->width(), 0);
    EXPECT_TRUE(log.contains("Vehicles/Icons/NoSuchCar"));
    const Sprite* real = Content::loadIcon("Vehicles/Icons/BMW3");
    ASSERT_NE(real, nullptr);
    EXPECT_NE(real, Content::iconStandIn());
}

} // namespace
} // namespace Tolvane::Testing
