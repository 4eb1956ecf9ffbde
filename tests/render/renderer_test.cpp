// Building frames: which camera draws a world, what it sees, the order of drawing,
// and what the submission asks of a device.

#include "render/render_fixture.h"

namespace Tolvane::Testing {

// The untagged camera is made first, so taking simply the first one would fail. The x position of
// 5 identifies the winner in the built view.
TEST_F(RenderTest, TheMainCameraOfAWorldWinsOverEarlierCameras) {
    Camera* first = camera("Other", {0, 0, 0}, false);
    Camera* main = camera("Main", {5, 0, 0}, true);
    frame();
    EXPECT_EQ(Camera::activeIn(world), main);
    EXPECT_EQ(Camera::main(), main);
    build();
    // A world gives one view, although both cameras are enabled.
    EXPECT_EQ(data.viewCount, 1u);
    EXPECT_FLOAT_EQ(data.views[0].cameraPosition.x, 5);

    // Without the tagged one, the first enabled camera draws; a disabled one never does.
    main->enabled(false);
    EXPECT_EQ(Camera::activeIn(world), first);
    // The camera component itself stays enabled here; switching off its object has to be enough.
    first->gameObject().setActive(false);
    EXPECT_EQ(Camera::activeIn(world), nullptr);
    // Not the fixture's build(), which expects at least one view.
    renderer.build(640, 480, data);
    EXPECT_EQ(data.viewCount, 0u);
}

// The camera made first gets the higher depth, so drawing in the order of creation would give the
// wrong result.
TEST_F(RenderTest, EachLoadedWorldDrawsWithItsCameraInDepthOrder) {
    Camera* a = camera("A", {1, 0, 0});
    a->depth = 5;
    World* other = Worlds::createEmpty("Second");
    Worlds::setActive(other);
    Camera* b = camera("B", {2, 0, 0});
    b->depth = -1;
    b->clearFlags = Camera::ClearFlags::SolidColor;
    frame();
    ASSERT_EQ(Worlds::count(), 2u);
    build();
    ASSERT_EQ(data.viewCount, 2u);
    EXPECT_FLOAT_EQ(data.views[0].cameraPosition.x, 2); // depth -1 first
    EXPECT_EQ(data.views[0].clearFlags, static_cast<int>(Camera::ClearFlags::SolidColor));
    EXPECT_FLOAT_EQ(data.views[1].cameraPosition.x, 1);
}

// Gives each box its own reason to be left out, so a broken test shows by name which kind of
// culling failed.
TEST_F(RenderTest, CullingByFrustumLayerMaskAndFarPlane) {
    Camera* cam = camera();
    cam->farClipPlane = 100;
    auto* ahead = box("Ahead", {0, 0, 20});
    auto* behind = box("Behind", {0, 0, -20});
    auto* beside = box("FarLeft", {-200, 0, 20});
    auto* beyond = box("Beyond", {0, 0, 150});
    // Well inside the view, so only the layer mask can remove it.
    auto* masked = box("Masked", {2, 0, 20});
    masked->gameObject().layer(9);
    cam->cullingMask = ~(1 << 9);
    frame();
    // Draws to 1200 m, so the box at 150 m is cut by the camera's far plane of 100 and not by the
    // level.
    QualitySettings::setQualityLevel(3);
    const ViewData& v = build();
    EXPECT_TRUE(drawn(v, ahead));
    EXPECT_FALSE(drawn(v, behind));
    EXPECT_FALSE(drawn(v, beside));
    EXPECT_FALSE(drawn(v, beyond));
    EXPECT_FALSE(drawn(v, masked));
    EXPECT_EQ(renderer.stats().visible, 1);
    // A box left out by the layer mask counts as culled too: behind, beside, beyond and masked
    // make four.
    EXPECT_EQ(renderer.stats().culled, 4);
    // A large object whose centre is outside the view but which reaches into it is drawn.
    auto* wide = box("Wide", {-60, 0, 20});
    // Reaches from x = -110 to -10, while the view at 20 m ends at about -20. Testing only the
    // centre at -60 would lose it.
    wide->size = {100, 1, 1};
    frame();
    EXPECT_TRUE(drawn(build(), wide));
}

// Covers three ways to go: the object switched off, the component disabled and the object
// destroyed. all() has to drop each of them as well as the frame.
TEST_F(RenderTest, DeactivatedAndDestroyedRenderersAreNotDrawn) {
    camera();
    auto* a = box("A", {0, 0, 10});
    auto* b = box("B", {1, 0, 10});
    auto* c = box("C", {-1, 0, 10});
    frame();
    EXPECT_EQ(MeshRenderer::all().size(), 3u);
    a->gameObject().setActive(false);
    b->enabled(false);
    GameObject::destroy(&c->gameObject());
    frame();
    EXPECT_EQ(MeshRenderer::all().size(), 0u);
    EXPECT_EQ(build().opaque.size(), 0u);
}

TEST_F(RenderTest, GlassDrawsAfterOpaqueFarToNear) {
    camera();
    box("Solid", {0, 0, 30});
    // An alpha of 0.5 is what sends these boxes to the transparent list. The near one is made
    // first, so the far-to-near order has to come from sorting.
    auto* nearGlass = box("NearGlass", {0, 0, 5}, {0.2f, 0.3f, 0.4f, 0.5f});
    auto* farGlass = box("FarGlass", {0, 0, 25}, {0.2f, 0.3f, 0.4f, 0.5f});
    frame();
    const ViewData& v = build();
    ASSERT_EQ(v.opaque.size(), 1u);
    ASSERT_EQ(v.transparent.size(), 2u);
    EXPECT_FLOAT_EQ(v.transparent[0].model.m[3][2], farGlass->gameObject().position().z);
    EXPECT_FLOAT_EQ(v.transparent[1].model.m[3][2], nearGlass->gameObject().position().z);
    EXPECT_TRUE(v.transparent[0].flags & DrawTransparent);
}

TEST_F(RenderTest, IdenticalObjectsShareOneDrawCall) {
    camera();
    // i / 10 divides whole numbers, which puts the boxes in five rows of ten at z = 20 to 24, all
    // in view.
    for (int i = 0; i < 50; ++i) box("Box" + std::to_string(i), {static_cast<float>(i % 10) - 5, 0, 20.0f + i / 10});
    for (int i = 0; i < 30; ++i) box("Ball" + std::to_string(i), {static_cast<float>(i % 10) - 5, 3, 20.0f + i / 10}, Color::white(), "Sphere");
    auto* lamp = box("Lamp", {0, 6, 20});
    lamp->unlit = true;
    frame();
    // A level without shadows, so the draw calls counted are those of the scene alone.
    QualitySettings::setQualityLevel(1);
    NullDevice device;
    renderer.render(device, 800, 600);
    // Boxes, balls and the unlit lamp (a different material switch) are three batches.
    EXPECT_EQ(device.lastFrame().drawCalls, 3);
    // 50 boxes + 30 balls + 1 lamp.
    EXPECT_EQ(device.lastFrame().instances, 81);
    EXPECT_EQ(device.lastFrame().uploads, 2); // each mesh once
    renderer.render(device, 800, 600);
    // The device already holds both meshes, so a second render of the same scene uploads nothing.
    EXPECT_EQ(device.lastFrame().uploads, 0);
    EXPECT_EQ(device.stats().frames, 2);
}

TEST_F(RenderTest, PlacementOfTheMeshInsideTheObject) {
    camera();
    auto* r = box("Offset", {0, 0, 10});
    r->center = {0, 2, 0};
    r->size = {2, 4, 6};
    r->gameObject().localScale({2, 1, 1});
    frame();
    const ViewData& v = build();
    ASSERT_EQ(v.opaque.size(), 1u);
    const Matrix4& m = v.opaque[0].model;
    // A corner of the unit box, so each axis shows its own mix of size, centre and scale. The
    // centre is moved in the object's space, before the object's own scale and position.
    Vector3 top = m.multiplyPoint({0.5f, 0.5f, 0.5f});
    EXPECT_NEAR(top.x, 2.0f, 1e-4f);  // 0.5 x size 2 x object scale 2
    EXPECT_NEAR(top.y, 4.0f, 1e-4f);  // centre 2 + 0.5 x size 4
    EXPECT_NEAR(top.z, 13.0f, 1e-4f); // 10 + 0.5 x size 6
}

TEST_F(RenderTest, LightFogAndSkyComeFromTheWorld) {
    camera();
    auto* env = GameObject::create("Env");
    auto* rs = env->addComponent<RenderSettings>();
    rs->fog = true;
    rs->fogStart = 10;
    rs->fogEnd = 50;
    rs->skyColor = {0.1f, 0.2f, 0.3f, 1};
    auto* sun = GameObject::create("Sun");
    // Turns the forward axis from +Z to -Y, which is the light direction expected below.
    sun->eulerAngles({90, 0, 0}); // straight down
    auto* l = sun->addComponent<Light>();
    l->intensity = 2;
    l->color = {1, 0.5f, 0.25f, 1};
    frame();
    QualitySettings::setQualityLevel(2);
    const ViewData& v = build();
    EXPECT_TRUE(v.fog);
    EXPECT_FLOAT_EQ(v.fogStart, 10);
    EXPECT_FLOAT_EQ(v.fogEnd, 50);
    EXPECT_EQ(v.skyColor, rs->skyColor);
    EXPECT_NEAR(v.lightDirection.y, -1, 1e-4f);
    // Colour times intensity: 1 * 2 for red and 0.5 * 2 for green, so values above 1 are allowed.
    EXPECT_NEAR(v.lightColor.r, 2, 1e-5f);
    EXPECT_NEAR(v.lightColor.g, 1, 1e-5f);
}

// Goes from world to screen and back. The camera is moved and turned, so an error in either
// conversion cannot hide behind an identity transform.
TEST_F(RenderTest, ScreenPointsAndRaysAgree) {
    Input::screenSize(1280, 720);
    Camera* cam = camera("Cam", {3, 2, -5});
    cam->gameObject().eulerAngles({15, 20, 0});
    frame();
    const Vector3 points[] = {{3, 1, 10}, {-4, 0, 20}, {10, 5, 30}};
    for (Vector3 p : points) {
        Vector3 s = cam->worldToScreenPoint(p);
        Camera::Ray ray = cam->screenPointToRay({s.x, s.y});
        // The point lies on the ray through its own screen position.
        Vector3 toP = p - ray.origin;
        // The distance along the ray at which it comes closest to the point, provided the
        // direction has length 1. The point found there may be at most a centimetre off.
        float along = Vector3::dot(toP, ray.direction);
        EXPECT_NEAR((ray.getPoint(along) - p).magnitude(), 0, 1e-2f);
        // The third value is positive for a point in front of the camera.
        EXPECT_GT(s.z, 0);
    }
    // The centre of the screen looks along the camera's forward.
    Camera::Ray centre = cam->screenPointToRay({640, 360});
    EXPECT_NEAR(Vector3::dot(centre.direction, cam->gameObject().forward()), 1, 1e-4f);
}

TEST_F(RenderTest, DebugLinesLastTheirDuration) {
    camera();
    frame();
    // Without a duration a line lasts one frame. Each line takes two entries in the view, one for
    // each end, so the two lines make four.
    DebugDraw::line({0, 0, 1}, {0, 1, 1}, Color::red());
    DebugDraw::line({0, 0, 1}, {1, 0, 1}, Color::green(), 0.5f);
    NullDevice device;
    renderer.render(device, 320, 240);
    EXPECT_EQ(renderer.frame().views[0].lines.size(), 4u);
    frame();
    renderer.render(device, 320, 240);
    EXPECT_EQ(renderer.frame().views[0].lines.size(), 2u); // the one-frame line went
    // 40 frames are 0.67 s, safely past the 0.5 s of the second line; 30 would fall just on the
    // limit.
    for (int i = 0; i < 40; ++i) frame();
    renderer.render(device, 320, 240);
    EXPECT_EQ(renderer.frame().views[0].lines.size(), 0u);
}

} // namespace Tolvane::Testing
