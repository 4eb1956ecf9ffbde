#pragma once
// A fresh engine and world per test, with helpers to build bodies and colliders and
// to run physics steps (one frame of 0.02 s is exactly one step).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Core.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

namespace Tolvane::Testing {

using namespace Tolvane::Platform;

// Records the contact and trigger callbacks its object receives.
class ContactLog : public Component {
public:
    struct Entry {
        std::string what;   // "enter", "stay", "exit", "trigger-enter" ...
        std::string other;  // the other side's object name
        Vector3 impulse;
        Vector3 relativeVelocity;
        int contacts = 0;
        Vector3 normal;
        long long step = 0;
    };
    std::vector<Entry> entries;

    void onCollisionEnter(const Collision& c) override { add("enter", c); }
    void onCollisionStay(const Collision& c) override { add("stay", c); }
    void onCollisionExit(const Collision& c) override { add("exit", c); }
    void onTriggerEnter(Collider& o) override { addTrigger("trigger-enter", o); }
    void onTriggerStay(Collider& o) override { addTrigger("trigger-stay", o); }
    void onTriggerExit(Collider& o) override { addTrigger("trigger-exit", o); }

    int count(const std::string& what) const {
        int n = 0;
        for (auto& e : entries)
            if (e.what == what) ++n;
        return n;
    }
    const Entry* first(const std::string& what) const {
        for (auto& e : entries)
            if (e.what == what) return &e;
        return nullptr;
    }
    // The kinds of entries in order, with repeats of the same kind folded ("enter stay exit").
    std::string sequence() const {
        std::string out, last;
        for (auto& e : entries) {
            if (e.what == last) continue;
            if (!out.empty()) out += ' ';
            out += e.what;
            last = e.what;
        }
        return out;
    }

private:
    void add(const char* what, const Collision& c) {
        Entry e{what, c.gameObject ? c.gameObject->name() : "?", c.impulse, c.relativeVelocity, c.contactCount, {},
                Physics::stepCount()};
        if (c.contactCount > 0) e.normal = c.contacts[0].normal;
        entries.push_back(e);
    }
    void addTrigger(const char* what, Collider& o) {
        Entry e{what, o.gameObject().name(), {}, {}, 0, {}, Physics::stepCount()};
        entries.push_back(e);
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<Engine>();
        world = Worlds::createEmpty("PhysicsWorld");
    }
    void TearDown() override {
        engine.reset();
        // Process-wide settings back to their defaults for the next test in this process.
        Physics::gravity({0, -9.81f, 0});
        for (int a = 0; a < 32; ++a)
            for (int b = 0; b < 32; ++b) Physics::ignoreLayerCollision(a, b, false);
        Physics::subSteps(4);
        Physics::groundLayers(0);
    }

    // Frames of exactly one physics step each.
    void steps(int n) { engine->runFrames(n, 0.02f); }

    GameObject* staticBox(const std::string& name, Vector3 pos, Vector3 size, Quaternion rot = Quaternion::identity()) {
        GameObject* g = GameObject::create(name);
        g->position(pos);
        g->rotation(rot);
        auto* c = g->addComponent<BoxCollider>();
        c->size = size;
        // re-enable so the shape is built from the size just set
        c->enabled(false);
        c->enabled(true);
        return g;
    }
    GameObject* ground(float top = 0) { return staticBox("Ground", {0, top - 0.5f, 0}, {200, 1, 200}); }

    // A dynamic box: the collider is added before the body so that both orders are
    // exercised by the tests that also build the other way round.
    GameObject* dynamicBox(const std::string& name, Vector3 pos, Vector3 size = {1, 1, 1}, float mass = 1) {
        GameObject* g = GameObject::create(name);
        g->setActive(false);
        g->position(pos);
        auto* c = g->addComponent<BoxCollider>();
        c->size = size;
        auto* rb = g->addComponent<Rigidbody>();
        rb->mass = mass;
        g->setActive(true);
        return g;
    }
    GameObject* dynamicSphere(const std::string& name, Vector3 pos, float radius = 0.5f, float mass = 1) {
        GameObject* g = GameObject::create(name);
        g->setActive(false);
        g->position(pos);
        auto* rb = g->addComponent<Rigidbody>();
        rb->mass = mass;
        auto* c = g->addComponent<SphereCollider>();
        c->radius = radius;
        g->setActive(true);
        return g;
    }

    std::unique_ptr<Engine> engine;
    World* world = nullptr;
};

} // namespace Tolvane::Testing
