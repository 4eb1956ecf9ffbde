#include <cmath>

#include "physics_fixture.h"

namespace Tolvane::Testing {
namespace {

// A component that runs a function when its object's contact begins.
class OnEnter : public Component {
public:
    std::function<void(const Collision&)> fn;
    void onCollisionEnter(const Collision& c) override {
        if (fn) fn(c);
    }
};

TEST_F(PhysicsTest, ContactEntersStaysAndExitsWithTheImpactImpulse) {
    GameObject* g = ground();
    auto* groundLog = g->addComponent<ContactLog>();
    GameObject* box = dynamicBox("Box", {0, 5.5f, 0}, {1, 1, 1}, 2.0f);
    auto* log = box->addComponent<ContactLog>();
    steps(120); // falls 5 m (about 1 s), lands and rests
    ASSERT_EQ(log->count("enter"), 1);
    const auto* enter = log->first("enter");
    EXPECT_EQ(enter->other, "Ground");
    // Landing at about sqrt(2 g h) = 9.9 m/s: the impulse stops it (2 kg, no bounce).
    float landing = std::sqrt(2 * 9.81f * 5.0f);
    EXPECT_GT(enter->impulse.y, 0.6f * 2.0f * landing);
    EXPECT_LT(enter->impulse.y, 1.3f * 2.0f * landing);
    EXPECT_NEAR(enter->normal.y, 1.0f, 1e-3f) << "the normal points from the ground towards the box";
    EXPECT_NEAR(enter->relativeVelocity.y, landing, 1.0f) << "the ground rises towards the box at landing speed";
    EXPECT_GE(enter->contacts, 1);
    // Resting: every step is a stay carrying the weight over the step.
    const auto& last = log->entries.back();
    EXPECT_EQ(last.what, "stay");
    EXPECT_NEAR(last.impulse.y, 2.0f * 9.81f * 0.02f, 0.05f);
    // The ground sees the same contact from its side.
    ASSERT_EQ(groundLog->count("enter"), 1);
    EXPECT_EQ(groundLog->first("enter")->other, "Box");
    EXPECT_LT(groundLog->first("enter")->impulse.y, 0.0f);

    // Lift it off: exit, once.
    box->getComponent<Rigidbody>()->isKinematic(true);
    box->position({0, 3, 0});
    steps(3);
    EXPECT_EQ(log->sequence(), "enter stay exit");
    EXPECT_EQ(log->count("exit"), 1);
    EXPECT_EQ(groundLog->sequence(), "enter stay exit");
}

TEST_F(PhysicsTest, ContactsReachTheColliderObjectAndTheBodyObject) {
    ground();
    GameObject* car = GameObject::create("Car");
    car->setActive(false);
    car->position({0, 2, 0});
    car->addComponent<Rigidbody>();
    auto* carLog = car->addComponent<ContactLog>();
    GameObject* body = GameObject::create("Body");
    body->setParent(car, false);
    body->addComponent<BoxCollider>();
    auto* bodyLog = body->addComponent<ContactLog>();
    car->setActive(true);
    steps(60);
    EXPECT_EQ(carLog->count("enter"), 1);
    EXPECT_EQ(bodyLog->count("enter"), 1);
}

TEST_F(PhysicsTest, OtherSideOfACollisionIsItsBodysObject) {
    GameObject* g = ground();
    auto* groundLog = g->addComponent<ContactLog>();
    GameObject* car = GameObject::create("Car");
    car->setActive(false);
    car->position({0, 2, 0});
    car->addComponent<Rigidbody>();
    GameObject* body = GameObject::create("Body");
    body->setParent(car, false);
    body->addComponent<BoxCollider>();
    car->setActive(true);
    steps(60);
    ASSERT_GE(groundLog->count("enter"), 1);
    EXPECT_EQ(groundLog->first("enter")->other, "Car");
}

TEST_F(PhysicsTest, TriggersReportEnterStayAndExitWithoutBlocking) {
    GameObject* zone = staticBox("Zone", {0, 0, 0}, {4, 4, 4});
    zone->getComponent<BoxCollider>()->isTrigger = true;
    auto* zoneLog = zone->addComponent<ContactLog>();
    Physics::gravity({0, 0, 0});
    GameObject* ball = dynamicSphere("Ball", {-6, 0, 0});
    auto* ballLog = ball->addComponent<ContactLog>();
    ball->getComponent<Rigidbody>()->velocity({10, 0, 0});
    steps(150); // 30 m: through the zone and out
    EXPECT_EQ(zoneLog->sequence(), "trigger-enter trigger-stay trigger-exit");
    EXPECT_EQ(ballLog->sequence(), "trigger-enter trigger-stay trigger-exit");
    EXPECT_EQ(zoneLog->first("trigger-enter")->other, "Ball");
    EXPECT_EQ(ballLog->first("trigger-enter")->other, "Zone");
    EXPECT_EQ(ballLog->count("enter"), 0) << "a trigger is not a collision";
    EXPECT_NEAR(ball->getComponent<Rigidbody>()->velocity().x, 10.0f, 1e-4f) << "nothing slowed the ball";
    // 4 m of zone plus the ball's 1 m at 10 m/s: about 25 steps inside
    int inside = zoneLog->count("trigger-enter") + zoneLog->count("trigger-stay");
    EXPECT_NEAR(inside, 25, 2);
}

TEST_F(PhysicsTest, TriggerOnABodyMeetsOthersButNotItsOwnBody) {
    ground();
    GameObject* car = GameObject::create("Car");
    car->setActive(false);
    car->position({0, 0.5f, 0});
    car->addComponent<Rigidbody>()->isKinematic(true);
    car->addComponent<BoxCollider>();
    auto* carLog = car->addComponent<ContactLog>();
    GameObject* front = GameObject::create("Front");
    front->setParent(car, false);
    front->localPosition({0, 0, 1});
    auto* zone = front->addComponent<BoxCollider>();
    zone->isTrigger = true;
    car->setActive(true);
    GameObject* post = staticBox("Post", {0, 0.5f, 5}, {0.5f, 1, 0.5f});
    (void)post;
    steps(5);
    EXPECT_EQ(carLog->count("trigger-enter"), 1) << "only the ground, never the car's own box";
    EXPECT_EQ(carLog->first("trigger-enter")->other, "Ground");
    auto* rb = car->getComponent<Rigidbody>();
    for (int i = 0; i < 40; ++i) {
        rb->movePosition(car->position() + Vector3{0, 0, 0.1f});
        steps(1);
    }
    bool metPost = false;
    for (auto& e : carLog->entries)
        if (e.what == "trigger-enter" && e.other == "Post") metPost = true;
    EXPECT_TRUE(metPost) << "the zone travelling with its body found the post";
}

TEST_F(PhysicsTest, LayerMatrixDecidesWhoCollides) {
    const int layerA = 8, layerB = 9;
    GameObject* floor = ground();
    floor->layer(layerA);
    GameObject* box = dynamicBox("Box", {0, 2, 0});
    box->layer(layerB);
    Physics::ignoreLayerCollision(layerA, layerB);
    EXPECT_TRUE(Physics::getIgnoreLayerCollision(layerB, layerA)) << "the matrix is symmetric";
    steps(50);
    EXPECT_LT(box->position().y, -1.0f) << "ignored pairs pass through";
    Physics::ignoreLayerCollision(layerA, layerB, false);
    box->position({0, 2, 0});
    box->getComponent<Rigidbody>()->velocity({});
    steps(100);
    EXPECT_NEAR(box->position().y, 0.5f, 0.02f);
    // A layer change of the object itself is picked up too.
    Physics::ignoreLayerCollision(layerA, 10);
    box->layer(10);
    steps(50);
    EXPECT_LT(box->position().y, -1.0f);
}

TEST_F(PhysicsTest, DestroyingAnObjectInContactSendsExitToTheOtherSide) {
    GameObject* g = ground();
    auto* groundLog = g->addComponent<ContactLog>();
    GameObject* box = dynamicBox("Box", {0, 0.6f, 0});
    steps(20);
    ASSERT_EQ(groundLog->count("enter"), 1);
    GameObject::destroy(box);
    steps(2);
    EXPECT_EQ(groundLog->sequence(), "enter stay exit");
}

TEST_F(PhysicsTest, HandlersMayDestroyAndDeactivateDuringDispatch) {
    ground();
    // Three boxes land together; the first one to be told destroys another and
    // deactivates the third.
    GameObject* a = dynamicBox("A", {0, 0.7f, 0});
    GameObject* b = dynamicBox("B", {3, 0.7f, 0});
    GameObject* c = dynamicBox("C", {-3, 0.7f, 0});
    auto* handler = a->addComponent<OnEnter>();
    Ref<GameObject> rb(b), rc(c);
    handler->fn = [&](const Collision&) {
        if (rb) GameObject::destroy(rb.get());
        if (rc) rc->setActive(false);
    };
    auto* cLog = c->addComponent<ContactLog>();
    steps(30);
    EXPECT_FALSE(rb.exists());
    EXPECT_FALSE(c->activeInHierarchy());
    EXPECT_LE(cLog->count("enter"), 1);
    steps(10);
    EXPECT_NEAR(a->position().y, 0.5f, 0.02f) << "the world goes on";
}

} // namespace
} // namespace Tolvane::Testing

