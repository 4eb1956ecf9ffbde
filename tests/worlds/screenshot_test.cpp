// Pictures of the worlds from the game binary on SDL's offscreen driver: the sky, a
// car on a road in daylight and the night highway. Each run gets its own assets
// folder with the real world files and a fixture car (the real car's physics under
// a box of a colour found nowhere else in the worlds).

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/render/Texture.h"
#include "support/test_support.h"
#include "worlds/worlds_fixture.h"

namespace Tolvane::Testing {

namespace {

namespace fs = std::filesystem;

struct Picture {
    SharedTexture t;
    std::array<int, 3> at(int x, int y) const {
        const std::uint8_t* p = &t->pixels[(static_cast<std::size_t>(y) * t->width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // The mean colour of a band of rows.
    std::array<int, 3> mean(int y0, int y1) const {
        long long s[3] = {0, 0, 0}, n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < t->width; x += 4, ++n) {
                auto p = at(x, y);
                for (int i = 0; i < 3; ++i) s[i] += p[i];
            }
        return {static_cast<int>(s[0] / n), static_cast<int>(s[1] / n), static_cast<int>(s[2] / n)};
    }
    // Pixels of the fixture car's paint, however it is lit: red and blue, little green.
    int paint(int x0, int y0, int x1, int y1, int least = 60) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                auto p = at(x, y);
                n += p[0] > least && p[2] > least && p[1] * 3 < std::min(p[0], p[2]);
            }
        return n;
    }
};

Picture loadPicture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return {TextureLibrary::decode(bytes.data(), bytes.size())};
}

} // namespace

class WorldPictureTest : public ::testing::Test {
protected:
    // An assets folder with these worlds (copied from the game's) and the fixture car.
    void assets(const std::vector<std::string>& worlds) {
        root = dir.path() + "/assets";
        fs::create_directories(root + "/Worlds");
        fs::create_directories(root + "/Vehicles");
        std::string list;
        for (const auto& w : worlds) {
            fs::copy_file(gameAssetsDir() + "/Worlds/" + w + ".json", root + "/Worlds/" + w + ".json");
            list += (list.empty() ? "\"" : ", \"") + w + "\"";
        }
        fs::copy_file(testDataDir() + "/Vehicles/TestCar.json", root + "/Vehicles/TestCar.json");
        // The game's layer table with these worlds.
        std::ifstream in(gameAssetsDir() + "/build.json");
        std::string build((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t layers = build.find("\"layers\"");
        ASSERT_NE(layers, std::string::npos);
        std::ofstream(root + "/build.json") << "{\"worlds\": [" << list << "], " << build.substr(layers);
    }
    // Runs a world with a scenario; the picture is the state the scenario ends in.
    Picture run(const std::string& world, const std::string& script, int quality = 2) {
        std::ofstream(dir.file("run.txt")) << script;
        std::string shot = dir.file(world + ".png");
        RunResult r = runGame("--assets " + root + " --data-dir " + dir.path() + "/data --world " + world +
                                  " --quality " + std::to_string(quality) + " --script " + dir.file("run.txt") +
                                  " --frames 2000 --screenshot " + shot,
                              "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen TOLVANE_AUDIO=0 "
                              "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"");
        output = r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output;
        if (const char* keep = std::getenv("TOLVANE_KEEP_PICTURES")) fs::copy_file(shot, std::string(keep) + "/" + world + ".png", fs::copy_options::overwrite_existing);
        Picture p = loadPicture(shot);
        EXPECT_TRUE(p.t) << "no picture\n" << r.output;
        return p;
    }
    TempDir dir;
    std::string root, output;
};

TEST_F(WorldPictureTest, TheSkyIsDrawnOnEveryFrame) {
    // Nothing but a camera under an orange sky: no interface and no particles, which
    // once left the sky culled from the second frame on.
    fs::create_directories(dir.path() + "/assets/Worlds");
    root = dir.path() + "/assets";
    std::ofstream(root + "/build.json") << R"({"worlds": ["Sky"]})";
    std::ofstream(root + "/Worlds/Sky.json") << R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "rotation": [-30, 0, 0], "components": [{"type": "Camera"}]},
  {"name": "Sky", "components": [{"type": "RenderSettings", "skyColor": [0.9, 0.5, 0.1], "horizonColor": [0.9, 0.5, 0.1]}]}
]})";
    Picture p = run("Sky", "wait-frames 10\n");
    ASSERT_TRUE(p.t);
    for (auto [x, y] : {std::pair{10, 10}, {640, 200}, {1270, 350}}) {
        auto px = p.at(x, y);
        EXPECT_NEAR(px[0], 230, 12) << x << "," << y;
        EXPECT_NEAR(px[1], 128, 12) << x << "," << y;
        EXPECT_NEAR(px[2], 26, 12) << x << "," << y;
    }
}

