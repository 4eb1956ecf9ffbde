// The post-processing pass: which cameras draw through it and with what settings, and
// on a real OpenGL context (SDL's offscreen driver) what it does to the pixels: a
// bright patch glows into its dark surround, the grading moves the colours as set, the
// targets follow the size of the frame, and a driver without usable targets still
// gets a picture.

#include <GLES3/gl3.h>

#include <array>
#include <limits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frontend/scoped_env.h"
#include "platform/base/Log.h"
#include "platform/frontend/SdlFrontEnd.h"
#include "platform/render/GlDevice.h"
#include "platform/store/StoredSettings.h"
#include "render/render_fixture.h"
#include "support/driver_leaks.h"
#include "support/test_support.h"

namespace Tolvane::Testing {
namespace {

// --------------------------------------------------------------- which cameras

struct PostSetup {
    const char* name;
    // volumeOnOtherObject counts only when `volume` is set: the volume then sits on a second
    // object of the same world instead of on the camera.
    bool layer, layerEnabled, volume, volumeEnabled, volumeOnOtherObject;
    bool expected;
};

// Runs the set-ups one after another in the same engine and world. Each case builds its own camera
// and takes it down again, so it sees only the layer and volume it asked for. The passes are
// counted by a NullDevice, so no GL context is needed.
TEST_F(RenderTest, TheCameraDrawsThroughThePassOnlyWithAnEnabledLayerAndVolume) {
    const PostSetup cases[] = {
        {"layer and volume on the camera", true, true, true, true, false, true},
        {"volume elsewhere in the world", true, true, true, true, true, true},
        {"no layer", false, false, true, true, false, false},
        {"layer disabled", true, false, true, true, false, false},
        {"no volume", true, true, false, false, false, false},
        {"volume disabled", true, true, true, false, false, false},
    };
    for (const PostSetup& c : cases) {
        SCOPED_TRACE(c.name);
        Camera* cam = camera();
        // Made in each case, used or not, so that the clean-up at the end can destroy it without a
        // condition.
        GameObject* other = GameObject::create("Volume");
        if (c.layer) cam->gameObject().addComponent<PostProcessLayer>()->enabled(c.layerEnabled);
        if (c.volume) {
            GameObject* holder = c.volumeOnOtherObject ? other : &cam->gameObject();
            auto* v = holder->addComponent<PostProcessVolume>();
            // Two recognisable values: finding them in the view's settings shows that they were
            // copied from this volume.
            v->bloomThreshold = 0.7f;
            v->saturation = 1.3f;
            v->enabled(c.volumeEnabled);
        }
        frame();
        NullDevice device;
        renderer.render(device, 640, 360);
        // The view's settings and the device's count are checked separately: the first shows what
        // the build decided, the second that the submission acted on it.
        const ViewData& v = renderer.frame().views[0];
        EXPECT_EQ(v.post.enabled, c.expected);
        EXPECT_EQ(device.lastFrame().postPasses, c.expected ? 1 : 0);
        if (c.expected) {
            EXPECT_FLOAT_EQ(v.post.bloomThreshold, 0.7f) << "the volume's own settings";
            EXPECT_FLOAT_EQ(v.post.saturation, 1.3f);
        }
        // A volume on any object of the world can apply, as the second case shows, so one left
        // over from an earlier case would switch the pass on in the "no volume" case. The frame
        // after the destroys lets the engine drop the objects before the next case starts.
        GameObject::destroy(&cam->gameObject());
        GameObject::destroy(other);
        frame();
    }
}

// Both volumes are enabled at first, with exposures of 2.0 and 0.5, so the exposure in the built
// view tells which one was chosen. Switching off the winner must then bring in the other.
TEST_F(RenderTest, TheCamerasOwnVolumeWinsAndAVolumeOfAnotherWorldDoesNotApply) {
    Camera* cam = camera();
    cam->gameObject().addComponent<PostProcessLayer>();
    auto* global = GameObject::create("Global")->addComponent<PostProcessVolume>();
    global->exposure = 2.0f;
    auto* own = cam->gameObject().addComponent<PostProcessVolume>();
    own->exposure = 0.5f;
    frame();
    EXPECT_FLOAT_EQ(build().post.exposure, 0.5f);
    // No frame runs between this and the next build, so the choice of volume has to be made while
    // building, not remembered from the last frame.
    own->enabled(false);
    EXPECT_FLOAT_EQ(build().post.exposure, 2.0f);

    // A volume in another world only: this camera draws straight.
    global->enabled(false);
    // New objects go into the active world, so the other world is made active just while its
    // volume is created. It has no camera, so the first view is still the one of the fixture's
    // world.
    World* other = Worlds::createEmpty("OtherWorld");
    Worlds::setActive(other);
    GameObject::create("Elsewhere")->addComponent<PostProcessVolume>();
    Worlds::setActive(world);
    EXPECT_FALSE(build().post.enabled);
}

TEST_F(RenderTest, VolumeValuesOutOfRangeAreHeldWithOneLogLine) {
    Camera* cam = camera();
    cam->gameObject().addComponent<PostProcessLayer>();
    auto* v = cam->gameObject().addComponent<PostProcessVolume>();
    // Disabled while the values are set, so that enabling it below checks them together and the
    // three wrong ones share one log line.
    v->enabled(false);
    v->bloomIntensity = 50;
    v->bloomThreshold = -1;
    // NaN compares false with every number, so a plain "below the minimum, above the maximum" test
    // would let it through. It has to come out as a usable number, here 0.1.
    v->exposure = std::numeric_limits<float>::quiet_NaN();
    v->vignette = 0.3f;
    LogCapture log;
    v->enabled(true);
    EXPECT_EQ(log.count("PostProcessVolume on 'Main Camera': out of range"), 1u);
    EXPECT_TRUE(log.contains("bloomIntensity"));
    EXPECT_FALSE(log.contains("vignette")) << "only the wrong values are named";
    frame();
    const PostProcess& p = build().post;
    // 50 is held at 4, -1 at 0 and the NaN at 0.1, while the vignette of 0.3 was in range and
    // passes unchanged.
    EXPECT_FLOAT_EQ(p.bloomIntensity, 4.0f);
    EXPECT_FLOAT_EQ(p.bloomThreshold, 0.0f);
    EXPECT_FLOAT_EQ(p.exposure, 0.1f);
    EXPECT_FLOAT_EQ(p.vignette, 0.3f);
    // Set by code after the check, the values still reach the pass held.
    v->contrast = 9;
    // The volume is not enabled again here, so the earlier check cannot have caught the 9;
    // building the view has to hold it at 2.
    EXPECT_FLOAT_EQ(build().post.contrast, 2.0f);
}

// --------------------------------------------------------------- pixels

class PostProcessPixelsTest : public RenderTest {
protected:
    // The pixel distances in the tests below are worked out for a height of 240; a change here
    // moves the patch edges and the rings with them.
    static constexpr int kW = 320, kH = 240;

