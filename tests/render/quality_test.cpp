// The quality levels set real render options, and the renderer follows the level.

#include "render/render_fixture.h"

namespace Tolvane::Testing {

// The table is the contract for the levels: resolution and particles step up to level 2, and level
// 3 adds shadows and a longer view.
TEST(RenderOptionsTest, EachLevelHasItsOptions) {
    struct Case {
        int level;
        float resolution;
        bool shadows;
        float particles;
        float drawDistance;
    };
    const Case cases[] = {{0, 0.5f, false, 0.25f, 250}, {1, 0.75f, false, 0.5f, 400}, {2, 1.0f, false, 1.0f, 700}, {3, 1.0f, true, 1.0f, 1200}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        RenderOptions o = RenderOptions::forLevel(c.level);
        EXPECT_EQ(o.level, c.level);
        EXPECT_FLOAT_EQ(o.resolutionScale, c.resolution);
        EXPECT_EQ(o.shadows, c.shadows);
        // The map size is above zero exactly where shadows are on, so either can be used to ask
        // whether to draw them.
        EXPECT_EQ(o.shadowMapSize > 0, c.shadows);
        EXPECT_FLOAT_EQ(o.particleScale, c.particles);
        EXPECT_FLOAT_EQ(o.drawDistance, c.drawDistance);
    }
    // Out of range clamps to the nearest level.
    EXPECT_EQ(RenderOptions::forLevel(-4), RenderOptions::forLevel(0));
    EXPECT_EQ(RenderOptions::forLevel(9), RenderOptions::forLevel(3));
}

// Changing the level twice shows that current() looks it up at the call and keeps no earlier
// answer.
TEST(RenderOptionsTest, CurrentFollowsTheQualitySettings) {
    QualitySettings::setQualityLevel(0);
    EXPECT_EQ(RenderOptions::current(), RenderOptions::forLevel(0));
    QualitySettings::setQualityLevel(3);
    EXPECT_EQ(RenderOptions::current(), RenderOptions::forLevel(3));
}

TEST_F(RenderTest, ResolutionScaleSizesTheWorldTarget) {
    camera();
    frame();
    // The level is changed after the frame, with only a build following, so the options have to be
    // read while building.
    QualitySettings::setQualityLevel(0);
    build(1280, 720);
    EXPECT_EQ(data.worldWidth, 640);
    EXPECT_EQ(data.worldHeight, 360);
    // The scale of 0.5 shrinks the world's target to 640 by 360, but the frame keeps its full
    // width.
    EXPECT_EQ(data.width, 1280);
    QualitySettings::setQualityLevel(2);
    build(1280, 720);
    EXPECT_EQ(data.worldWidth, 1280);
    EXPECT_EQ(data.worldHeight, 720);
    EXPECT_EQ(data.views[0].viewport[2], 1280);
}

TEST_F(RenderTest, DrawDistanceOfTheLevelCullsFarObjects) {
    // Far beyond the drawing distance of any level, so the level sets the limit here and not the
    // camera.
    camera()->farClipPlane = 5000;
    auto* nearBox = box("Near", {0, 0, 100});
    auto* farBox = box("Far", {0, 0, 600});
    frame();
    QualitySettings::setQualityLevel(0); // 250 m
    // `low` and `high` both refer to the first view in the fixture's data, so `low` has to be
    // checked before the second build overwrites it.
    const ViewData& low = build();
    EXPECT_TRUE(drawn(low, nearBox));
    EXPECT_FALSE(drawn(low, farBox));
    QualitySettings::setQualityLevel(3); // 1200 m
    const ViewData& high = build();
    EXPECT_TRUE(drawn(high, nearBox));
    EXPECT_TRUE(drawn(high, farBox));
}

TEST_F(RenderTest, ShadowsOnlyAtHighQualityAndWithAShadowLight) {
    camera();
    auto* sun = GameObject::create("Sun");
    sun->eulerAngles({50, 0, 0});
    Light* light = sun->addComponent<Light>();
    box("B", {0, 0, 10});
    frame();
    // The light asks for shadows throughout the loop, so only the level decides; after it the
    // level stays at 3 and the light decides.
    for (int level = 0; level <= 3; ++level) {
        QualitySettings::setQualityLevel(level);
        const ViewData& v = build();
        EXPECT_EQ(v.shadows, level == 3) << "level " << level;
        EXPECT_EQ(v.shadowMapSize, level == 3 ? RenderOptions::forLevel(3).shadowMapSize : 0);
    }
    light->shadows = false;
    EXPECT_FALSE(build().shadows);
}

TEST_F(RenderTest, ParticlesFollowTheLevelsScaleAndBudget) {
    camera();
    auto* o = GameObject::create("Boom");
    o->position({0, 0, 10});
    auto* ps = o->addComponent<ParticleSystem>();
    ps->setPreset(ParticlePreset::Explosion);
    ps->burst = 400;
    ps->maxParticles = 10000;
    // Keeps frame() from starting the system, so the counts come only from the play() calls below.
    ps->playOnAwake = false;
    frame();

    QualitySettings::setQualityLevel(0);
    // Removes the particles of earlier bursts, so the count is that of one burst: 400 * 0.25 = 100
    // here and 400 at level 2.
    ps->clear();
    ps->play();
    EXPECT_EQ(ps->particleCount(), 100u); // a quarter of the burst
    QualitySettings::setQualityLevel(2);
    ps->clear();
    ps->play();
    EXPECT_EQ(ps->particleCount(), 400u);

    // The level's budget caps what is drawn: 300 particles at level 0.
    QualitySettings::setQualityLevel(0);
    // The 400 particles of level 2 are still alive, so the cap works on drawing and not on
    // emission. Each drawn particle adds six entries to one of the two lists: 300 * 6 = 1800.
    const ViewData& v = build();
    EXPECT_EQ(v.glow.size() + v.particles.size(), 300u * 6);
    EXPECT_EQ(renderer.stats().particles, 300);
}

} // namespace Tolvane::Testing