TEST_F(WorldPictureTest, ACarOnTheCityRoadInDaylight) {
    assets({"UrgburgCity"});
    Picture p = run("UrgburgCity", R"(wait-frames 2
spawn-car TestCar
axis Vertical 1
wait 4
expect car.speed > 20
release-axis Vertical
)");
    ASSERT_TRUE(p.t);
    EXPECT_NE(output.find("spawn-car: TestCar at StartPosition"), std::string::npos) << output;
    const int w = p.t->width, h = p.t->height;
    // A daylight sky at the top: bright and blue.
    auto sky = p.mean(0, h / 10);
    EXPECT_GT(sky[2], 120) << "the sky is not dark";
    EXPECT_GT(sky[2], sky[0]) << "the sky is blue";
    // The car from behind, in the middle of the lower half, in its own colour.
    int paint = p.paint(w / 4, h / 3, w * 3 / 4, h);
    EXPECT_GT(paint, w * h / 100) << "the car's body colour is on screen";
    EXPECT_EQ(p.paint(0, 0, w, h / 4), 0) << "nothing of the car's colour in the sky";
    // Under and around it the road: dark grey asphalt at the bottom edge.
    auto road = p.at(w / 2, h - 5);
    EXPECT_LT(std::abs(road[0] - road[2]), 25);
    EXPECT_LT(road[0], 120);
}

TEST_F(WorldPictureTest, TheNightHighwayUnderTheCarsHeadlights) {
    assets({"NightTraffic"});
    // Headlights light the road at medium and high quality, not below.
    const std::pair<int, bool> qualities[] = {{1, false}, {2, true}, {3, true}};
    for (auto [quality, headlights] : qualities) {
        SCOPED_TRACE("quality " + std::to_string(quality));
        Picture p = run("NightTraffic", R"(wait-frames 2
spawn-car TestCar
axis Vertical 1
wait 1.5
release-axis Vertical
)", quality);
        ASSERT_TRUE(p.t);
        const int w = p.t->width, h = p.t->height;
        auto sky = p.mean(0, h / 10);
        EXPECT_LT(sky[0] + sky[1] + sky[2], 120) << "a night sky";
        EXPECT_GE(sky[2], sky[0]) << "dark blue, not grey";
        EXPECT_GT(sky[0] + sky[1] + sky[2], 6) << "drawn, not left black";
        // The street lamps glow warm against it.
        int lamps = 0;
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w; ++x) {
                auto px = p.at(x, y);
                lamps += px[0] > 200 && px[1] > 170 && px[2] < 190;
            }
        EXPECT_GT(lamps, 20) << "lamps on the posts";
        EXPECT_GT(p.paint(w / 4, h / 3, w * 3 / 4, h, 30), w * h / 200) << "the car in its colour, in the dark";
        // The road just beyond the car's roof against the road right behind it.
        auto brightness = [&](int x0, int y0, int x1, int y1) {
            long long s = 0, n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x, ++n) {
                    auto px = p.at(x, y);
                    s += px[0] + px[1] + px[2];
                }
            return static_cast<double>(s) / n;
        };
        double ahead = brightness(w * 580 / 1280, h * 228 / 720, w * 700 / 1280, h * 252 / 720);
        double behind = brightness(w * 560 / 1280, h * 600 / 720, w * 720 / 1280, h * 700 / 720);
        if (headlights) {
            EXPECT_GT(ahead, behind * 1.8) << "the headlights light the road ahead";
        } else {
            EXPECT_LT(ahead, behind * 1.5) << "no headlight pool at low quality";
        }
    }
}

} // namespace Tolvane::Testing
