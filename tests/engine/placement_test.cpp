// World placements are kept between reads; every change of a local placement or a
// parent must reach the whole subtree below it.

#include <functional>

#include "engine_fixture.h"

namespace Tolvane::Testing {

namespace {

// The world matrix from the local placements alone, walking up to the root.
Matrix4 fromLocals(const GameObject* o) {
    Matrix4 local = Matrix4::trs(o->localPosition(), o->localRotation(), o->localScale());
    // The parent's matrix goes on the left, so a leaf below two parents gives root * mid * leaf.
    // Everything is computed afresh from local values and no kept world value is read, which makes
    // the result an independent measure for the kept ones.
    return o->parent() ? fromLocals(o->parent()) * local : local;
}

// Compares three reads of the world placement, the matrix, the position and the forward direction,
// with the matrix rebuilt from locals. The reads also bring the object's kept world values up to
// date, and the callers depend on that before they apply a change.
void expectPlacedAsLocalsSay(const GameObject* o, const char* what) {
    Matrix4 want = fromLocals(o);
    Matrix4 got = o->localToWorldMatrix();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(got.m[r][c], want.m[r][c], 1e-4f) << what << " m[" << r << "][" << c << "]";
    Vector3 p = o->position();
    Vector3 wp = want.multiplyPoint(Vector3::zero());
    EXPECT_NEAR(p.x, wp.x, 1e-4f) << what;
    EXPECT_NEAR(p.y, wp.y, 1e-4f) << what;
    EXPECT_NEAR(p.z, wp.z, 1e-4f) << what;
    // The rotation turns the local forward axis the way the matrix does (scale is uniform here).
    Vector3 f = o->forward();
    // A uniform scale changes only the length of the turned vector, so after normalizing just the
    // direction is left to compare.
    Vector3 mf = want.multiplyVector(Vector3::forward()).normalized();
    EXPECT_NEAR(f.x, mf.x, 1e-4f) << what;
    EXPECT_NEAR(f.y, mf.y, 1e-4f) << what;
    EXPECT_NEAR(f.z, mf.z, 1e-4f) << what;
}

} // namespace

class PlacementTest : public EngineTest {};

TEST_F(PlacementTest, EveryChangeAboveAReadObjectMovesItAtItsNextRead) {
    struct Case {
        const char* name;
        // No change in the table touches the leaf itself, so its new placement has to reach it
        // from above.
        std::function<void(GameObject* root, GameObject* mid, GameObject* leaf, GameObject* other)> change;
    };
    const Case cases[] = {
        {"root position", [](auto* root, auto*, auto*, auto*) { root->position({5, -2, 7}); }},
        {"root local position", [](auto* root, auto*, auto*, auto*) { root->localPosition({1, 1, 1}); }},
        {"root rotation", [](auto* root, auto*, auto*, auto*) { root->rotation(Quaternion::euler({0, 90, 0})); }},
        {"root local euler", [](auto* root, auto*, auto*, auto*) { root->localEulerAngles({30, 0, 10}); }},
        {"root scale", [](auto* root, auto*, auto*, auto*) { root->localScale({2, 2, 2}); }},
        {"mid local rotation", [](auto*, auto* mid, auto*, auto*) { mid->localRotation(Quaternion::euler({0, 0, 45})); }},
        {"mid rotate", [](auto*, auto* mid, auto*, auto*) { mid->rotate({0, 25, 0}); }},
        {"mid rotate in world", [](auto*, auto* mid, auto*, auto*) { mid->rotate({10, 0, 0}, true); }},
        {"mid translate", [](auto*, auto* mid, auto*, auto*) { mid->translate({0, 0, 3}); }},
        {"mid rotate around", [](auto*, auto* mid, auto*, auto*) { mid->rotateAround({0, 0, 0}, {0, 1, 0}, 60); }},
        {"mid look at", [](auto*, auto* mid, auto*, auto*) { mid->lookAt(Vector3{9, 0, -4}); }},
        {"mid to another parent, world kept", [](auto*, auto* mid, auto*, auto* other) { mid->setParent(other, true); }},
        {"mid to another parent, local kept", [](auto*, auto* mid, auto*, auto* other) { mid->setParent(other, false); }},
        {"mid to the root of the world", [](auto*, auto* mid, auto*, auto*) { mid->setParent(nullptr, false); }},
        {"new parent moved after the move", [](auto*, auto* mid, auto*, auto* other) {
             // The read after the move makes the placement under the new parent current; only then
             // does moving that parent test whether mid now follows it.
             mid->setParent(other, false);
             (void)mid->position();
             other->position({-3, 4, 0});
         }},
        {"two changes between reads", [](auto* root, auto* mid, auto*, auto*) {
             // The second change meets a subtree that the first has already put out of date, and
             // the next read must show both.
             mid->localPosition({0, 2, 0});
             root->rotation(Quaternion::euler({0, 180, 0}));
         }},
    };
    for (const Case& c : cases) {
        GameObject* root = GameObject::create("Root");
        GameObject* mid = GameObject::create("Mid");
        GameObject* leaf = GameObject::create("Leaf");
        GameObject* other = GameObject::create("Other");
        // The second parent is placed and turned unlike the root, so moving mid below it shows a
        // clear difference between keeping the world placement and keeping the local one.
        other->position({10, 0, 0});
        other->rotation(Quaternion::euler({0, -45, 0}));
        // With false the local values stay as they are, and the world placement follows from the
        // new parent.
        mid->setParent(root, false);
        leaf->setParent(mid, false);
        root->position({1, 2, 3});
        mid->localPosition({0, 1, 2});
        mid->localRotation(Quaternion::euler({0, 30, 0}));
        leaf->localPosition({0.5f, 0, 1});
        // Reads keep the placements of the whole chain.
        expectPlacedAsLocalsSay(leaf, "before");
        expectPlacedAsLocalsSay(mid, "before");
        c.change(root, mid, leaf, other);
        // The leaf is read before mid, so the first read after the change starts at the bottom,
        // with the levels above it not yet read again. Reading mid first could hide a leaf that
        // fails to look upwards.
        expectPlacedAsLocalsSay(leaf, c.name);
        expectPlacedAsLocalsSay(mid, c.name);
        for (GameObject* o : {root, other}) GameObject::destroy(o);
        frames(1);
    }
}

TEST_F(PlacementTest, ASiblingsChangeLeavesTheOtherBranchAsItWas) {
    GameObject* root = GameObject::create("Root");
    GameObject* a = GameObject::create("A");
    GameObject* b = GameObject::create("B");
    a->setParent(root, false);
    b->setParent(root, false);
    a->localPosition({1, 0, 0});
    b->localPosition({0, 0, 1});
    root->position({0, 5, 0});
    // This read makes b's world placement, (0, 5, 1), current before its sibling moves.
    Vector3 bBefore = b->position();
    a->localPosition({7, 0, 0});
    // The root stands at x = 0 and y = 5, so a's local (7, 0, 0) becomes (7, 5, 0) in the world.
    EXPECT_NEAR(a->position().x, 7, 1e-5f);
    EXPECT_NEAR(a->position().y, 5, 1e-5f);
    EXPECT_NEAR(b->position().z, bBefore.z, 1e-6f);
    EXPECT_NEAR(b->position().y, 5, 1e-6f);
}

} // namespace Tolvane::Testing
