/*
 * Walks a capsule character over static boxes, a trigger and a dynamic crate, and checks where it
 * ends up and what it reports. Tests build the scene first, then let the character settle with a
 * few zero-speed frames before sending it forward, so that it meets obstacles from a resting
 * stance. Expected positions follow from speed times frames times 0.02 s, cut short by the
 * capsule's radius at a blocking face.
 */
#include "physics_fixture.h"

namespace Tolvane::Testing {
namespace {

class CharacterTest : public PhysicsTest {
protected:
    CharacterController* walker(Vector3 feet) {
        GameObject* g = GameObject::create("Walker");
        g->position(feet);
        auto* cc = g->addComponent<CharacterController>();
        cc->center = {0, 1, 0}; // the capsule stands on the object's origin
        return cc;
    }
    // Moves for `n` frames of 0.02 s with the given horizontal speed and gravity.
    void walk(CharacterController* cc, Vector3 speed, int n) {
        // Each move is paired with one physics step, so distance is speed * n * 0.02: 50 frames at
        // 2 m/s give 2 m.
        for (int i = 0; i < n; ++i) {
            cc->simpleMove(speed);
            steps(1);
        }
    }
};

TEST_F(CharacterTest, WalksOnTheFloorAndIsGrounded) {
    ground();
    auto* cc = walker({0, 0.5f, 0});
    walk(cc, {0, 0, 0}, 30);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(cc->gameObject().position().y, 0.0f, 0.05f) << "it fell onto the floor";
    walk(cc, {0, 0, 2}, 50); // 1 s at 2 m/s
    EXPECT_NEAR(cc->gameObject().position().z, 2.0f, 0.1f);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(cc->velocity().z, 2.0f, 0.1f);
}

TEST_F(CharacterTest, WallsStopItAndItSlidesAlongThem) {
    ground();
    staticBox("Wall", {0, 1, 3}, {10, 2, 1});
    auto* cc = walker({0, 0, 0});
    walk(cc, {0, 0, 0}, 5);
    // Unhindered, 100 frames at 3 m/s would carry it 6 m, well past the wall.
    walk(cc, {0, 0, 3}, 100);
    float z = cc->gameObject().position().z;
    EXPECT_LT(z, 2.5f - 0.5f + 0.05f) << "stopped by the wall (its face at 2.5, the capsule's radius 0.5)";
    EXPECT_GT(z, 1.8f);
    EXPECT_TRUE(cc->collisionFlags() & CollidedSides);
    // At an angle it slides sideways along the wall.
    walk(cc, {3, 0, 3}, 50);
    EXPECT_GT(cc->gameObject().position().x, 2.5f);
    EXPECT_LT(cc->gameObject().position().z, 2.1f);
}

TEST_F(CharacterTest, ClimbsALowStepButNotAHighOne) {
    ground();
    staticBox("Kerb", {0, 0.1f, 3}, {4, 0.2f, 2});   // 0.2 m: below the step offset
    staticBox("Ledge", {8, 0.3f, 3}, {4, 0.6f, 2});  // 0.6 m: above it
    auto* low = walker({0, 0, 0});
    walk(low, {}, 5);
    // The kerb covers z from 2 to 4 and this walk is at most 4 m, so it ends on top.
    walk(low, {0, 0, 2}, 100);
    EXPECT_GT(low->gameObject().position().z, 2.5f) << "up the kerb";
    EXPECT_NEAR(low->gameObject().position().y, 0.2f, 0.06f);
    auto* high = walker({8, 0, 0});
    walk(high, {}, 5);
    walk(high, {0, 0, 2}, 100);
    EXPECT_LT(high->gameObject().position().z, 1.6f) << "the ledge blocks it";
}

TEST_F(CharacterTest, EntersTriggersAndBlocksRays) {
    ground();
    GameObject* zone = staticBox("Door", {0, 1, 4}, {2, 2, 1});
    zone->getComponent<BoxCollider>()->isTrigger = true;
    auto* zoneLog = zone->addComponent<ContactLog>();
    auto* cc = walker({0, 0, 0});
    auto* log = cc->gameObject().addComponent<ContactLog>();
    walk(cc, {}, 5);
    auto hit = Physics::raycast({0, 1, -5}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, cc);
    // 8 m of travel clears the door, which ends at z = 4.5.
    walk(cc, {0, 0, 2}, 200);
    EXPECT_GT(cc->gameObject().position().z, 6.0f) << "a trigger does not stop it";
    EXPECT_EQ(zoneLog->sequence(), "trigger-enter trigger-stay trigger-exit");
    EXPECT_EQ(zoneLog->first("trigger-enter")->other, "Walker");
    EXPECT_EQ(log->first("trigger-enter")->other, "Door");
}

TEST_F(CharacterTest, BodiesBlockItLikeWalls) {
    ground();
    GameObject* crate = dynamicBox("Crate", {0, 0.5f, 2}, {1, 1, 1}, 200.0f);
    auto* cc = walker({0, 0, 0});
    walk(cc, {}, 5);
    walk(cc, {0, 0, 2}, 100);
    EXPECT_LT(cc->gameObject().position().z, 1.6f) << "stopped at the crate's face (1.5) less its radius";
    EXPECT_NEAR(crate->position().z, 2.0f, 0.01f) << "the mover does not push";
}

} // namespace
} // namespace Tolvane::Testing
