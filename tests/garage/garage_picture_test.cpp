// A picture of the garage from the game binary on SDL's offscreen driver: the car on
// the stand is drawn in its own body colour (the red Avela RS against the grey Tundra
// that stands there by default), and the customize items stand beside it.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/render/Texture.h"
#include "support/test_support.h"

namespace Tolvane::Testing {
namespace {

using namespace Tolvane::Platform;

// Pixels of the picture inside a box (percent of the width and height from the top
// left) for which `match` holds; -1 without a picture.
template <class Match>
int pixelsIn(const std::string& path, int x0, int x1, int y0, int y1, Match match) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SharedTexture t = TextureLibrary::decode(bytes.data(), bytes.size());
    if (!t) return -1;
    int n = 0;
    for (int y = t->height * y0 / 100; y < t->height * y1 / 100; ++y)
        for (int x = t->width * x0 / 100; x < t->width * x1 / 100; ++x)
            n += match(&t->pixels[(static_cast<std::size_t>(y) * t->width + x) * 4]) ? 1 : 0;
    return n;
}

// Pixels of a strong red (the Avela RS's paint, lit or in shade) in the middle of the
// picture, where the stand is.
int redOnTheStand(const std::string& path) {
    return pixelsIn(path, 28, 68, 25, 60, [](const std::uint8_t* p) { return p[0] > 120 && p[1] * 3 < p[0] && p[2] * 3 < p[0]; });
}

int shoot(TempDir& dir, const std::string& name, const std::string& script, std::string* picture = nullptr) {
    std::ofstream(dir.file(name + ".txt")) << script;
    const std::string shot = dir.file(name + ".png");
    RunResult r = runGame("--data-dir " + dir.path() + "/" + name + " --world Garage --script " + dir.file(name + ".txt") +
                              " --frames 2000 --screenshot " + shot,
                          "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen TOLVANE_AUDIO=0 "
                          "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    if (picture) *picture = shot;
    return redOnTheStand(shot);
}

TEST(GaragePictureTest, TheCarOnTheStandShowsItsBodyColour) {
    TempDir dir;
    std::string tundra;
    const int grey = shoot(dir, "tundra", "wait-until garage.car == X5 5\nwait-frames 60\n", &tundra);
    const int red = shoot(dir, "avela", R"(wait-until garage.car == X5 5
press Right_Button
press Right_Button
press Right_Button
press Right_Button
expect garage.car == BMWM3E46
wait-frames 60
)");
    ASSERT_GE(grey, 0) << "no picture";
    ASSERT_GE(red, 0) << "no picture";
    EXPECT_GT(red, 4000) << "the red car is drawn on the stand";
    EXPECT_LT(grey, red / 20) << "and the red is the car's, not the garage's";

    // Left of the stand the paint can with its blue paint, right of it the wheel's
    // black tyre over the rack: the customize items are drawn where the camera sees them.
    const int paint = pixelsIn(tundra, 25, 36, 36, 52, [](const std::uint8_t* p) { return p[2] > 170 && p[0] < 110 && p[1] > 90 && p[1] < 200; });
    const int tyre = pixelsIn(tundra, 62, 74, 38, 60, [](const std::uint8_t* p) { return p[0] < 40 && p[1] < 40 && p[2] < 40; });
    EXPECT_GT(paint, 300) << "the paint can's blue";
    EXPECT_GT(tyre, 800) << "the wheel's and the rack's tyres";
}

} // namespace
} // namespace Tolvane::Testing
