// The world looks: built from primitives, with colliders and layers.

#include <cmath>
#include <vector>

#include "content/worlds/WorldLayers.h"
#include "content/worlds/WorldLook.h"
#include "platform/base/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "render/render_fixture.h"
#include "worlds/worlds_fixture.h"

namespace Tolvane::Testing {

// Builds world looks in a running engine and checks what they leave behind: shapes, start markers,
// light, camera, colliders and layers. A test adds a WorldLook to the active world, sets its
// fields and then runs frame(), which is when the look is built, so fields must be set before that
// call. Objects of several worlds can exist side by side, so the loops over styles filter by world
// and clear each look away before the next one. The last tests compare the layer numbers with the
// build's table and try sizes outside the allowed range.
TEST_F(RenderTest, EveryStyleBuildsVisibleShapesAndMarksItsStarts) {
    const LookStyle styles[] = {LookStyle::City,  LookStyle::Highland, LookStyle::Desert, LookStyle::Forest, LookStyle::Arena,
                                LookStyle::Track, LookStyle::Highway,  LookStyle::Garage, LookStyle::Stage};
    for (LookStyle style : styles) {
        SCOPED_TRACE(std::string(enumName(style)));
        World* w = Worlds::createEmpty("Look" + std::string(enumName(style)));
        Worlds::setActive(w);
        auto* start = GameObject::create("StartPosition");
        // No round destroys this object or unloads its world, so by the ninth style nine starts
        // carry the tag.
        start->tag("StartPosition");
        start->position({4, 0.5f, 12});
        auto* look = GameObject::create("Look")->addComponent<WorldLook>();
        look->style = style;
        frame();
        EXPECT_GT(look->renderersMade(), 5);
        EXPECT_EQ(look->startsMarked(), 1); // only the start of its own world
        int placeholders = 0, inWorld = 0;
        for (MeshRenderer* r : MeshRenderer::all())
            if (r->gameObject().world() == w) {
                ++inWorld;
                placeholders += MeshLibrary::isPlaceholder(r->meshData());
            }
        // Nothing else in this world makes renderers, so the look's own count must match what is
        // found there.
        EXPECT_EQ(inWorld, look->renderersMade());
        EXPECT_EQ(placeholders, 0);
        // Its own camera shows it (the world had none), from depth -100.
        Camera* cam = Camera::activeIn(w);
        ASSERT_NE(cam, nullptr);
        EXPECT_FLOAT_EQ(cam->depth, -100);
        GameObject::destroy(&look->gameObject());
        frame();
    }
}

TEST_F(RenderTest, TheLookKeepsTheWorldsOwnLightAndCamera) {
    // The light and the camera must exist before the frame that builds the look, because it adds
    // its own only where the world has none.
    auto* sun = GameObject::create("Sun")->addComponent<Light>();
    auto* cam = camera("Main Camera");
    auto* look = GameObject::create("Look")->addComponent<WorldLook>();
    look->style = LookStyle::Arena;
    frame();
    EXPECT_EQ(Light::all().size(), 1u);
    // The pointers are compared as well as the counts, so replacing the world's light with another
    // one would also fail.
    EXPECT_EQ(Light::sun(), sun);
    EXPECT_EQ(Camera::allCameras().size(), 1u);
    EXPECT_EQ(Camera::activeIn(world), cam);
}

TEST_F(RenderTest, TheOverviewCameraStandsAsideForAGameCamera) {
    auto* look = GameObject::create("Look")->addComponent<WorldLook>();
    look->style = LookStyle::Track;
    look->night = true;
    frame();
    // The test has made no camera yet, so this single one is the look's own overview camera.
    ASSERT_EQ(Camera::allCameras().size(), 1u);
    EXPECT_LT(Light::sun()->intensity, 0.5f); // moonlight
    const ViewData& v = build();
    EXPECT_TRUE(v.fog);
    EXPECT_LT(v.skyColor.b, 0.2f);
    // The session's follow camera appears, in this or another world.
    World* game = Worlds::createEmpty("Game");
    // The new world is made active first so that the follow camera is created in it, away from the
    // look's world.
    Worlds::setActive(game);
    Camera* follow = camera("Follow");
    // The look gives way during a frame, not at the moment the other camera is created.
    frame();
    EXPECT_EQ(Camera::allCameras().size(), 1u);
    EXPECT_EQ(Camera::allCameras()[0], follow);
    renderer.build(640, 480, data);
    // One view means the scene is drawn once, from the follow camera, with nothing left over from
    // the overview.
    EXPECT_EQ(data.viewCount, 1u);
}

} // namespace Tolvane::Testing