namespace Tolvane::Testing {
namespace {

// A car: a kinematic body on the car layer with a contact zone "Front" (a trigger) ahead of it.
GameObject* zonedCar(const std::string& name, Vector3 at) {
    GameObject* car = GameObject::create(name);
    car->setActive(false);
    car->layer(8);
    car->position(at);
    car->addComponent<Rigidbody>()->isKinematic(true);
    car->addComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    GameObject* front = GameObject::create(name + "Front");
    front->layer(8);
    front->setParent(car, false);
    front->localPosition({0, 0, 2});
    auto* zone = front->addComponent<BoxCollider>();
    zone->isTrigger = true;
    zone->size = {2, 1, 2};
    car->setActive(true);
    return car;
}

bool met(const ContactLog& log, const std::string& what, const std::string& other) {
    for (auto& e : log.entries)
        if (e.what == what && e.other == other) return true;
    return false;
}

TEST_F(PhysicsTest, AZoneMeetsOnlyItsTriggerLayersWhicheverSideHasTheMask) {
    Physics::gravity({0, 0, 0});
    GameObject* car = zonedCar("Car", {0, 0, 0});
    GameObject* front = car->findChild("CarFront");
    auto* zone = front->getComponent<BoxCollider>();
    auto* log = front->addComponent<ContactLog>();
    zone->triggerLayers = 1u << 0;
    staticBox("Barrier", {0, 0, 2}, {0.5f, 0.5f, 0.5f}); // layer 0, inside the zone
    GameObject* crate = dynamicBox("Crate", {0.6f, 0, 2.6f}, {0.3f, 0.3f, 0.3f});
    crate->layer(8);
    steps(3);
    EXPECT_TRUE(met(*log, "trigger-enter", "Barrier"));
    EXPECT_FALSE(met(*log, "trigger-enter", "Crate")) << "the car layer is not among the zone's layers";

    // The layers change at run time: the crate is met, then left again.
    zone->triggerLayers = 0xFFFFFFFFu;
    steps(2);
    EXPECT_TRUE(met(*log, "trigger-enter", "Crate"));
    zone->triggerLayers = 1u << 0;
    steps(2);
    EXPECT_TRUE(met(*log, "trigger-exit", "Crate"));
    EXPECT_FALSE(met(*log, "trigger-exit", "Barrier"));

    // Another car's zone, open to every layer, over this zone and this car's body:
    // this zone's mask alone keeps the two zones apart; the body is met.
    GameObject* other = zonedCar("Other", {0, 0, 3});
    other->rotation(Quaternion::euler(0, 180, 0)); // its zone ahead of it, over this car's zone and body
    auto* otherLog = other->findChild("OtherFront")->addComponent<ContactLog>();
    steps(3);
    EXPECT_FALSE(met(*log, "trigger-enter", "OtherFront"));
    EXPECT_FALSE(met(*otherLog, "trigger-enter", "CarFront"));
    EXPECT_TRUE(met(*otherLog, "trigger-enter", "Car")) << "the open zone meets the car's body";
}

} // namespace
} // namespace Tolvane::Testing
