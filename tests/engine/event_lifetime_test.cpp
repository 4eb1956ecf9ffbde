// Event handlers die with their owners: member handlers of destroyed objects, lambdas
// whose subscription went away, and subscribers of a world that was replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/base/Event.h"
#include "support/test_support.h"

namespace Tolvane::Testing {
namespace {

// A class-wide event as the game's areas declare them, and what reached its handlers.
Event<int>& roundStarted() {
    static Event<int> e;
    return e;
}
std::vector<std::string>& heard() {
    static std::vector<std::string> h;
    return h;
}

// Subscribes to the class-wide event in awake: a member handler (never removed by
// hand) and an owned lambda.
class RoundListener : public Component {
public:
    std::string label = "listener";
    void visitFields(FieldVisitor& v) override { v.field("label", label); }
    void awake() override {
        roundStarted().add(this, &RoundListener::onRound);
        lambda_ = roundStarted().add(this, [this](int n) { heard().push_back(label + ".lambda" + std::to_string(n)); });
    }
    void onRound(int n) { heard().push_back(label + ".member" + std::to_string(n)); }

private:
    Subscription lambda_;
};

class EventLifetimeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        heard().clear();
        roundStarted().clear();
    }
    void TearDown() override {
        roundStarted().clear();
        EngineTest::TearDown();
    }
    RoundListener* listener(const std::string& label) {
        GameObject* o = GameObject::create(label);
        auto* l = o->addComponent<RoundListener>();
        l->label = label;
        return l;
    }
};

TEST_F(EventLifetimeTest, HandlersOfADestroyedObjectNeverRunAndAreDropped) {
    RoundListener* a = listener("a");
    listener("b");
    roundStarted().invoke(1);
    EXPECT_EQ(heard(), (std::vector<std::string>{"a.member1", "a.lambda1", "b.member1", "b.lambda1"}));

    // Destroyed, its memory still there until the end of the frame: already skipped.
    GameObject::destroy(&a->gameObject());
    heard().clear();
    roundStarted().invoke(2);
    EXPECT_EQ(heard(), (std::vector<std::string>{"b.member2", "b.lambda2"}));
    EXPECT_EQ(roundStarted().count(), 2u) << "the dead handlers were dropped by the raise";

    // Freed: nothing of it is left to call.
    frames(1);
    heard().clear();
    roundStarted().invoke(3);
    EXPECT_EQ(heard(), (std::vector<std::string>{"b.member3", "b.lambda3"}));
}

TEST_F(EventLifetimeTest, AComponentDestroyedByAnEarlierHandlerIsNotCalledInTheSameRaise) {
    RoundListener* victim = nullptr;
    auto killer = roundStarted().add([&](int) { Component::destroy(victim); });
    victim = listener("victim");
    roundStarted().invoke(1);
    EXPECT_TRUE(heard().empty()) << "the raise started before the victim died, but it must not run";
}

TEST_F(EventLifetimeTest, ASubscriberOfTheFirstWorldIsGoneAfterTheSecondLoads) {
    TempDir dir;
    auto write = [&](const std::string& rel, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(dir.path() + "/" + rel).parent_path());
        std::ofstream(dir.path() + "/" + rel) << text;
    };
    Resources::root(dir.path());
    write("build.json", R"({"worlds": ["Garage", "Track"]})");
    write("Worlds/Garage.json", R"({"objects": [{"name": "Controller", "components": [{"type": "RoundListener", "label": "garage"}]}]})");
    write("Worlds/Track.json", R"({"objects": [{"name": "Controller", "components": [{"type": "RoundListener", "label": "track"}]}]})");
    ASSERT_TRUE(Worlds::loadBuildList());

    auto first = Worlds::load("Garage");
    ASSERT_FALSE(first->failed()) << first->error();
    frames(1);
    roundStarted().invoke(1);
    EXPECT_EQ(heard(), (std::vector<std::string>{"garage.member1", "garage.lambda1"}));

    heard().clear();
    auto second = Worlds::load("Track");
    ASSERT_FALSE(second->failed()) << second->error();
    roundStarted().invoke(2); // the same frame as the change
    frames(2);
    roundStarted().invoke(3); // the first world's memory is long gone
    EXPECT_EQ(heard(), (std::vector<std::string>{"track.member2", "track.lambda2", "track.member3", "track.lambda3"}));

    // And back again: the second world's subscribers go the same way.
    heard().clear();
    Worlds::load("Garage");
    frames(1);
    roundStarted().invoke(4);
    EXPECT_EQ(heard(), (std::vector<std::string>{"garage.member4", "garage.lambda4"}));
}

TEST(EventSubscription, UnsubscribesWhenItGoesAwayAndMayOutliveItsEvent) {
    std::vector<int> seen;
    Event<int> e;
    {
        Subscription s = e.add([&](int n) { seen.push_back(n); });
        e.invoke(1);
        Subscription moved = std::move(s);
        EXPECT_FALSE(s.active());
        EXPECT_TRUE(moved.active());
        e.invoke(2);
    }
    e.invoke(3);
    EXPECT_EQ(seen, (std::vector<int>{1, 2})) << "a moved handle keeps the handler; its end removes it";

    Subscription kept = e.add([&](int n) { seen.push_back(n * 10); });
    Subscription other = e.add([&](int n) { seen.push_back(n * 100); });
    kept = std::move(other); // the first lambda goes, the second stays
    e.invoke(4);
    EXPECT_EQ(seen.back(), 400);
    EXPECT_EQ(e.count(), 1u);

    auto dying = std::make_unique<Event<int>>();
    Subscription late = dying->add([&](int) { seen.push_back(-1); });
    dying.reset();
    EXPECT_FALSE(late.active());
    late.unsubscribe(); // the event is gone: nothing to do, nothing to crash
}

TEST(EventSubscription, AHandlerRemovedByAnEarlierOneDoesNotRunInThatRaise) {
    Event<> e;
    std::vector<std::string> order;
    Subscription second;
    Subscription first = e.add([&] {
        order.push_back("first");
        second.unsubscribe(); // e.g. the owner of `second` is torn down here
    });
    second = e.add([&] { order.push_back("second"); });
    e.invoke();
    e.invoke();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "first"}));
}

} // namespace
} // namespace Tolvane::Testing

TOLVANE_COMPONENT(Tolvane::Testing::RoundListener, "RoundListener")
