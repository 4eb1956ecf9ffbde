// Spot and point lights: which of them a view carries to the device, by quality level.

#include "render/render_fixture.h"

namespace Tolvane::Testing {

namespace {

// No rotation is set, so a spot shines along +Z. The 60 degrees are the full cone, of which the
// view carries the half angle.
Light* localLight(const std::string& name, Light::Type type, Vector3 pos, float range = 20) {
    auto* o = GameObject::create(name);
    o->position(pos);
    auto* l = o->addComponent<Light>();
    l->lightType = type;
    l->range = range;
    l->spotAngle = 60;
    return l;
}

} // namespace

TEST_F(RenderTest, ViewsCarryTheNearestLocalLightsTheQualityLevelAllows) {
    // The quality level is global, so it is put back at the end for the tests that follow.
    const int saved = QualitySettings::level();
    camera("Main Camera", {0, 1, 0}); // looking along +Z
    // The sun is no local light: it must not take one of the places counted below.
    localLight("Sun", Light::Type::Directional, {0, 50, 0});
    // Twelve lamps down the road ahead, the nearest last, and one well behind the camera.
    for (int i = 11; i >= 0; --i) localLight("Lamp " + std::to_string(i), i % 2 ? Light::Type::Point : Light::Type::Spot, {0, 1, 5.0f + i * 10});
    // With a range of 10 its light ends at z = -50, far behind the camera at 0.
    localLight("Behind", Light::Type::Spot, {0, 1, -60}, 10);
    frame();
    struct Case {
        int level;
        std::size_t lights;
    };
    // Levels 2 and 3 allow fewer lights than the twelve lamps ahead, so the limit decides the
    // count.
    for (Case c : {Case{0, 0}, Case{1, 0}, Case{2, 4}, Case{3, 8}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        QualitySettings::setQualityLevel(c.level);
        const ViewData& v = build();
        ASSERT_EQ(v.lights.size(), c.lights);
        for (std::size_t i = 0; i < v.lights.size(); ++i) {
            // The lamps were made farthest first, so this order can't come from the order of
            // creation.
            EXPECT_NEAR(v.lights[i].position.z, 5.0f + i * 10, 1e-3f) << "nearest first";
            // Even lamps were made as spots and odd ones as points, and the index here equals the
            // lamp's number.
            bool spot = i % 2 == 0;
            EXPECT_EQ(v.lights[i].cosOuter > -1, spot) << "spots have a cone, points none";
            if (spot) {
                EXPECT_NEAR(v.lights[i].cosOuter, std::cos(30 * kDeg2Rad), 1e-4f);
                // The inner cone is narrower, and a smaller angle has a larger cosine.
                EXPECT_GT(v.lights[i].cosInner, v.lights[i].cosOuter);
            }
        }
    }
    QualitySettings::setQualityLevel(saved);
}

TEST_F(RenderTest, LocalLightsOutOfSightOrSwitchedOffAreLeftOut) {
    const int saved = QualitySettings::level();
    QualitySettings::setQualityLevel(3);
    camera("Main Camera", {0, 1, 0});
    Light* ahead = localLight("Ahead", Light::Type::Spot, {0, 1, 10});
    // Five metres behind with a range of 20, it lights up to 15 m ahead of the camera.
    Light* behindButReaching = localLight("Reaching", Light::Type::Point, {0, 1, -5}, 20); // its glow reaches into view
    localLight("Behind", Light::Type::Point, {0, 1, -50}, 10);
    Light* dark = localLight("Dark", Light::Type::Spot, {2, 1, 10});
    // Two ways to be dark: an enabled light with no intensity, and a disabled component.
    dark->intensity = 0;
    Light* off = localLight("Off", Light::Type::Spot, {-2, 1, 10});
    off->enabled(false);
    frame();
    const ViewData& v = build();
    ASSERT_EQ(v.lights.size(), 2u);
    // Reaching is 5 m from the camera and Ahead 10 m, so the one behind comes first.
    EXPECT_EQ(v.lights[0].position, behindButReaching->gameObject().position());
    EXPECT_EQ(v.lights[1].position, ahead->gameObject().position());
    EXPECT_NEAR(v.lights[1].direction.z, 1, 1e-4f) << "a spot shines along its forward";
    QualitySettings::setQualityLevel(saved);
}

} // namespace Tolvane::Testing
