// The ground of a world: the triggers riding on a car skip it, and static colliders
// sleep (Bullet leaves their bounds alone) yet still follow a script that moves them.

#include "physics/physics_fixture.h"

namespace Tolvane::Testing {

namespace {

constexpr int kGroundLayer = 12;

// A kinematic car body with a box and a trigger zone at its nose, on layer 8.
struct ZonedCar {
    GameObject* car = nullptr;
    ContactLog* zoneLog = nullptr;
};

ZonedCar zonedCar(Vector3 pos) {
    ZonedCar z;
    z.car = GameObject::create("Car");
    z.car->setActive(false);
    z.car->layer(8);
    z.car->position(pos);
    z.car->addComponent<Rigidbody>()->isKinematic(true);
    z.car->addComponent<BoxCollider>()->size = {1.8f, 0.8f, 4};
    GameObject* front = GameObject::create("Front");
    front->layer(8);
    front->setParent(z.car, false);
    front->localPosition({0, 0, 1.5f});
    auto* zone = front->addComponent<BoxCollider>();
    zone->isTrigger = true;
    zone->size = {1.9f, 1.0f, 1.2f};
    z.zoneLog = front->addComponent<ContactLog>();
    z.car->setActive(true);
    return z;
}

bool met(const ContactLog& log, const std::string& other) {
    for (auto& e : log.entries)
        if (e.what == "trigger-enter" && e.other == other) return true;
    return false;
}

bool stayed(const ContactLog& log, const std::string& other) {
    for (auto& e : log.entries)
        if (e.what == "trigger-stay" && e.other == other) return true;
    return false;
}

} // namespace

TEST_F(PhysicsTest, ContactZonesOfACarSkipTheGroundLayersButMeetWhatItHits) {
    struct Case {
        const char* name;
        std::uint32_t groundMask;  // set before the car arrives
        bool terrain;              // a height field instead of a box as the ground
        bool maskAfterContact;     // set the mask only once the zone already touches
        bool zoneMeetsGround;
    };
    const Case cases[] = {
        {"no ground layers: the zone meets everything", 0, false, false, true},
        {"box ground on a ground layer", 1u << kGroundLayer, false, false, false},
        {"height field on a ground layer", 1u << kGroundLayer, true, false, false},
        {"another layer is the ground", 1u << 13, false, false, true},
        {"ground layers set while touching", 1u << kGroundLayer, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Physics::groundLayers(c.maskAfterContact ? 0 : c.groundMask);
        GameObject* g = nullptr;
        if (c.terrain) {
            g = GameObject::create("Ground");
            g->position({-50, 0, -50});
            auto* t = g->addComponent<TerrainCollider>();
            ASSERT_TRUE(t->setHeights(101, 101, {1, 1}, std::vector<float>(101 * 101, 0.0f)));
        } else {
            g = ground();
        }
        g->layer(kGroundLayer);
        GameObject* wall = staticBox("Wall", {0, 1, 8}, {6, 2, 0.5f});
        ZonedCar z = zonedCar({0, 0.45f, 0}); // the zone dips into the ground
        steps(3);
        if (c.maskAfterContact) {
            Physics::groundLayers(c.groundMask);
            steps(1);
            z.zoneLog->entries.clear();
            steps(2);
            EXPECT_FALSE(stayed(*z.zoneLog, "Ground")) << "the pair with the ground is gone";
        } else {
            EXPECT_EQ(met(*z.zoneLog, "Ground"), c.zoneMeetsGround);
        }
        // Driving on, the nose zone still classifies the hit on the wall.
        auto* rb = z.car->getComponent<Rigidbody>();
        for (int i = 0; i < 60; ++i) {
            rb->movePosition(z.car->position() + Vector3{0, 0, 0.1f});
            steps(1);
        }
        EXPECT_TRUE(met(*z.zoneLog, "Wall"));
        for (GameObject* o : {g, wall, z.car}) GameObject::destroy(o);
        steps(1);
    }
}

TEST_F(PhysicsTest, ACarStillRestsOnGroundItsZonesSkip) {
    Physics::groundLayers(1u << kGroundLayer);
    ground()->layer(kGroundLayer);
    GameObject* car = dynamicBox("Car", {0, 2, 0}, {1.8f, 0.8f, 4}, 1200);
    GameObject* front = GameObject::create("Front");
    front->setParent(car, false);
    front->localPosition({0, 0, 1.5f});
    auto* zone = front->addComponent<BoxCollider>();
    zone->isTrigger = true;
    auto* zoneLog = front->addComponent<ContactLog>();
    steps(100);
    EXPECT_NEAR(car->position().y, 0.4f, 0.02f) << "the body itself stands on the ground";
    EXPECT_FALSE(met(*zoneLog, "Ground"));
}

TEST_F(PhysicsTest, StaticCollidersSleepAndFollowScriptsThatMoveThem) {
    std::vector<GameObject*> posts;
    for (int i = 0; i < 40; ++i) posts.push_back(staticBox("Post", {i * 3.0f, 0.5f, 20}, {1, 1, 1}));
    GameObject* box = dynamicBox("Box", {0, 5, 0});
    steps(2);
    EXPECT_EQ(Physics::awakeObjectCount(), 1) << "only the falling box is awake";

    // A script moves a sleeping post: rays and bodies find it where it is now.
    GameObject* moved = posts[5];
    moved->position({0, 0.5f, -30});
    steps(1);
    auto hit = Physics::raycast({0, 10, -30}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "Post");
    EXPECT_NEAR(hit->point.y, 1.0f, 1e-3f);
    EXPECT_FALSE(Physics::raycast({15, 10, 20}, {0, -1, 0}, 20)) << "nothing left at its old place";
    box->position({0, 3, -30});
    steps(60);
    EXPECT_NEAR(box->position().y, 1.5f, 0.05f) << "the box lands on the moved post";
}

} // namespace Tolvane::Testing