    // The order matters: the environment has to be set before the front end opens its window, and
    // the GL calls further down need the context that opening creates. The engine and world of the
    // base class are made only once there is a context.
    void SetUp() override {
        env.set("SDL_VIDEODRIVER", "offscreen");
        env.set("TOLVANE_AUDIO", "0");
        env.set("TOLVANE_VSYNC", "0");
        env.set("TOLVANE_WINDOW", std::to_string(kW) + "x" + std::to_string(kH));
        StoredSettings::open(dir.file("settings.db"));
        front = std::make_unique<SdlFrontEnd>();
        std::string message;
        // Skipping returns from SetUp at once, but googletest still calls TearDown, which
        // therefore has to cope with an engine and a device that were not made.
        if (!front->open(RunOptions{}, message)) GTEST_SKIP() << "no GL context: " << message;
        pinLoadedLibraries();
        RenderTest::SetUp();
        // OpenGL ES names itself in its version string. A null string is taken as desktop GL, so
        // the device is then built with true.
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        const bool es = version && std::strstr(version, "OpenGL ES");
        device = std::make_unique<GlDevice>(!es);
        std::string error;
        ASSERT_TRUE(device->init(error)) << error;
        QualitySettings::setQualityLevel(2); // full resolution, no shadows
    }
    // Goes backwards through SetUp: the device gives up its GL objects while the context still
    // exists, then the engine goes, then the window with its context, and the environment is
    // restored last.
    void TearDown() override {
        device.reset();
        RenderTest::TearDown();
        if (front) front->close();
        StoredSettings::close();
        env.restore();
    }

