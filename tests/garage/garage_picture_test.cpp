// A picture of the garage from the game binary on SDL's offscreen driver: the car on
// the stand is drawn in its own body colour (the red Avela RS against the grey Tundra
// that stands there by default).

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

// Pixels of a strong red (the Avela RS's paint, lit or in shade) in the middle of the
// picture, where the stand is.
int redOnTheStand(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SharedTexture t = TextureLibrary::decode(bytes.data(), bytes.size());
    if (!t) return -1;
    int n = 0;
    for (int y = t->height * 25 / 100; y < t->height * 60 / 100; ++y)
        for (int x = t->width * 28 / 100; x < t->width * 68 / 100; ++x) {
            const std::uint8_t* p = &t->pixels[(static_cast<std::size_t>(y) * t->width + x) * 4];
            n += p[0] > 120 && p[1] * 3 < p[0] && p[2] * 3 < p[0];
        }
    return n;
}

int shoot(TempDir& dir, const std::string& name, const std::string& script) {
    std::ofstream(dir.file(name + ".txt")) << script;
    const std::string shot = dir.file(name + ".png");
    RunResult r = runGame("--data-dir " + dir.path() + "/" + name + " --world Garage --script " + dir.file(name + ".txt") +
                              " --frames 2000 --screenshot " + shot,
                          "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen TOLVANE_AUDIO=0 "
                          "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return redOnTheStand(shot);
}

TEST(GaragePictureTest, TheCarOnTheStandShowsItsBodyColour) {
    TempDir dir;
    const int grey = shoot(dir, "tundra", "wait-until garage.car == X5 5\nwait-frames 60\n");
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
}

} // namespace
} // namespace Tolvane::Testing
