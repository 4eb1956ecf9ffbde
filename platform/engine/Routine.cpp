/*
 * Records in a routine's state what it waits for, and manages ownership of the coroutine frame.
 * Each `await_suspend` sets the kind of wait, its data and the frame in which it began; nothing
 * here resumes a waiting routine. A routine awaited directly is started as a child, while one
 * awaited through its handle is already running.
 */
#include "platform/engine/Routine.h"

#include <exception>

#include "platform/base/Log.h"
#include "platform/engine/Engine.h"

namespace Tolvane::Platform {

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrown to reach its type; once logged, the exception goes no further and the routine
        // ends.
        throw;
    } catch (const std::exception& e) {
        Log::error(std::string("Routine ended by an exception: ") + e.what());
    } catch (...) {
        Log::error("Routine ended by an unknown exception");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

bool Routine::await_suspend(Handle parent) {
    RoutineState* ps = parent.promise().state;
    Engine& e = Engine::instance();
    // `release` gives up the frame, so this object's destructor will not destroy it.
    auto child = e.startChild(ps, release());
    if (!child || child->done) return false; // finished at once: go on without suspending
    ps->wait = WaitKind::Routine;
    ps->awaited = child;
    ps->waitFrame = e.frameCount();
    return true;
}

bool RoutineHandle::running() const {
    auto s = state_.lock();
    return s && !s->done;
}

void RoutineHandle::await_suspend(Routine::Handle h) {
    RoutineState* s = h.promise().state;
    s->wait = WaitKind::Routine;
    s->awaited = state_.lock();
    s->waitFrame = Engine::instance().frameCount();
}

namespace Wait {

void Frame::await_suspend(Routine::Handle h) const {
    RoutineState* s = h.promise().state;
    s->wait = WaitKind::Frame;
    s->waitFrame = Engine::instance().frameCount();
}

void Seconds::await_suspend(Routine::Handle h) const {
    RoutineState* s = h.promise().state;
    Engine& e = Engine::instance();
    s->wait = realTime ? WaitKind::RealTime : WaitKind::GameTime;
    // A wait of 0.5 begun at time 10 ends at 10.5 on the chosen clock.
    s->until = (realTime ? e.realTime() : e.time()) + static_cast<double>(seconds);
    s->waitFrame = e.frameCount();
}

void Condition::await_suspend(Routine::Handle h) {
    RoutineState* s = h.promise().state;
    s->wait = WaitKind::Condition;
    s->condition = std::move(condition);
    // `whileTrue` stores false here, so its wait ends when the condition turns false.
    s->conditionValue = value;
    s->waitFrame = Engine::instance().frameCount();
}

} // namespace Wait

} // namespace Tolvane::Platform
