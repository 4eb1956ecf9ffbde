// First looks of worlds built from primitives.

#include "render/render_fixture.h"
#include "platform/render/WorldLook.h"

namespace Tolvane::Testing {

TEST_F(RenderTest, EveryStyleBuildsVisibleShapesAndMarksItsStarts) {
    const LookStyle styles[] = {LookStyle::City,  LookStyle::Highland, LookStyle::Desert, LookStyle::Forest, LookStyle::Arena,
                                LookStyle::Track, LookStyle::Highway,  LookStyle::Garage, LookStyle::Stage};
    for (LookStyle style : styles) {
        SCOPED_TRACE(std::string(enumName(style)));
        World* w = Worlds::createEmpty("Look" + std::string(enumName(style)));
        // New objects go to the active world, so the start and the look land in the world of this
        // style.
        Worlds::setActive(w);
        auto* start = GameObject::create("StartPosition");
        start->tag("StartPosition");
        start->position({4, 0.5f, 12});
        auto* look = GameObject::create("Look")->addComponent<WorldLook>();
        // The style is set after the component is added but before the frame, which is when the
        // look builds its shapes.
        look->style = style;
        frame();
        EXPECT_GT(look->renderersMade(), 5);
        EXPECT_EQ(look->startsMarked(), 1); // only the start of its own world
        int placeholders = 0, inWorld = 0;
        // The list covers all worlds, so it is narrowed to this one before it is compared with
        // what the look says it made.
        for (MeshRenderer* r : MeshRenderer::all())
            if (r->gameObject().world() == w) {
                ++inWorld;
                placeholders += MeshLibrary::isPlaceholder(r->meshData());
            }
        EXPECT_EQ(inWorld, look->renderersMade());
        EXPECT_EQ(placeholders, 0);
        // Its own camera shows it (the world had none), from depth -100.
        Camera* cam = Camera::activeIn(w);
        ASSERT_NE(cam, nullptr);
        // The low depth marks it as the camera that gives way to a game camera.
        EXPECT_FLOAT_EQ(cam->depth, -100);
        // The look is removed, and a frame run, before the next style is built.
        GameObject::destroy(&look->gameObject());
        frame();
    }
}

TEST_F(RenderTest, TheLookKeepsTheWorldsOwnLightAndCamera) {
    // The light and camera exist before the look's first frame, so it finds them and adds none of
    // its own. The counts of 1 below would be 2 otherwise.
    auto* sun = GameObject::create("Sun")->addComponent<Light>();
    auto* cam = camera("Main Camera");
    auto* look = GameObject::create("Look")->addComponent<WorldLook>();
    look->style = LookStyle::Arena;
    frame();
    EXPECT_EQ(Light::all().size(), 1u);
    EXPECT_EQ(Light::sun(), sun);
    EXPECT_EQ(Camera::allCameras().size(), 1u);
    EXPECT_EQ(Camera::activeIn(world), cam);
}

TEST_F(RenderTest, TheOverviewCameraStandsAsideForAGameCamera) {
    auto* look = GameObject::create("Look")->addComponent<WorldLook>();
    look->style = LookStyle::Track;
    look->night = true;
    frame();
    // This world had no camera, so the only one is the look's own.
    ASSERT_EQ(Camera::allCameras().size(), 1u);
    EXPECT_LT(Light::sun()->intensity, 0.5f); // moonlight
    const ViewData& v = build();
    EXPECT_TRUE(v.fog);
    EXPECT_LT(v.skyColor.b, 0.2f);
    // The session's follow camera appears, in this or another world.
    World* game = Worlds::createEmpty("Game");
    // The follow camera is made in this world, not the look's, so the look has to notice cameras
    // beyond its own world.
    Worlds::setActive(game);
    Camera* follow = camera("Follow");
    frame();
    EXPECT_EQ(Camera::allCameras().size(), 1u);
    EXPECT_EQ(Camera::allCameras()[0], follow);
    // The picture is built once more to show that the look's camera leaves no second view behind.
    renderer.build(640, 480, data);
    EXPECT_EQ(data.viewCount, 1u);
}

} // namespace Tolvane::Testing
