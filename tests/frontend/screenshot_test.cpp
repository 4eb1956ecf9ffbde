// The game binary with a window: `--screenshot FILE --frames N` draws N frames and
// writes the picture, on SDL's offscreen driver and under a real X server (Xvfb); a
// missing display falls back to headless with a message.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/wait.h>

#include "platform/render/Texture.h"
#include "support/test_support.h"

namespace Tolvane::Testing {

using namespace Tolvane::Platform;

namespace {

// Runs the game with a window. In sanitizer builds its leak check is off: the drivers
// it closes on the way out leave blocks the checker cannot name; the same code runs
// leak-checked in this program's window tests (see driver_leaks.h).
Tolvane::Testing::RunResult run(const std::string& env, const std::string& args) {
    return Tolvane::Testing::runGame(args, "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" " + env);
}

bool haveProgram(const std::string& name) { return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0; }

// A world with a camera clearing to dark blue, a red box in the middle of the view and
// a canvas with a green panel in the top-left corner holding a white label.
void writeWorld(const std::string& root) {
    std::filesystem::create_directories(root + "/Worlds");
    std::ofstream(root + "/build.json") << R"({"worlds": ["Shot"]})";
    std::ofstream(root + "/Worlds/Shot.json") << R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
   "components": [{"type": "Camera", "clearFlags": "SolidColor", "backgroundColor": [0.05, 0.1, 0.4]}]},
  {"name": "Box", "position": [0, 0, 0], "scale": [3, 3, 3],
   "components": [{"type": "MeshRenderer", "mesh": "Box", "color": [0.9, 0.1, 0.1], "unlit": true}]},
  {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
     {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5}],
   "children": [
    {"name": "Panel", "components": [
       {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "anchoredPosition": [20, -20], "sizeDelta": [300, 120]},
       {"type": "Image", "color": [0.1, 0.85, 0.2]}],
     "children": [
      {"name": "Label", "components": [
         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
         {"type": "Text", "text": "GARAGE", "fontSize": 48, "alignment": "MiddleCenter", "color": [1, 1, 1]}]}]}]}
]})";
}

struct Picture {
    SharedTexture t;
    std::array<int, 3> at(int x, int y) const {
        const std::uint8_t* p = &t->pixels[(static_cast<std::size_t>(y) * t->width + x) * 4];
        return {p[0], p[1], p[2]};
    }
};

Picture load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return {TextureLibrary::decode(bytes.data(), bytes.size())};
}

bool near(std::array<int, 3> px, int r, int g, int b, int tolerance = 30) {
    return std::abs(px[0] - r) <= tolerance && std::abs(px[1] - g) <= tolerance && std::abs(px[2] - b) <= tolerance;
}

} // namespace

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override { writeWorld(dir.path() + "/assets"); }
    std::string args(const std::string& shot, int frames = 5) {
        return "--assets " + dir.path() + "/assets --data-dir " + dir.path() + "/data --world Shot --quality 2 --frames " +
               std::to_string(frames) + " --screenshot " + shot;
    }
    // The picture shows what the world and its canvas place where.
    void checkPicture(const std::string& path, const Tolvane::Testing::RunResult& r) {
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("Screenshot of frame 5 written"), std::string::npos) << r.output;
        Picture pic = load(path);
        ASSERT_TRUE(pic.t) << "no PNG at " << path << "\n" << r.output;
        ASSERT_EQ(pic.t->width, 1280);
        ASSERT_EQ(pic.t->height, 720);
        // Not blank: many colours.
        std::set<int> colours;
        for (int y = 0; y < 720; y += 7)
            for (int x = 0; x < 1280; x += 7) {
                auto p = pic.at(x, y);
                colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
            }
        EXPECT_GT(colours.size(), 3u);
        EXPECT_TRUE(near(pic.at(640, 360), 230, 26, 26)) << "the box in the middle";
        EXPECT_TRUE(near(pic.at(1200, 650), 13, 26, 102)) << "the background";
        // The panel: green at its corners, with the white label inside it.
        EXPECT_TRUE(near(pic.at(30, 30), 26, 217, 51)) << "panel top left";
        EXPECT_TRUE(near(pic.at(310, 130), 26, 217, 51)) << "panel bottom right";
        EXPECT_FALSE(near(pic.at(330, 150), 26, 217, 51)) << "outside the panel";
        int white = 0;
        for (int y = 40; y < 140; ++y)
            for (int x = 20; x < 320; ++x) white += near(pic.at(x, y), 255, 255, 255, 40);
        EXPECT_GT(white, 300) << "the label's letters";
        EXPECT_LT(white, 300 * 120 / 2) << "letters, not a white box";
    }
    TempDir dir;
};

TEST_F(ScreenshotTest, OffscreenDriverWritesThePicture) {
    std::string shot = dir.file("offscreen.png");
    Tolvane::Testing::RunResult r = run("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen TOLVANE_AUDIO=0", args(shot));
    checkPicture(shot, r);
    EXPECT_EQ(r.output.find("running headless"), std::string::npos) << r.output;
}

TEST_F(ScreenshotTest, XvfbWindowWritesThePicture) {
    if (!haveProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup-deps installs it)";
    std::string shot = dir.file("xvfb.png");
    Tolvane::Testing::RunResult r = run("env -u SDL_VIDEODRIVER TOLVANE_AUDIO=0 xvfb-run -a -s \"-screen 0 1600x900x24\"", args(shot));
    EXPECT_NE(r.output.find("(x11)"), std::string::npos) << r.output; // a real X window
    checkPicture(shot, r);
}

TEST_F(ScreenshotTest, NoDisplayRunsHeadlessWithAMessage) {
    std::string shot = dir.file("none.png");
    Tolvane::Testing::RunResult r = run("env -u WAYLAND_DISPLAY DISPLAY=:987 SDL_VIDEODRIVER=x11", args(shot, 3));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("no display"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("running headless"), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(shot));
}

TEST_F(ScreenshotTest, AnUnwritablePathIsReportedAndTheRunEnds) {
    std::ofstream(dir.file("file")) << "x";
    std::string shot = dir.file("file") + "/sub/shot.png"; // below a regular file
    Tolvane::Testing::RunResult r = run("env -u DISPLAY SDL_VIDEODRIVER=offscreen TOLVANE_AUDIO=0", args(shot, 2));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Screenshot: cannot write"), std::string::npos) << r.output;
}

} // namespace Tolvane::Testing
