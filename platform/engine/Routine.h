#pragma once
// Routines: C++20 coroutines owned by a component, resumed by the engine once per
// frame (after update, before lateUpdate). A routine is a member function returning
// Routine that waits with co_await:
//
//   Routine Spinner::blink() {
//       co_await Wait::seconds(0.5f);        // game time (frozen at time scale 0)
//       co_await Wait::realSeconds(1.0f);    // real time
//       co_await Wait::frame();              // the next frame
//       co_await Wait::until([this] { return ready; });  // tested once per frame
//       co_await fadeOut();                  // another routine, run as a child
//   }
//   startRoutine(blink());
//
// Every wait lasts at least until the next frame. A routine stops when it is stopped,
// when its component is destroyed and when its object is deactivated; it never
// resumes after that. Do not make routines of lambdas with captures (the lambda dies
// before the routine ends); use member functions.

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

namespace Tolvane::Platform {

class Component;
struct RoutineState;

class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    Handle release() {
        Handle h = handle_;
        handle_ = nullptr;
        return h;
    }
    bool valid() const { return static_cast<bool>(handle_); }

    // Awaiting a routine from a routine runs it as a child (stopped with its parent).
    bool await_ready() const noexcept { return !handle_; }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}

private:
    Handle handle_;
};

enum class WaitKind { None, Frame, GameTime, RealTime, Condition, Routine };

struct RoutineState {
    Routine::Handle handle;
    Component* owner = nullptr;
    WaitKind wait = WaitKind::None;
    long long waitFrame = 0; // frame in which the wait began
    double until = 0;
    std::function<bool()> condition;
    bool conditionValue = true; // resume when condition() == conditionValue
    std::shared_ptr<RoutineState> awaited;
    std::vector<std::weak_ptr<RoutineState>> children;
    bool running = false;
    bool done = false;
    bool stopped = false;
};

// A reference to a started routine; empty after it ends. Awaitable from another routine.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool running() const;
    explicit operator bool() const { return running(); }
    std::shared_ptr<RoutineState> state() const { return state_.lock(); }

    bool await_ready() const noexcept { return !running(); }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}

private:
    std::weak_ptr<RoutineState> state_;
};

namespace Wait {

struct Frame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct Seconds {
    float seconds;
    bool realTime;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct Condition {
    std::function<bool()> condition;
    bool value;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

inline Frame frame() { return {}; }
inline Seconds seconds(float s) { return {s, false}; }
inline Seconds realSeconds(float s) { return {s, true}; }
inline Condition until(std::function<bool()> c) { return {std::move(c), true}; }
inline Condition whileTrue(std::function<bool()> c) { return {std::move(c), false}; }

} // namespace Wait

} // namespace Tolvane::Platform
