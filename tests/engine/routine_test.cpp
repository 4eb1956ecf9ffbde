/*
 * Checks routines, coroutines that a component starts: when the body first runs, how each kind of
 * wait resumes it, and what ends it early. One component holds small routines that append to its
 * log; a case starts one, advances with frames() and compares the log. startRoutine runs the body
 * up to its first wait, and the later parts run inside frames. Early ends show in the handle's
 * running() and in a log that stops growing.
 */
#include "engine_fixture.h"

namespace Tolvane::Testing {
namespace {

struct Steps : Component {
    std::vector<std::string> log;
    bool flag = false;
    RoutineHandle handle;

    Routine waitsFrames() {
        log.push_back("begin");
        co_await Wait::frame();
        log.push_back("frame1");
        co_await Wait::frame();
        log.push_back("frame2");
    }
    Routine waitsGameSeconds(float s) {
        co_await Wait::seconds(s);
        log.push_back("game");
    }
    Routine waitsRealSeconds(float s) {
        co_await Wait::realSeconds(s);
        log.push_back("real");
    }
    Routine waitsFlag() {
        // The lambda captures the component, so each test reads the current flag and not its value
        // at the start.
        co_await Wait::until([this] { return flag; });
        log.push_back("flag");
    }
    Routine child() {
        log.push_back("child-begin");
        co_await Wait::frame();
        log.push_back("child-end");
    }
    Routine parent() {
        co_await child();
        log.push_back("parent-after-child");
    }
    Routine instantChild() {
        log.push_back("instant");
        // There is no wait here; co_return alone makes this function a coroutine, so the routine
        // ends within the call that started it.
        co_return;
    }
    Routine parentOfInstant() {
        co_await instantChild();
        log.push_back("parent-same-call");
    }
    Routine selfDeactivating() {
        log.push_back("before");
        // The routine switches off the object it runs on. The body still goes on to its next wait,
        // and is not resumed from there.
        gameObject().setActive(false);
        co_await Wait::frame();
        log.push_back("never");
    }
    Routine forever() {
        // The loop has no exit, so this routine ends only from outside: by a stop, a deactivation
        // or a destroy.
        for (;;) {
            co_await Wait::frame();
            log.push_back("tick");
        }
    }
};

using Strings = std::vector<std::string>;

TEST_F(EngineTest, RoutineRunsToFirstWaitAtOnceThenOncePerFrame) {
    auto* s = GameObject::create("S")->addComponent<Steps>();
    s->startRoutine(s->waitsFrames());
    EXPECT_EQ(s->log, (Strings{"begin"}));
    frames(1);
    EXPECT_EQ(s->log, (Strings{"begin", "frame1"}));
    // Five more frames add one entry, because the routine ends after "frame2" and is not resumed
    // again.
    frames(5);
    EXPECT_EQ(s->log, (Strings{"begin", "frame1", "frame2"}));
}

TEST_F(EngineTest, GameTimeWaitFreezesAtTimeScaleZeroRealTimeWaitDoesNot) {
    auto* s = GameObject::create("S")->addComponent<Steps>();
    Time::timeScale(0);
    s->startRoutine(s->waitsGameSeconds(0.5f));
    s->startRoutine(s->waitsRealSeconds(0.5f));
    frames(60, 0.02f); // 1.2 s of real time, no game time
    EXPECT_EQ(s->log, (Strings{"real"}));
    Time::timeScale(1);
    // The game clock stood still until now, so the wait still has its full 0.5 s to go: 24 frames
    // give 0.48 s, and two more give 0.52 s.
    frames(24, 0.02f); // 0.48 s
    EXPECT_EQ(s->log, (Strings{"real"}));
    frames(2, 0.02f);
    EXPECT_EQ(s->log, (Strings{"real", "game"}));
}

TEST_F(EngineTest, ConditionIsTestedOncePerFrameFromTheNextFrame) {
    auto* s = GameObject::create("S")->addComponent<Steps>();
    s->flag = true;
    s->startRoutine(s->waitsFlag());
    EXPECT_TRUE(s->log.empty()) << "the first test happens in the next frame";
    frames(1);
    EXPECT_EQ(s->log, (Strings{"flag"}));
    s->flag = false;
    s->log.clear();
    s->startRoutine(s->waitsFlag());
    frames(3);
    EXPECT_TRUE(s->log.empty());
    s->flag = true;
    frames(1);
    EXPECT_EQ(s->log, (Strings{"flag"}));
}

TEST_F(EngineTest, AwaitedRoutineRunsAsChildAndParentGoesOnWhenItEnds) {
    auto* s = GameObject::create("S")->addComponent<Steps>();
    s->startRoutine(s->parent());
    EXPECT_EQ(s->log, (Strings{"child-begin"}));
    // One frame ends the child and also carries the parent on, so returning from a child costs no
    // extra frame.
    frames(1);
    EXPECT_EQ(s->log, (Strings{"child-begin", "child-end", "parent-after-child"}));
    s->log.clear();
    s->startRoutine(s->parentOfInstant());
    EXPECT_EQ(s->log, (Strings{"instant", "parent-same-call"}));
}

TEST_F(EngineTest, RoutinesStopOnDeactivationAndDoNotComeBack) {
    GameObject* o = GameObject::create("S");
    auto* s = o->addComponent<Steps>();
    RoutineHandle h = s->startRoutine(s->forever());
    frames(2);
    EXPECT_EQ(s->log.size(), 2u);
    o->setActive(false);
    EXPECT_FALSE(h.running());
    o->setActive(true);
    frames(3);
    EXPECT_EQ(s->log.size(), 2u) << "a deactivated routine is gone, not paused";
    // A routine that deactivates its own object stops at its next wait.
    s->log.clear();
    s->startRoutine(s->selfDeactivating());
    // The routine switched the object off during startRoutine; switching it on again must not
    // bring the routine back to log "never".
    o->setActive(true);
    frames(3);
    EXPECT_EQ(s->log, (Strings{"before"}));
    // Starting a routine on an inactive object is refused.
    o->setActive(false);
    LogCapture log;
    EXPECT_FALSE(s->startRoutine(s->forever()).running());
    EXPECT_TRUE(log.contains("inactive"));
}

TEST_F(EngineTest, RoutinesStopWhenComponentOrObjectIsDestroyedAndWhenStopped) {
    GameObject* o = GameObject::create("S");
    auto* s = o->addComponent<Steps>();
    RoutineHandle a = s->startRoutine(s->forever());
    // This one ends by itself in the next frame, so the three handles cover three ends: a by
    // stopRoutine, b by finishing, c by the destroy.
    RoutineHandle b = s->startRoutine(s->parent());
    frames(1);
    s->stopRoutine(a);
    EXPECT_FALSE(a.running());
    RoutineHandle c = s->startRoutine(s->forever());
    GameObject::destroy(o);
    EXPECT_FALSE(c.running());
    frames(3); // nothing may resume into the freed component
    EXPECT_FALSE(b.running());
}

TEST_F(EngineTest, StopAllRoutinesStopsChildrenToo) {
    auto* s = GameObject::create("S")->addComponent<Steps>();
    s->startRoutine(s->parent());
    // The parent is waiting for its child here. If only the parent were stopped, the child would
    // still log "child-end" in the next frame.
    s->stopAllRoutines();
    frames(2);
    EXPECT_EQ(s->log, (Strings{"child-begin"}));
}

TEST_F(EngineTest, RoutineAwaitsAnotherRoutineHandle) {
    struct Waiter : Component {
        Steps* other = nullptr;
        RoutineHandle h;
        bool after = false;
        Routine run() {
            // Awaiting a handle waits for a routine that is already running, where awaiting a
            // routine itself starts a child.
            co_await h;
            after = true;
        }
    };
    GameObject* o = GameObject::create("S");
    auto* s = o->addComponent<Steps>();
    auto* w = o->addComponent<Waiter>();
    w->h = s->startRoutine(s->waitsFrames());
    w->startRoutine(w->run());
    frames(1);
    EXPECT_FALSE(w->after);
    // The awaited routine needs two frames; the waiter goes on in the same frame in which it ends.
    frames(1);
    EXPECT_TRUE(w->after);
}

TEST_F(EngineTest, ExceptionInRoutineIsLoggedNotFatal) {
    struct Thrower : Component {
        Routine run() {
            co_await Wait::frame();
            // Thrown after a wait, so the exception leaves the body during a frame and not inside
            // startRoutine.
            throw std::runtime_error("boom");
        }
    };
    auto* t = GameObject::create("T")->addComponent<Thrower>();
    LogCapture log;
    RoutineHandle h = t->startRoutine(t->run());
    frames(2);
    EXPECT_FALSE(h.running());
    EXPECT_TRUE(log.contains("boom"));
}

} // namespace
} // namespace Tolvane::Testing