namespace Tolvane::Testing {

// The pieces of the looks sit on the layers the game's code looks for, with colliders
// where a car can touch them and none on paint.
TEST_F(RenderTest, LookPiecesHaveTheirCollidersAndLayers) {
    struct Piece {
        const char* name;
        int layer;      // -1: no collider at all
    };
    struct Case {
        LookStyle style;
        std::vector<Piece> pieces;
        bool ramps;
    };
    const int ground = WorldLayers::Ground;
    // The table lists only some pieces of each look, and Stage has no entry. A name can stand for
    // many objects, such as the trunks of a forest, and the layer and collider given here must
    // hold for each of them.
    const Case cases[] = {
        {LookStyle::City, {{"Street", ground}, {"Pavement", ground}, {"Ground", ground}, {"Building", 0}, {"Start marker", -1}}, true},
        {LookStyle::Highland, {{"Road", ground}, {"Ground collider", ground}, {"Trunk", WorldLayers::Tree}, {"Crown", -1}}, true},
        {LookStyle::Desert, {{"Road", ground}, {"Ground collider", ground}, {"Mesa", 0}}, true},
        {LookStyle::Forest, {{"Road", ground}, {"Trunk", WorldLayers::Tree}}, true},
        {LookStyle::Arena, {{"Floor", ground}, {"Wall", 0}, {"Pillar", 0}}, true},
        {LookStyle::Track, {{"Track", ground}, {"Barrier", 0}, {"Checker", -1}}, false},
        {LookStyle::Highway, {{"Highway", ground}, {"Guard rail", 0}, {"Centre line", -1}, {"Hill", WorldLayers::Terrain}, {"Lane mark", -1}}, false},
        {LookStyle::Garage, {{"Turntable", WorldLayers::GarageCircle}, {"Tool bench", WorldLayers::GarageItems}, {"Wall", 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(enumName(c.style)));
        World* w = Worlds::createEmpty("Pieces" + std::string(enumName(c.style)));
        Worlds::setActive(w);
        auto* start = GameObject::create("StartPosition");
        start->tag("StartPosition");
        auto* look = GameObject::create("Look")->addComponent<WorldLook>();
        look->style = c.style;
        frame();
        for (const Piece& p : c.pieces) {
            SCOPED_TRACE(p.name);
            std::vector<GameObject*> found;
            // The world is checked along with the name, because names such as "Road" and "Wall"
            // occur in several styles.
            Worlds::forEachObject([&](GameObject& o) {
                if (o.world() == w && o.name() == p.name) found.push_back(&o);
            });
            // Without this check a renamed piece would leave the list empty, and the loop below
            // would pass without testing anything.
            ASSERT_FALSE(found.empty());
            for (GameObject* o : found) {
                auto* col = o->getComponent<Collider>();
                if (p.layer < 0) {
                    EXPECT_EQ(col, nullptr);
                    continue;
                }
                ASSERT_NE(col, nullptr);
                // A collider component alone stops no car; it must also be registered with the
                // physics.
                EXPECT_TRUE(col->inWorld());
                EXPECT_FALSE(col->isTrigger);
                EXPECT_EQ(o->layer(), p.layer);
            }
        }
        // Ramps: on the ground layer, rising from the road.
        bool ramp = false;
        Worlds::forEachObject([&](GameObject& o) {
            // The return leaves only the lambda, so the search goes on with the next object.
            if (o.world() != w || o.name() != "Ramp") return;
            ramp = true;
            EXPECT_EQ(o.layer(), ground);
            // The ray starts 5 above the ramp's centre and ends 5 below it. The first thing it
            // meets must be the ramp itself, so a road or building covering it would fail the next
            // check.
            auto hit = Physics::raycast(o.position() + Vector3{0, 5, 0}, {0, -1, 0}, 10);
            ASSERT_TRUE(hit);
            EXPECT_EQ(&hit->collider->gameObject(), &o);
            EXPECT_GT(hit->point.y, 0.5f) << "it lifts a car";
        });
        // The comparison works both ways: styles marked false must have no ramp at all.
        EXPECT_EQ(ramp, c.ramps);
        // The ray above is cast without naming a world, so the look is removed, and a frame run,
        // before the next style is built.
        GameObject::destroy(&look->gameObject());
        GameObject::destroy(start);
        frame();
    }
}

TEST_F(WorldsTest, TheBuildsLayerTableNamesTheGamesLayers) {
    // The numbers are constants in the code while the names come from the loaded build list; a
    // change on one side only would put pieces on the wrong layer without any error.
    const std::pair<int, const char*> layers[] = {
        {WorldLayers::Default, "Default"},           {WorldLayers::Car, "Car"},
        {WorldLayers::GarageItems, "GarageItems"},   {WorldLayers::GarageCircle, "GarageCircle"},
        {WorldLayers::Characters, "Characters"},     {WorldLayers::Ground, "Ground"},
        {WorldLayers::Character, "Character"},       {WorldLayers::Tree, "Tree"},
        {WorldLayers::Terrain, "Terrain"},
    };
    for (auto [number, name] : layers) EXPECT_EQ(Layers::layerToName(number), name) << number;
}

} // namespace Tolvane::Testing

namespace Tolvane::Testing {

TEST_F(RenderTest, ASizeOutOfRangeIsLoggedAndTheStylesOwnIsUsed) {
    struct Case {
        float size;
        bool logged;
    };
    // Negative, huge and NaN sizes are reported and replaced. Zero means that no size was chosen,
    // so the style's own is used without a message, and 300 is accepted. NaN needs its own case
    // because every ordered comparison with it is false, so a plain "too small or too large" test
    // would let it pass.
    for (Case c : {Case{-50, true}, Case{1e7f, true}, Case{std::nanf(""), true}, Case{0, false}, Case{300, false}}) {
        SCOPED_TRACE(c.size);
        World* w = Worlds::createEmpty("Sized");
        Worlds::setActive(w);
        // The capture starts before the look exists and ends with the round, so a message counts
        // only for its own size.
        LogCapture log;
        auto* look = GameObject::create("Look")->addComponent<WorldLook>();
        look->style = LookStyle::City;
        look->size = c.size;
        frame();
        EXPECT_EQ(log.contains("WorldLook on Look: size"), c.logged);
        EXPECT_GT(look->renderersMade(), 5) << "a city all the same";
        // The upper bound catches a huge size that was logged but still used, which would fill the
        // world with buildings.
        EXPECT_LT(look->renderersMade(), 2000) << "of a sensible size";
        // The whole world goes, not just the look, since each round creates another one with the
        // same name.
        Worlds::unload(w);
        frame();
    }
}

} // namespace Tolvane::Testing