    // A dark camera; `post`: with a layer and a volume of neutral grading.
    Camera* darkCamera(bool post) {
        Camera* cam = camera();
        cam->clearFlags = Camera::ClearFlags::SolidColor;
        // About 10, 10 and 13 of 255, a grey of 11. The tests take a grey below 14 as "still
        // dark", so a brighter background would break them.
        cam->backgroundColor = {0.04f, 0.04f, 0.05f, 1};
        if (post) {
            cam->gameObject().addComponent<PostProcessLayer>();
            // Kept in the fixture so that the test can change the settings afterwards. A call with
            // `post` false leaves the member as it was.
            volume = cam->gameObject().addComponent<PostProcessVolume>();
            // Only the grading is neutral; the bloom is on. Tests that compare flat colours set
            // its intensity back to 0.
            volume->bloomIntensity = 1.0f;
            volume->bloomThreshold = 0.9f;
            volume->exposure = 1.0f;
            volume->contrast = 1.0f;
            volume->saturation = 1.0f;
            volume->vignette = 0.0f;
        }
        return cam;
    }
    // A square of `metres` facing the camera 10 m ahead (about 21 pixels a metre at
    // 240 pixels high), unlit.
    MeshRenderer* patch(float metres, Color c) {
        MeshRenderer* r = box("Patch", {0, 0, 10}, c);
        // Without lighting the colour given is the colour drawn, so the expected values follow
        // from it directly: 0.6 gives 153.
        r->unlit = true;
        r->gameObject().localScale({metres, metres, 0.1f});
        return r;
    }

    struct Picture {
        std::vector<std::uint8_t> rgba;
        int w = 0, h = 0;
        // Four bytes a pixel, row after row: in a picture 320 wide, (2, 1) starts at byte (320 +
        // 2) * 4 = 1288. The position is not checked, so callers stay within w and h.
        std::array<int, 3> at(int x, int y) const {
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            return {p[0], p[1], p[2]};
        }
        // Whole-number division rounds down: 10, 10 and 13 give 11.
        int grey(int x, int y) const {
            auto c = at(x, y);
            return (c[0] + c[1] + c[2]) / 3;
        }
        // Mean of each channel over the middle half of the picture.
        std::array<double, 3> meanOfMiddle() const {
            std::array<double, 3> sum{0, 0, 0};
            // Counts pixels, not channels, since it goes up in the x loop: 160 by 120, or 19200,
            // for a full-size picture.
            int n = 0;
            for (int y = h / 4; y < h * 3 / 4; ++y)
                for (int x = w / 4; x < w * 3 / 4; ++x, ++n)
                    for (int k = 0; k < 3; ++k) sum[k] += at(x, y)[k];
            for (double& s : sum) s /= n;
            return sum;
        }
    };
    // Runs one engine frame first, so changes made by the test since the last picture are taken
    // in. The glGetError check makes a GL error fail the test even when the picture looks right.
    Picture draw(int w = kW, int h = kH) {
        frame();
        renderer.render(*device, w, h);
        Picture p;
        p.w = w, p.h = h;
        EXPECT_TRUE(device->readPixels(w, h, p.rgba));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return p;
    }
    // The mean grey of a ring of pixels `from` .. `to` pixels from the picture's centre
    // (square rings, so a square patch's edge is a fixed distance inside).
    static double ring(const Picture& p, int from, int to) {
        // Walks the square of side 2 * to + 1 and leaves out its inside: 8 to 12 gives 25 * 25 -
        // 15 * 15 = 400 pixels. Nothing is clipped at the border, so `to` has to stay below half
        // the smaller side.
        double sum = 0;
        int n = 0;
        const int cx = p.w / 2, cy = p.h / 2;
        for (int y = cy - to; y <= cy + to; ++y)
            for (int x = cx - to; x <= cx + to; ++x) {
                // The larger of the two offsets, not the straight distance, is what makes the
                // rings square.
                int d = std::max(std::abs(x - cx), std::abs(y - cy));
                if (d < from || d > to) continue;
                sum += p.grey(x, y);
                ++n;
            }
        return sum / n;
    }

