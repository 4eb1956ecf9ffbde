/*
 * Drives the engine frame by frame and checks the order of component callbacks, when objects join
 * and leave the pass, and how time, lookups, placement and delayed calls behave. A case builds
 * objects, advances with frames(count, seconds), then compares the shared list returned by
 * calls(); only() filters that list by a piece of text. Creation and activation callbacks arrive
 * at once, start waits for a frame, and destruction callbacks wait for a frame's end, so the place
 * of a step relative to frames() decides what is seen.
 */
#include "engine_fixture.h"

namespace Tolvane::Testing {
namespace {

using Strings = std::vector<std::string>;

TEST_F(EngineTest, CallbacksRunInLifeCycleOrder) {
    GameObject* o = GameObject::create("A");
    o->addComponent<Recorder>();
    EXPECT_EQ(calls(), (Strings{"A.awake", "A.onEnable"})) << "awake and onEnable run during creation";
    calls().clear();
    // A frame of 0.02 s holds exactly one physics step, which is why a single fixedUpdate stands
    // between start and update.
    frames(1, 0.02f);
    EXPECT_EQ(calls(), (Strings{"A.start", "A.fixedUpdate", "A.update", "A.lateUpdate"}));
    calls().clear();
    // The Ref is taken before the destroy, because the raw pointer cannot tell that its object is
    // gone.
    Ref<GameObject> ref(o);
    GameObject::destroy(o);
    EXPECT_FALSE(ref) << "a destroyed object reads as gone at once";
    EXPECT_TRUE(calls().empty()) << "its callbacks wait for the end of the frame";
    frames(1, 0.001f);
    // The list holds no update for this frame: a destroyed object is left out of the pass and
    // hears only onDisable and then onDestroy.
    EXPECT_EQ(calls(), (Strings{"A.onDisable", "A.onDestroy"}));
}

TEST_F(EngineTest, InactiveObjectWakesAtFirstActivationOnly) {
    GameObject* o = GameObject::create("A");
    o->setActive(false);
    // The component joins while its object is off, so even awake is put off until the first
    // activation.
    auto* r = o->addComponent<Recorder>();
    frames(2, 0.001f); // short frames: no physics step in this test
    EXPECT_TRUE(calls().empty());
    o->setActive(true);
    frames(1, 0.001f);
    o->setActive(false);
    o->setActive(true);
    // Two activations give two onEnable entries but one awake and one start, since those two run
    // once in a component's life.
    EXPECT_EQ(only("A."), (Strings{"A.awake", "A.onEnable", "A.start", "A.update", "A.lateUpdate", "A.onDisable",
                                   "A.onEnable"}));
    r->enabled(false);
    frames(1);
    // enabled(false) writes onDisable at once; that it is still the last entry after a frame shows
    // that the frame added nothing.
    EXPECT_EQ(calls().back(), "A.onDisable") << "a disabled component gets no frame callbacks";
}

TEST_F(EngineTest, ParentDeactivationReachesChildrenAndActiveInHierarchy) {
    GameObject* parent = GameObject::create("P");
    GameObject* child = GameObject::create("C");
    child->setParent(parent);
    child->addComponent<Recorder>();
    parent->setActive(false);
    // activeSelf is the object's own switch, while activeInHierarchy also needs its ancestors to
    // be on. onDisable follows the second, so the child's component hears it although nobody
    // touched the child.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_EQ(calls().back(), "C.onDisable");
    child->setActive(false);
    parent->setActive(true);
    EXPECT_FALSE(child->activeInHierarchy()) << "the child's own switch still holds it off";
    child->setActive(true);
    EXPECT_TRUE(child->activeInHierarchy());
}

TEST_F(EngineTest, StartRunsBeforeFirstUpdateForComponentsCreatedDuringAFrame) {
    struct Spawner : Component {
        bool done = false;
        void update() override {
            // The guard limits the spawner to one object; without it the second frame would add
            // another "Late" and its entries would mix into the list.
            if (done) return;
            done = true;
            GameObject::create("Late")->addComponent<Recorder>();
        }
    };
    GameObject::create("S")->addComponent<Spawner>();
    frames(1, 0.001f);
    // The object is made inside update, so awake and onEnable run within that call, but the
    // lateUpdate of the same frame does not reach it, nor does start.
    EXPECT_EQ(only("Late."), (Strings{"Late.awake", "Late.onEnable"})) << "a new component joins from the next pass";
    frames(1, 0.001f);
    EXPECT_EQ(only("Late."), (Strings{"Late.awake", "Late.onEnable", "Late.start", "Late.update", "Late.lateUpdate"}));
}

// A component that destroys or deactivates another one in the middle of the pass.
struct Killer : Component {
    // A Ref and not a raw pointer, since the victim can be freed while this component lives on;
    // update then finds it empty and returns.
    Ref<GameObject> victim;
    bool deactivate = false;
    void update() override {
        if (!victim) return;
        if (deactivate)
            victim->setActive(false);
        else
            GameObject::destroy(victim.get());
    }
};

TEST_F(EngineTest, ObjectDestroyedEarlierInThePassIsNotCalled) {
    // Both ways out of the pass are tried: a destroyed victim reads as gone, while a deactivated
    // one stays alive but must be skipped just the same.
    for (bool deactivate : {false, true}) {
        calls().clear();
        GameObject* k = GameObject::create("K");
        GameObject* v = GameObject::create("V");
        Ref<GameObject> kRef(k), vRef(v);
        auto* killer = k->addComponent<Killer>(); // listed before the victim: runs first
        v->addComponent<Recorder>();
        killer->victim = v;
        killer->deactivate = deactivate;
        frames(1); // starts; in this first frame the killer runs first and the victim's update is skipped
        EXPECT_TRUE(only("V.update").empty()) << "deactivate=" << deactivate;
        if (!deactivate) {
            EXPECT_EQ(only("V.onDestroy").size(), 1u) << "destroyed at the end of the frame";
        }
        // On the first turn the victim has already been freed by the frame above, so v would
        // dangle where vRef.get() gives null. The frame that follows lets the remaining
        // destruction callbacks run before the next turn clears the list and reuses the names.
        GameObject::destroy(kRef.get());
        GameObject::destroy(vRef.get());
        frames(1);
    }
}

TEST_F(EngineTest, DestroyDuringIterationOfManyComponentsKeepsIterationIntact) {
    // Each component destroys the next object while the pass runs; every other one survives.
    struct Chain : Component {
        Ref<GameObject> next;
        // Points at a counter in the test body, so the total outlasts the components that are
        // freed on the way.
        int* updates = nullptr;
        void update() override {
            ++*updates;
            if (next) GameObject::destroy(next.get());
        }
    };
    int updates = 0;
    std::vector<GameObject*> objs;
    // All objects exist before the first component is added, so that each component can be given
    // the object after it.
    for (int i = 0; i < 10; ++i) objs.push_back(GameObject::create("O" + std::to_string(i)));
    for (int i = 0; i < 10; ++i) {
        auto* c = objs[i]->addComponent<Chain>();
        c->updates = &updates;
        if (i + 1 < 10) c->next = objs[i + 1];
    }
    frames(1);
    EXPECT_EQ(updates, 5); // O0 kills O1, O2 kills O3 ...
    frames(1);
    // The survivors O0, O2, O4, O6 and O8 now hold an empty next and update once more each: 5 + 5
    // = 10.
    EXPECT_EQ(updates, 10);
    EXPECT_EQ(world->rootObjects().size(), 5u);
}

TEST_F(EngineTest, DestroyingParentDestroysChildrenAndComponentsWithCallbacks) {
    GameObject* p = GameObject::create("P");
    GameObject* c = GameObject::create("C");
    c->setParent(p);
    p->addComponent<Recorder>();
    c->addComponent<Recorder>();
    Ref<GameObject> childRef(c);
    struct Destroyer : Component {
        Ref<GameObject> target;
        void update() override { GameObject::destroy(target.get()); }
    };
    GameObject::create("D")->addComponent<Destroyer>()->target = p;
    frames(1);
    EXPECT_FALSE(childRef);
    // Only the parent is destroyed by name; the child follows through the hierarchy, and the
    // parent's callback comes first.
    EXPECT_EQ(only("onDestroy"), (Strings{"P.onDestroy", "C.onDestroy"}));
    EXPECT_EQ(Worlds::find("C"), nullptr);
}

TEST_F(EngineTest, ChildDestroyedThenParentInSameFrameIsFreedOnce) {
    GameObject* p = GameObject::create("P");
    GameObject* c = GameObject::create("C");
    c->setParent(p);
    c->addComponent<Recorder>();
    struct Both : Component {
        Ref<GameObject> a, b;
        void update() override {
            // Here a is the child and b its parent, so the child is destroyed directly and then
            // reached a second time through its parent. One onDestroy entry shows that it is
            // handled once; the single root left afterwards is D.
            GameObject::destroy(a.get());
            GameObject::destroy(b.get());
        }
    };
    auto* both = GameObject::create("D")->addComponent<Both>();
    both->a = c;
    both->b = p;
    frames(1);
    EXPECT_EQ(only("C.onDestroy").size(), 1u);
    EXPECT_EQ(world->rootObjects().size(), 1u);
}

TEST_F(EngineTest, ComponentDestroyLeavesObject) {
    GameObject* o = GameObject::create("A");
    auto* r = o->addComponent<Recorder>();
    Component::destroy(r);
    EXPECT_EQ(o->getComponent<Recorder>(), nullptr) << "a destroyed component is not found at once";
    // The component is hidden from lookups straight away, but its onDestroy and its removal from
    // the object's list wait for this frame. The object itself stays usable.
    frames(1, 0.001f);
    EXPECT_EQ(calls().back(), "A.onDestroy");
    EXPECT_TRUE(o->components().empty());
}

TEST_F(EngineTest, PhysicsStepsFollowGameTimeAndStopAtTimeScaleZero) {
    GameObject::create("A")->addComponent<Recorder>();
    frames(1, 0.05f); // 0.05 s: two steps of 0.02
    EXPECT_EQ(only("fixedUpdate").size(), 2u);
    Time::timeScale(0);
    calls().clear();
    frames(10, 0.05f);
    // Frames at time scale 0 bring no game time, so they give the physics clock nothing to spend
    // however many of them run.
    EXPECT_TRUE(only("fixedUpdate").empty());
    // The filter matches "A.update" but not "A.lateUpdate", whose U is a capital; otherwise the
    // count would be 20.
    EXPECT_EQ(only("update").size(), 10u) << "frames still run at time scale 0";
    Time::timeScale(1);
    calls().clear();
    frames(1, 0.01f);
    frames(1, 0.01f);
    EXPECT_EQ(only("fixedUpdate").size(), 1u) << "the leftover 0.01 s of the first frame carries over";
}

TEST_F(EngineTest, TimeValuesAdvance) {
    frames(3, 0.1f);
    EXPECT_NEAR(Time::time(), 0.3, 1e-6);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 0.3, 1e-6);
    EXPECT_EQ(Time::frameCount(), 3);
    Time::timeScale(0.5f);
    frames(1, 0.1f);
    // The frame of 0.1 s at half speed adds 0.05 s to the 0.3 s already passed; deltaTime shows
    // the scaled length and unscaledDeltaTime the real one.
    EXPECT_NEAR(Time::time(), 0.35, 1e-6);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
}

TEST_F(EngineTest, LookupsSkipDestroyedAndRespectActivation) {
    GameObject* a = GameObject::create("Car");
    a->tag("Player");
    GameObject* b = GameObject::create("Wheel_FL");
    b->setParent(a);
    b->addComponent<Recorder>();
    b->setActive(false);
    EXPECT_EQ(Worlds::find("Car"), a);
    EXPECT_EQ(Worlds::find("Wheel_FL"), nullptr) << "inactive objects are not found by name";
    EXPECT_EQ(Worlds::findIncludingInactive("Wheel_FL"), b);
    // Without the true argument the search passes over inactive objects, so the switched-off wheel
    // hides its component from the parent as well.
    EXPECT_EQ(a->getComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(a->getComponentInChildren<Recorder>(true), b->getComponent<Recorder>());
    EXPECT_EQ(Worlds::findWithTag("Player"), a);
    EXPECT_EQ(Worlds::findObjectOfType<Recorder>(true), b->getComponent<Recorder>());
    EXPECT_EQ(Worlds::findObjectOfType<Recorder>(false), nullptr);
    struct Later : Component {
        Ref<GameObject> t;
        void update() override {
            GameObject::destroy(t.get());
            foundAfter = Worlds::find("Car");
        }
        // Starts as a dummy address that is not null and is not dereferenced. A null at the end
        // therefore proves both that update ran and that its search found nothing.
        GameObject* foundAfter = reinterpret_cast<GameObject*>(1);
    };
    auto* l = GameObject::create("L")->addComponent<Later>();
    l->t = a;
    frames(1);
    EXPECT_EQ(l->foundAfter, nullptr) << "a destroyed object is skipped at once, before the end of the frame";
}

TEST_F(EngineTest, ChildrenLookupIsDepthFirst) {
    GameObject* root = GameObject::create("R");
    GameObject* a = GameObject::create("A");
    GameObject* a1 = GameObject::create("A1");
    GameObject* b = GameObject::create("B");
    a->setParent(root);
    a1->setParent(a);
    b->setParent(root);
    // Components are added in the order B, A1, A, so the expected A, A1, B shows that the search
    // follows the hierarchy and not the order of adding.
    for (GameObject* o : {b, a1, a}) o->addComponent<Recorder>()->label = o->name();
    std::vector<std::string> order;
    for (auto* r : root->getComponentsInChildren<Recorder>()) order.push_back(r->label);
    EXPECT_EQ(order, (Strings{"A", "A1", "B"}));
    // The children of the root are now B, A, which moves A to index 1.
    b->setAsFirstSibling();
    EXPECT_EQ(b->siblingIndex(), 0);
    EXPECT_EQ(root->child(1), a);
    EXPECT_EQ(root->findChild("A/A1"), a1);
}

TEST_F(EngineTest, PlacementFollowsParent) {
    GameObject* p = GameObject::create("P");
    p->position({10, 0, 0});
    p->rotation(Quaternion::euler(0, 90, 0));
    GameObject* c = GameObject::create("C");
    c->setParent(p, false);
    // A turn of 90 degrees about y points the parent's forward along +x, so local (0, 0, 1) lands
    // at (10, 0, 0) + (1, 0, 0) = (11, 0, 0).
    c->localPosition({0, 0, 1}); // one metre ahead of the parent
    Vector3 w = c->position();
    EXPECT_NEAR(w.x, 11, 1e-4);
    EXPECT_NEAR(w.z, 0, 1e-4);
    EXPECT_NEAR(p->inverseTransformPoint(w).z, 1, 1e-4);
    c->setParent(nullptr, true);
    EXPECT_NEAR(c->position().x, 11, 1e-4) << "the world placement stays when requested";
    GameObject* t = GameObject::create("T");
    t->position({0, 0, 0});
    t->lookAt(Vector3{0, 0, -5});
    EXPECT_NEAR(t->forward().z, -1, 1e-4);
    EXPECT_NEAR(Quaternion::euler(30, 60, 90).eulerAngles().y, 60, 1e-3);
}

TEST_F(EngineTest, RefReadsEmptyAfterDestroyAndParentCycleIsRefused) {
    GameObject* a = GameObject::create("A");
    GameObject* b = GameObject::create("B");
    b->setParent(a);
    LogCapture log;
    // b already hangs below a, so this would close a loop. The call leaves a without a parent and
    // logs a message instead.
    a->setParent(b);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_TRUE(log.contains("descendant"));
    Ref<Recorder> r(b->addComponent<Recorder>());
    // The destroy reaches b and its component through the hierarchy, and the Ref reads empty
    // before any frame has run.
    GameObject::destroy(a);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.get(), nullptr);
}

TEST_F(EngineTest, DelayedAndRepeatingCallsWithCancelByName) {
    struct Caller : Component {
        int once = 0, repeat = 0;
    };
    auto* c = GameObject::create("C")->addComponent<Caller>();
    c->invoke("once", 0.1f, [c] { ++c->once; });
    c->invokeRepeating("tick", 0.0f, 0.1f, [c] { ++c->repeat; });
    EXPECT_TRUE(c->isInvoking("tick"));
    // Repeats fall due at 0, 0.1, 0.2 and 0.3 s. The last one lies on the very end of the run, so
    // rounding over thirty steps decides whether it counts, hence 3 or 4.
    frames(30, 0.01f); // 0.3 s
    EXPECT_EQ(c->once, 1);
    EXPECT_GE(c->repeat, 3);
    EXPECT_LE(c->repeat, 4);
    c->cancelInvoke("tick");
    int before = c->repeat;
    frames(30, 0.01f);
    EXPECT_EQ(c->repeat, before);
    EXPECT_FALSE(c->isInvoking("tick"));
    // The call is pending again when its object is destroyed. The component is freed during the
    // frames below, so c must not be read after them.
    c->invokeRepeating("tick", 0.0f, 0.1f, [c] { ++c->repeat; });
    GameObject::destroy(&c->gameObject());
    frames(30, 0.01f); // must not call into the destroyed component (the sanitizer build checks it)
}

TEST_F(EngineTest, DelayedDestroy) {
    GameObject* o = GameObject::create("O");
    GameObject::destroy(o, 0.5f);
    // 20 frames of 0.02 s make 0.4 s, short of the 0.5 s delay; ten more make 0.6 s and pass it.
    frames(20, 0.02f);
    EXPECT_NE(Worlds::find("O"), nullptr);
    frames(10, 0.02f);
    EXPECT_EQ(Worlds::find("O"), nullptr);
}

TEST_F(EngineTest, ApplicationPauseReachesLiveComponents) {
    struct P : Component {
        std::vector<bool> seen;
        void onApplicationPause(bool p) override { seen.push_back(p); }
    };
    auto* a = GameObject::create("A")->addComponent<P>();
    // The second component sits on an object that is switched off, and the dispatch must pass it
    // by for both the pause and the resume.
    GameObject* off = GameObject::create("Off");
    auto* b = off->addComponent<P>();
    off->setActive(false);
    engine->dispatchApplicationPause(true);
    engine->dispatchApplicationPause(false);
    EXPECT_EQ(a->seen, (std::vector<bool>{true, false}));
    EXPECT_TRUE(b->seen.empty());
}

} // namespace
} // namespace Tolvane::Testing
