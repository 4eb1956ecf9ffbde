/*
 * Fires rays, sphere sweeps and overlaps at shapes placed at known coordinates, so that each
 * expected distance, point or normal can be worked out by hand. Tests create or change shapes
 * first and run at least one step before they query, which gives physics a chance to take up new
 * poses, layers and sizes. Rejected shape data is covered too, through the captured log and
 * through what can still be hit afterwards.
 */
#include <cmath>

#include "physics_fixture.h"

namespace Tolvane::Testing {
namespace {

TEST_F(PhysicsTest, RaycastFindsTheNearestColliderOfTheMaskedLayers) {
    GameObject* near = staticBox("Near", {0, 0, 5}, {2, 2, 1});
    GameObject* far = staticBox("Far", {0, 0, 10}, {2, 2, 1});
    near->layer(8);
    far->layer(9);
    steps(1);
    auto hit = Physics::raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject(), near);
    // The box is centred at z = 5 and is 1 m deep, so its near face lies at 4.5.
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit->point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit->normal.z, -1.0f, 1e-4f);
    struct Case {
        std::uint32_t mask;
        const char* expected; // "" for no hit
    };
    // Both boxes lie on the same ray: masking out the nearer one must reveal the farther one,
    // while both bits together still give the nearest.
    const Case cases[] = {{1u << 9, "Far"}, {1u << 8, "Near"}, {(1u << 8) | (1u << 9), "Near"}, {1u << 10, ""}};
    for (const Case& c : cases) {
        auto h = Physics::raycast({0, 0, 0}, {0, 0, 1}, 100, c.mask);
        EXPECT_EQ(h ? h->gameObject()->name() : std::string(), c.expected) << "mask " << c.mask;
    }
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 4.0f)) << "too short to reach";
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, -1})) << "nothing behind";
}

TEST_F(PhysicsTest, RaycastSkipsTriggersUnlessAskedAndCanIgnoreABody) {
    GameObject* zone = staticBox("Zone", {0, 0, 3}, {2, 2, 1});
    zone->getComponent<BoxCollider>()->isTrigger = true;
    staticBox("Wall", {0, 0, 8}, {2, 2, 1});
    // There is no floor here, so gravity would pull Self off the line of the rays.
    Physics::gravity({0, 0, 0});
    GameObject* self = dynamicBox("Self", {0, 0, 0});
    steps(1);
    // Along this ray the faces come in the order Self at -0.5, Zone at 2.5, Wall at 7.5. The calls
    // below peel them off one by one.
    auto own = Physics::raycast({0, 0, -3}, {0, 0, 1});
    ASSERT_TRUE(own);
    EXPECT_EQ(own->gameObject(), self);
    EXPECT_EQ(own->rigidbody(), self->getComponent<Rigidbody>());
    auto past = Physics::raycast({0, 0, -3}, {0, 0, 1}, 100, Physics::kDefaultRaycastLayers,
                                 QueryTriggerInteraction::Ignore, self->getComponent<Rigidbody>());
    ASSERT_TRUE(past);
    EXPECT_EQ(past->gameObject()->name(), "Wall");
    auto trig = Physics::raycast({0, 0, -3}, {0, 0, 1}, 100, Physics::kDefaultRaycastLayers,
                                 QueryTriggerInteraction::Collide, self->getComponent<Rigidbody>());
    ASSERT_TRUE(trig);
    EXPECT_EQ(trig->gameObject()->name(), "Zone");
    // The default mask leaves out "Ignore Raycast".
    self->layer(2);
    steps(1);
    // With Self masked out, the ray crosses Zone before Wall, so this also shows that triggers are
    // skipped by default.
    auto skip = Physics::raycast({0, 0, -3}, {0, 0, 1});
    ASSERT_TRUE(skip);
    EXPECT_EQ(skip->gameObject()->name(), "Wall");
}

TEST_F(PhysicsTest, RaycastAllSortsHitsAndSphereCastAndOverlapFindShapes) {
    // A is created before B although it is farther away, so a result in creation order would fail
    // the distance check below.
    staticBox("A", {0, 0, 10}, {1, 1, 1});
    staticBox("B", {0, 0, 4}, {1, 1, 1});
    staticBox("C", {3, 0, 7}, {1, 1, 1});
    steps(1);
    auto all = Physics::raycastAll({0, 0, 0}, {0, 0, 1});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].gameObject()->name(), "B");
    EXPECT_EQ(all[1].gameObject()->name(), "A");
    // A fat sphere along x = 2.2 touches C (its face at x = 2.5) but not A or B.
    auto sweep = Physics::sphereCast({2.2f, 0, 0}, 0.5f, {0, 0, 1});
    ASSERT_TRUE(sweep);
    EXPECT_EQ(sweep->gameObject()->name(), "C");
    // The sphere's centre passes 0.3 m beside C's edge, so it touches when it is sqrt(0.25 - 0.09)
    // = 0.4 m short of z = 6.5, at a distance of 6.1.
    EXPECT_NEAR(sweep->distance, 6.5f - std::sqrt(0.5f * 0.5f - 0.3f * 0.3f), 0.05f);
    // The nearest face of each box is 2.5 m from this centre: a radius of 3.6 reaches all three, a
    // radius of 1 none.
    auto inside = Physics::overlapSphere({0, 0, 7}, 3.6f);
    std::vector<std::string> names;
    for (Collider* c : inside) names.push_back(c->gameObject().name());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"})) << "in the order they joined";
    EXPECT_TRUE(Physics::overlapSphere({0, 0, 7}, 1.0f).empty());
}

