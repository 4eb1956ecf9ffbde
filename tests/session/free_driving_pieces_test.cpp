// The pieces of the free-driving worlds the session looks up: a repair point and two
// bicycle stands near the start, standing on the world's ground.

#include <cmath>
#include <cstdio>

#include "input/bicycle/BicyclePositionScript.h"
#include "platform/physics/Collider.h"
#include "worlds/worlds_fixture.h"

namespace Tolvane::Testing {
namespace {

// The ground's height straight below a point, ignoring triggers.
float groundBelow(Vector3 p, World* w) {
    // The ray starts 4 above the point and is 12 long, so it finds ground from 4 above the point
    // down to 8 below it. A point sunk a little into the ground therefore still finds the surface
    // over it.
    auto hit = Physics::raycast(p + Vector3{0, 4, 0}, {0, -1, 0}, 12, Physics::kDefaultRaycastLayers,
                                QueryTriggerInteraction::Ignore);
    // NAN stands for no ground in reach, or for a hit on a collider of some other world. A
    // difference with NAN is within no tolerance, so the EXPECT_NEAR checks on the height fail
    // instead of passing by chance.
    if (!hit || hit->collider->gameObject().world() != w) return NAN;
    return hit->point.y;
}

TEST_F(WorldsTest, EveryFreeDrivingWorldHasARepairPointAndTwoStandsOnTheGroundNearTheStart) {
    for (const char* name : {"UrgburgCity", "TheLightHighland", "DosserdWest", "RuzozUvar"}) {
        SCOPED_TRACE(name);
        World* w = load(name);
        ASSERT_NE(w, nullptr);
        GameObject* start = Worlds::findWithTag("StartPosition");
        ASSERT_NE(start, nullptr);
        GameObject* group = nullptr;
        // The loop does not stop at a match, so with two roots of this name the last one would be
        // used.
        for (GameObject* root : w->rootObjects())
            if (root->name() == "FreeDrivingPieces") group = root;
        ASSERT_NE(group, nullptr);

        GameObject* repair = group->findChild("RepairPoint");
        ASSERT_NE(repair, nullptr);
        EXPECT_EQ(repair->tag(), "RepairPoint");
        const float underRepair = groundBelow(repair->position(), w);
        std::printf("%s RepairPoint ground %.2f\n", name, underRepair);
        // Heights from 0.2 to 0.8 pass, so a point lying on the ground fails just as one floating
        // a metre up does.
        EXPECT_NEAR(repair->position().y - underRepair, 0.5f, 0.3f) << "half a metre above the ground";
        EXPECT_LT((repair->position() - start->position()).magnitude(), 30.0f);

        for (const char* standName : {"BicycleStand_1", "BicycleStand_2"}) {
            SCOPED_TRACE(standName);
            GameObject* stand = group->findChild(standName);
            ASSERT_NE(stand, nullptr);
            auto* script = stand->getComponent<Bicycle::BicyclePositionScript>();
            ASSERT_NE(script, nullptr);
            auto* trigger = stand->getComponent<BoxCollider>();
            ASSERT_NE(trigger, nullptr);
            EXPECT_TRUE(trigger->isTrigger);
            // Fatal on failure, because the next line reads through the reference.
            ASSERT_TRUE(script->setPlayerPosition);
            EXPECT_EQ(script->setPlayerPosition->parent(), stand) << "the player point moves with the stand";
            const float ground = groundBelow(stand->position(), w);
            std::printf("%s %s ground %.2f\n", name, standName, ground);
            EXPECT_NEAR(stand->position().y, ground, 0.25f) << "standing on the ground";
            EXPECT_LT((stand->position() - start->position()).magnitude(), 15.0f);
        }
    }
}

} // namespace
} // namespace Tolvane::Testing