    ScopedEnv env;
    TempDir dir;
    std::unique_ptr<SdlFrontEnd> front;
    // Declared after the front end, so it is also destroyed before it, while the context it draws
    // with is still there.
    std::unique_ptr<GlDevice> device;
    // Not owned: it points to the component made by the last darkCamera(true) and is null until
    // then.
    PostProcessVolume* volume = nullptr;
};

// Draws the same scene twice, without and with the pass, so the differences below can come only
// from the pass.
TEST_F(PostProcessPixelsTest, ABrightPatchGlowsIntoItsDarkSurround) {
    darkCamera(true);
    patch(0.6f, {3, 3, 3, 1}); // about 13 pixels wide: its edge is 6 to 7 pixels from the centre
    volume->enabled(false);
    PostProcessLayer* layer = volume->gameObject().getComponent<PostProcessLayer>();
    layer->enabled(false);
    // With both the layer and the volume off, this is the reference picture.
    const Picture plain = draw();
    layer->enabled(true);
    volume->enabled(true);
    const Picture glowing = draw();

    EXPECT_GE(plain.grey(kW / 2, kH / 2), 250) << "the patch itself is white either way";
    EXPECT_GE(glowing.grey(kW / 2, kH / 2), 245);
    // The patch's half width is 0.3 m * 240 / 11.547 m, about 6.2 pixels, so a ring from 8 on
    // holds no pixel of the patch itself and measures just the glow.
    const double plainNear = ring(plain, 8, 12), glowNear = ring(glowing, 8, 12);
    const double plainFar = ring(plain, 14, 18), glowFar = ring(glowing, 14, 18);
    EXPECT_LT(plainNear, 14) << "without the pass the surround stays dark";
    EXPECT_GT(glowNear, plainNear + 30) << "the glow reaches 2 to 6 pixels past the edge";
    EXPECT_GT(glowFar, plainFar + 6) << "and 8 to 12 pixels, fainter";
    EXPECT_LT(glowFar, glowNear) << "the glow falls off with distance";
    EXPECT_LT(ring(glowing, 80, 100), 14) << "far from the patch the picture stays dark";
    EXPECT_EQ(device->stats().postPasses, 1);
}

TEST_F(PostProcessPixelsTest, PartsBelowTheThresholdDoNotGlow) {
    darkCamera(true);
    // 0.7 * 255 is 178.5, and 0.7 lies under the threshold of 0.9 set by darkCamera.
    patch(0.6f, {0.7f, 0.7f, 0.7f, 1});
    const Picture p = draw();
    EXPECT_NEAR(p.grey(kW / 2, kH / 2), 178, 3) << "a mid-bright patch keeps its colour";
    EXPECT_LT(ring(p, 8, 12), 14) << "and gives no glow under a threshold of 0.9";
}

// Changes the settings of one volume between draws, so each picture also shows that the pass takes
// the current values and keeps none from the case before.
TEST_F(PostProcessPixelsTest, TheGradingMovesTheMeanColourAsSet) {
    struct Case {
        const char* name;
        float exposure, contrast, saturation;
        // Halving gives 0.6 * 0.5 * 255 = 76.5. Contrast 2 works about 0.5: 0.6 becomes 0.7
        // (178.5), 0.3 becomes 0.1 (25.5), and 0.2 becomes -0.1 and is cut to 0. At exposure 2 the
        // red would be 1.2 but is bent to 248, while 0.6 and 0.4 stay straight at 153 and 102.
        std::array<double, 3> expected; // 0..255
    };
    // A flat (0.6, 0.3, 0.2) over the whole view.
    const Case cases[] = {
        {"neutral settings change nothing", 1, 1, 1, {153, 76.5, 51}},
        {"half the exposure halves the colour", 0.5f, 1, 1, {76.5, 38.3, 25.5}},
        {"twice the exposure rolls the highlight off below white", 2, 1, 1, {248, 153, 102}},
        {"no saturation leaves the luminance in grey", 1, 1, 0, {90.8, 90.8, 90.8}},
        {"double contrast spreads about mid grey", 1, 2, 1, {178.5, 25.5, 0}},
    };
    darkCamera(true);
    // Without glow the means depend on the grading alone.
    volume->bloomIntensity = 0;
    // At 10 m the view is about 11.5 m high and 15.4 m wide, so 20 m covers it to the corners and
    // no background enters the mean.
    patch(20, {0.6f, 0.3f, 0.2f, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        volume->exposure = c.exposure;
        volume->contrast = c.contrast;
        volume->saturation = c.saturation;
        const auto mean = draw().meanOfMiddle();
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(mean[k], c.expected[k], 2.5) << "channel " << k;
    }
}

// A flat 0.6 is 153 everywhere before the vignette, so what is missing at a point is the darkening
// there. At 0.5 a corner loses half: about 77.
TEST_F(PostProcessPixelsTest, TheVignetteDarkensTheCornersOnly) {
    darkCamera(true);
    volume->bloomIntensity = 0;
    volume->vignette = 0.5f;
    patch(20, {0.6f, 0.6f, 0.6f, 1});
    const Picture p = draw();
    EXPECT_NEAR(p.grey(kW / 2, kH / 2), 153, 2);
    EXPECT_NEAR(p.grey(1, 1), 77, 6) << "half as bright in the corner";
    EXPECT_NEAR(p.grey(kW - 2, kH - 2), 77, 6);
    EXPECT_GT(p.grey(kW / 2, 2), p.grey(1, 1) + 20) << "the middle of an edge less so";
}

TEST_F(PostProcessPixelsTest, TheTargetsFollowTheFrameSize) {
    darkCamera(true);
    patch(0.6f, {3, 3, 3, 1});
    // Smaller, back to full size, and odd: each picture glows round its own centre.
    for (auto [w, h] : {std::pair{kW, kH}, std::pair{200, 150}, std::pair{kW, kH}, std::pair{257, 191}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Picture p = draw(w, h);
        EXPECT_GE(p.grey(w / 2, h / 2), 245);
        // 11.547 m is the height of the view 10 m away, 2 * 10 * tan(30 degrees). The half width
        // comes to 6 pixels at a height of 240, 4 at 150 and 5 at 191.
        const int edge = static_cast<int>(0.3f * static_cast<float>(h) / 11.547f + 0.5f); // the patch's half width
        EXPECT_GT(ring(p, edge + 2, edge + 6), 30) << "glow round the patch";
        // After a change of size, a corner still showing part of the earlier picture would be
        // brighter than the background.
        EXPECT_LT(p.grey(3, 3), 14) << "nothing stale in the corner";
    }
}

TEST_F(PostProcessPixelsTest, ACameraThatClearsOnlyDepthGradesWhatIsAlreadyDrawn) {
    // The first world's camera draws a green wall (layer 8 only); the second world's
    // camera, drawn after it, clears only depth and greys everything through its pass.
    Camera* under = darkCamera(false);
    under->cullingMask = 1 << 8;
    MeshRenderer* wall = patch(20, {0.1f, 0.6f, 0.2f, 1});
    // The wall belongs to the first world, because the second is not made and active until the
    // next line.
    wall->gameObject().layer(8);
    Worlds::setActive(Worlds::createEmpty("Overlay"));
    Camera* over = darkCamera(true);
    over->depth = 1;
    // Replaces the solid colour set by darkCamera, which would paint over the wall before the pass
    // could grade it.
    over->clearFlags = Camera::ClearFlags::Depth;
    // Leaves out the wall's layer, so the green can reach this camera's pass only through what the
    // first camera drew.
    over->cullingMask = ~(1 << 8);
    volume->bloomIntensity = 0;
    volume->saturation = 0;
    const Picture p = draw();
    const auto c = p.at(kW / 4, kH / 4);
    // The luminance is about 0.2126 * 0.1 + 0.7152 * 0.6 + 0.0722 * 0.2 = 0.465, or 118 of 255.
    EXPECT_NEAR(c[0], 118, 3) << "the wall's luminance, in grey";
    EXPECT_NEAR(c[1], 118, 3);
    EXPECT_NEAR(c[2], 118, 3);
}

TEST_F(PostProcessPixelsTest, IncompleteTargetsLogOnceAndTheViewIsDrawnStraight) {
    darkCamera(true);
    patch(0.6f, {3, 3, 3, 1});
    device->failPostTargets(true);
    LogCapture log;
    Picture p;
    // Three frames at one size with a single log line: the failure is remembered, not reported for
    // each frame.
    for (int i = 0; i < 3; ++i) p = draw();
    EXPECT_EQ(log.count("post-processing framebuffer is incomplete"), 1u);
    EXPECT_GE(p.grey(kW / 2, kH / 2), 250) << "the scene is there, not a black screen";
    EXPECT_LT(ring(p, 8, 12), 14) << "drawn without the glow";
    EXPECT_EQ(device->stats().postPasses, 0);
    // A new size tries again (and says nothing more); working targets bring the pass back.
    draw(200, 150);
    EXPECT_EQ(log.count("post-processing framebuffer is incomplete"), 1u);
    device->failPostTargets(false);
    // Back at 320 by 240, which differs from the last size, so the targets are made anew, now
    // without the forced failure.
    EXPECT_GT(ring(draw(), 8, 12), 40);
    EXPECT_EQ(device->stats().postPasses, 1);
}

} // namespace
} // namespace Tolvane::Testing