TEST_F(PhysicsTest, HeightFieldMatchesItsSamplesAndCarriesBodies) {
    GameObject* t = GameObject::create("Terrain");
    // Samples run from the object's position towards +X and +Z, so this offset centres the 20 m
    // field on the origin and puts world x at column x + 10.
    t->position({-10, 0, -10});
    auto* terrain = t->addComponent<TerrainCollider>();
    // A 21 x 21 ramp: height rises by 0.5 per metre along X.
    std::vector<float> h(21 * 21);
    // Rows follow Z and columns X; swapping the index would turn the ramp to rise along Z.
    for (int z = 0; z < 21; ++z)
        for (int x = 0; x < 21; ++x) h[z * 21 + x] = 0.5f * x;
    ASSERT_TRUE(terrain->setHeights(21, 21, {1, 1}, h));
    steps(1);
    // -3.5 and 6.25 fall between samples and so check interpolation: 6.25 gives 0.5 * 16.25 =
    // 8.125.
    for (float x : {-8.0f, -3.5f, 0.0f, 6.25f}) {
        auto hit = Physics::raycast({x, 50, 2.5f}, {0, -1, 0});
        ASSERT_TRUE(hit) << x;
        float expected = 0.5f * (x + 10);
        EXPECT_NEAR(hit->point.y, expected, 1e-3f) << x;
        EXPECT_NEAR(terrain->sampleHeight({x, 0, 2.5f}), expected, 1e-4f);
        // A rise of 0.5 per metre has the normal (-0.5, 1, 0), whose length is sqrt(1.25).
        EXPECT_NEAR(hit->normal.x, -0.5f / std::sqrt(1.25f), 1e-3f);
        EXPECT_GE(hit->triangleIndex, 0);
    }
    EXPECT_FALSE(Physics::raycast({15, 50, 0}, {0, -1, 0})) << "outside the field";
    GameObject* box = dynamicBox("Box", {0, 10, 0});
    steps(100);
    // Height is taken under the box's current position because it may slide. Lying flat on the
    // slope, its centre is 0.5 * sqrt(1.25) = 0.56 m above the surface, measured vertically.
    float above = box->position().y - terrain->sampleHeight(box->position());
    EXPECT_GT(above, 0.45f) << "it lies on the slope, not in it";
    EXPECT_LT(above, 0.8f);
}

TEST_F(PhysicsTest, BadShapeDataIsReportedAndSkipped) {
    LogCapture log;
    GameObject* t = GameObject::create("Terrain");
    auto* terrain = t->addComponent<TerrainCollider>();
    // A 4 x 4 field needs 16 heights, so 10 are refused.
    EXPECT_FALSE(terrain->setHeights(4, 4, {1, 1}, std::vector<float>(10, 0)));
    EXPECT_TRUE(log.contains("10 heights for 4 x 4 samples"));
    GameObject* m = GameObject::create("Mesh");
    auto* mesh = m->addComponent<MeshCollider>();
    // One good triangle (a floor) and one with a vertex index out of range.
    mesh->setMesh({{-5, 0, -5}, {5, 0, -5}, {0, 0, 5}}, {0, 2, 1, 0, 1, 7});
    steps(1);
    EXPECT_TRUE(log.contains("skipped 1 triangles"));
    // The terrain sits at the origin too, but its heights were refused, so the surviving triangle
    // is what the ray can hit.
    auto hit = Physics::raycast({0, 5, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject(), m);
    GameObject* b = GameObject::create("Box");
    b->addComponent<BoxCollider>()->size = {0, 1, 1};
    steps(1);
    EXPECT_TRUE(log.contains("is not positive; no shape"));
    // Without a shape the bounds have no extent.
    EXPECT_FALSE(b->getComponent<BoxCollider>()->bounds().extents.magnitude() > 0);
    // Fixing the field brings the shape.
    b->getComponent<BoxCollider>()->size = {1, 1, 1};
    steps(1);
    EXPECT_NEAR(b->getComponent<BoxCollider>()->bounds().extents.x, 0.5f, 1e-3f);
}

TEST_F(PhysicsTest, ScaledAndRotatedShapesHaveTheirWorldSize) {
    GameObject* g = staticBox("Slab", {0, 0, 0}, {2, 1, 1}, Quaternion::euler(0, 90, 0));
    // Scale applies in the box's own axes, before the quarter turn: 2 m * 2 = 4 m. Extents are
    // half sizes, hence 2.0 and 0.5 below.
    g->localScale({2, 1, 1});
    auto* cap = GameObject::create("Capsule");
    cap->position({20, 0, 0});
    auto* c = cap->addComponent<CapsuleCollider>();
    c->height = 4;
    c->radius = 0.5f;
    c->direction = 2;
    steps(1);
    // 4 m along X before the turn, so 4 m along Z after it.
    Bounds b = g->getComponent<BoxCollider>()->bounds();
    EXPECT_NEAR(b.extents.z, 2.0f, 0.01f);
    EXPECT_NEAR(b.extents.x, 0.5f, 0.01f);
    auto hit = Physics::raycast({20, 0, -10}, {0, 0, 1});
    ASSERT_TRUE(hit);
    // Height 4 counts the round caps, so the tip is 2 m from the centre; adding the radius on top
    // would put it at -2.5.
    EXPECT_NEAR(hit->point.z, -2.0f, 1e-3f) << "the capsule lies along Z, caps included";
}

} // namespace
} // namespace Tolvane::Testing
