/*
 * Checks how an event keeps and calls its subscribers: member functions bound to an object, free
 * functions, lambdas and ready-made handler values share one list, which invoke walks with the
 * given argument. The cases cover duplicates, removal by value or by token, and a list that
 * changes while it is being walked. The free function's counter lives at namespace scope, so the
 * case that uses it resets it first.
 */
#include <gtest/gtest.h>

#include "platform/base/Event.h"

namespace Tolvane::Platform {
namespace {

struct Listener {
    int hits = 0;
    int sum = 0;
    void onCount(int n) {
        ++hits;
        sum += n;
    }
    void other(int) {}
};

int freeHits = 0;
void freeHandler(int) { ++freeHits; }

TEST(Event, SameHandlerTwiceRunsTwiceAndRemoveTakesOneCopy) {
    Event<int> e;
    Listener a, b;
    e.add(&a, &Listener::onCount);
    e.add(&a, &Listener::onCount);
    e.add(&b, &Listener::onCount);
    e.invoke(2);
    EXPECT_EQ(a.hits, 2);
    EXPECT_EQ(a.sum, 4);
    // One of the two copies for a goes, so the next raise adds a single hit: 2 + 1 = 3.
    e.remove(&a, &Listener::onCount);
    e.invoke(1);
    EXPECT_EQ(a.hits, 3);
    EXPECT_EQ(b.hits, 2);
    e.remove(&a, &Listener::other); // not subscribed: nothing happens
    e.remove(&b, &Listener::onCount);
    e.remove(&a, &Listener::onCount);
    EXPECT_TRUE(e.empty());
    e.invoke(5); // no subscribers: nothing happens
    EXPECT_EQ(a.hits, 3);
}

TEST(Event, FreeFunctionsAndCallables) {
    Event<int> e;
    freeHits = 0;
    e.add(&freeHandler);
    int seen = 0;
    auto token = e.add([&](int n) { seen = n; });
    e.invoke(7);
    EXPECT_EQ(freeHits, 1);
    EXPECT_EQ(seen, 7);
    token.unsubscribe();
    e.remove(&freeHandler);
    EXPECT_TRUE(e.empty());
}

TEST(Event, HandlersMayChangeTheListWhileItRuns) {
    Event<> e;
    int first = 0, late = 0;
    Event<>::Handler lateHandler = Event<>::Handler::callable([&] { ++late; });
    Event<>::Handler self;
    // The lambda captures self by reference, so it sees the value assigned here when it later
    // removes itself.
    self = Event<>::Handler::callable([&] {
        ++first;
        e.remove(self);
        e.add(lateHandler);
    });
    e.add(self);
    e.invoke();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(late, 0) << "a handler added while raising runs from the next raise";
    e.invoke();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(late, 1);
}

} // namespace
} // namespace Tolvane::Platform
