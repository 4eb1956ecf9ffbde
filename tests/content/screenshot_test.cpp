// A car drawn on the offscreen device shows its body colour on screen (skipped where
// no OpenGL context can be made).
#include <gtest/gtest.h>

#include <cmath>

#include "content/models/CarModels.h"
#include "content/models/IconStudio.h"
#include "support/driver_leaks.h"
#include "content_fixture.h"

namespace Tolvane::Testing {
namespace {

// Share of the picture whose hue and saturation are the colour's (any brightness).
float shareOf(const Content::Picture& pic, Color c) {
    const float cs = c.r + c.g + c.b;
    int hits = 0;
    for (std::size_t i = 0; i + 3 < pic.rgba.size(); i += 4) {
        const float r = pic.rgba[i], g = pic.rgba[i + 1], b = pic.rgba[i + 2];
        const float s = r + g + b;
        if (pic.rgba[i + 3] == 0 || s < 60) continue;
        if (std::fabs(r / s - c.r / cs) < 0.04f && std::fabs(g / s - c.g / cs) < 0.04f && std::fabs(b / s - c.b / cs) < 0.04f)
            ++hits;
    }
    return static_cast<float>(hits) / static_cast<float>(pic.width * pic.height);
}

TEST(ContentScreenshotTest, ACarShowsItsBodyColour) {
    Content::IconStudio studio;
    std::string message;
    if (!studio.open(gameAssets(), 160, message)) GTEST_SKIP() << "no GL context: " << message;
    pinLoadedLibraries(); // the leak report must still name the GL driver after it closes
    for (const char* name : {"BMW3", "BMWTURBO"}) {
        const Content::CarDesign* d = Content::findCarDesign(name);
        ASSERT_NE(d, nullptr);
        Content::IconView view;
        view.settleSeconds = 0.5f;
        view.groundY = d->physics.groundY();
        view.target = {0, view.groundY + 0.6f, 0};
        view.eye = {5, view.groundY + 2, 5.5f};
        const Content::Picture pic = studio.shoot(std::string("Vehicles/") + name, view);
        ASSERT_EQ(pic.width, 160) << name;
        EXPECT_GT(shareOf(pic, d->bodyColor), 0.06f) << name << ": the body paint covers a good part of the view";
        // The surround is keyed out and the car is not.
        EXPECT_EQ(pic.rgba[3], 0) << name;
        EXPECT_EQ(pic.rgba[(80 * 160 + 80) * 4 + 3], 255) << name << ": the car is in the middle";
    }
    // The two paints differ, and each car shows only its own.
    const Content::Picture blue = studio.shoot("Vehicles/BMW3", {{5, 2, 5.5f}, {0, 0.6f, 0}, 32, 0.5f, -0.25f});
    EXPECT_LT(shareOf(blue, Content::findCarDesign("BMWTURBO")->bodyColor), 0.01f);
}

} // namespace
} // namespace Tolvane::Testing
