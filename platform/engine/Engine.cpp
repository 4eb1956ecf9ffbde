/*
 * frame() advances the clocks, then runs systems, physics steps, updates, routines, late updates
 * and delayed calls, and destroys last. Live components sit in one list per hook; those that leave
 * are skipped by flag and removed at the end of the frame, so callbacks may enable, disable or
 * destroy others during a pass. Destruction has two stages: queueDestroy() marks and stops
 * routines, processDestroyQueue() runs the last callbacks and frees. One engine can exist at a
 * time, and instance() aborts without it.
 */
#include "platform/engine/Engine.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "platform/base/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"

namespace Tolvane::Platform {

namespace {
Engine* current = nullptr;
} // namespace

Engine::Engine(EngineConfig config) : config_(config) {
    if (current) {
        Log::error("A second engine was created while one exists");
        std::abort();
    }
    current = this;
}

// Objects go first, while `current` is still set, because their onDisable() and onDestroy() may
// call instance(). Coroutine frames still left are destroyed by hand, since a coroutine handle
// does not free its frame.
Engine::~Engine() {
    destroyAllNow();
    Worlds::shutdown();
    for (auto& s : routines_)
        if (s->handle) {
            s->handle.destroy();
            s->handle = nullptr;
        }
    routines_.clear();
    current = nullptr;
}

Engine& Engine::instance() {
    if (!current) {
        Log::error("The engine is used before it was created");
        std::abort();
    }
    return *current;
}

bool Engine::exists() { return current != nullptr; }

const char* framePhaseName(FramePhase phase) {
    switch (phase) {
    case FramePhase::Input: return "Input";
    case FramePhase::Network: return "Network";
    case FramePhase::Interface: return "Interface";
    case FramePhase::Tweens: return "Tweens";
    case FramePhase::Physics: return "Physics";
    case FramePhase::Audio: return "Audio";
    case FramePhase::Adverts: return "Adverts";
    }
    return "?";
}

// Returns an empty string on success, else what is wrong. Every check comes before the first
// addSystem(), so a refused list leaves systems_ as it was.
std::string Engine::startSystems(const std::vector<EngineSystem*>& systems) {
    EngineSystem* byPhase[kFramePhaseCount] = {};
    for (std::size_t i = 0; i < systems.size(); ++i) {
        EngineSystem* s = systems[i];
        if (!s) return "system " + std::to_string(i + 1) + " of the start-up list is missing (null)";
        int k = static_cast<int>(s->phase());
        if (k < 0 || k >= kFramePhaseCount) return "system " + std::to_string(i + 1) + " has no known frame phase";
        if (byPhase[k] == s) return std::string("the ") + framePhaseName(s->phase()) + " system is registered twice";
        if (byPhase[k]) return std::string("two systems are registered for the ") + framePhaseName(s->phase()) + " phase";
        byPhase[k] = s;
    }
    std::string missing;
    for (int k = 0; k < kFramePhaseCount; ++k)
        if (!byPhase[k]) missing += (missing.empty() ? "" : ", ") + std::string(framePhaseName(static_cast<FramePhase>(k)));
    if (!missing.empty()) return "no system is registered for the phase(s) " + missing;
    // addSystem() would only log a clash with a system that joined earlier; here it becomes a
    // start-up error. The same system having joined already is fine.
    for (EngineSystem* s : byPhase) {
        auto it = std::find_if(systems_.begin(), systems_.end(), [s](EngineSystem* o) { return o->phase() == s->phase(); });
        if (it != systems_.end() && *it != s)
            return std::string("another ") + framePhaseName(s->phase()) + " system joined before start-up";
    }
    for (EngineSystem* s : byPhase) addSystem(s);
    return {};
}

void Engine::addSystem(EngineSystem* system) {
    if (!system || std::find(systems_.begin(), systems_.end(), system) != systems_.end()) return;
    // Keeps the list sorted by phase: with phases 0 and 4 present, phase 3 goes in before 4.
    auto at = std::find_if(systems_.begin(), systems_.end(),
                           [system](EngineSystem* s) { return s->phase() >= system->phase(); });
    if (at != systems_.end() && (*at)->phase() == system->phase()) {
        Log::error(std::string("A second system for the ") + framePhaseName(system->phase()) + " phase was refused");
        return;
    }
    systems_.insert(at, system);
}

void Engine::removeSystem(EngineSystem* system) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

void Engine::runFrames(int count, float dt) {
    for (int i = 0; i < count; ++i) frame(dt);
}

void Engine::frame(float unscaledDelta) {
    if (unscaledDelta < 0) unscaledDelta = 0;
    inFrame_ = true;
    ++frameCount_;
    unscaledDeltaTime_ = unscaledDelta;
    realTime_ += unscaledDelta;
    // The cap applies before the time scale. With a maximum of 0.1 s and time scale 2, a 0.5 s
    // frame moves game time by 0.2 s, while realTime_ takes the full 0.5 s.
    deltaTime_ = std::min(unscaledDelta, config_.maximumDeltaTime) * timeScale_;
    time_ += deltaTime_;

    // A system may join while others run (first use): each call goes over the list as it began.
    for (EngineSystem* s : std::vector<EngineSystem*>(systems_)) s->beginFrame();

    processStarts();
    // Physics steps catch up with game time; none run at time scale 0.
    int steps = 0;
    const double h = config_.fixedDeltaTime;
    // The small tolerance keeps rounding from delaying a step that is due. With steps of 0.02 s,
    // 0.05 s of game time runs two steps and leaves 0.01 s for later frames.
    while (fixedTime_ + h <= time_ + 1e-9) {
        if (steps >= config_.maxPhysicsStepsPerFrame) {
            fixedTime_ = time_; // drop the backlog rather than spiral
            break;
        }
        // Advanced before the callbacks, so fixedTime() inside a step reads the end of that step.
        fixedTime_ += h;
        inFixedStep_ = true;
        // Components created by the previous step start here, since runPass() skips those not
        // started.
        processStarts();
        runPass(1);
        for (EngineSystem* s : std::vector<EngineSystem*>(systems_)) s->physicsStep(config_.fixedDeltaTime);
        inFixedStep_ = false;
        ++steps;
    }

    processStarts();
    runPass(0);
    resumeRoutines();
    runPass(2);
    runInvokes();

    // End of frame.
    for (auto it = delayedDestroys_.begin(); it != delayedDestroys_.end();) {
        // The object was destroyed some other way before its delay ran out.
        if (!it->object) {
            it = delayedDestroys_.erase(it);
        } else if (time_ >= it->due) {
            GameObject* o = it->object.get();
            it = delayedDestroys_.erase(it);
            queueDestroy(o);
        } else {
            ++it;
        }
    }
    processDestroyQueue();
    Worlds::advanceLoads();
    // World loads may queue objects too; this second pass frees them in the same frame.
    processDestroyQueue();
    compactLists();
    inFrame_ = false;

    for (EngineSystem* s : std::vector<EngineSystem*>(systems_)) s->endFrame();
}

// --- component lists ---

void Engine::componentBecameLive(Component* c) {
    // Set before onEnable(), so a component that disables itself there goes through
    // componentLeftLive(), and the test at the end then queues no start.
    c->live_ = true;
    for (int k = 0; k < 3; ++k) {
        // List k belongs to hook bit 1 << k: 0 update, 1 fixedUpdate, 2 lateUpdate. A component
        // switched off and on within one frame is still listed, and listed_ prevents a second
        // entry.
        if ((c->hooks_ & (1u << k)) && !c->listed_[k]) {
            c->listed_[k] = true;
            lists_[k].push_back(c);
        }
    }
    c->onEnable();
    if (!c->started_ && !c->startQueued_ && c->live_) queueStart(c);
}

void Engine::componentLeftLive(Component* c) {
    // The list entry stays until compactLists(); removing it now would shift the entries under a
    // running pass.
    c->live_ = false;
    listsDirty_ = true;
    c->onDisable();
}

void Engine::queueStart(Component* c) {
    c->startQueued_ = true;
    pendingStarts_.push_back(c);
}

void Engine::processStarts() {
    // Starts may create components that need starting too.
    while (!pendingStarts_.empty()) {
        // The queue is swapped out because start() may add to it; the outer loop then takes the
        // new entries.
        std::vector<Component*> batch;
        batch.swap(pendingStarts_);
        for (Component* c : batch) {
            c->startQueued_ = false;
            if (c->started_ || !c->alive()) continue;
            if (!c->live_) continue; // disabled before its start: starts when enabled again
            // Set before the call, so a component that switches itself off and on in start() is
            // not queued again.
            c->started_ = true;
            c->start();
        }
    }
}

void Engine::runPass(int hook) {
    auto& list = lists_[hook];
    const std::size_t n = list.size(); // components added during the pass join next time
    for (std::size_t i = 0; i < n; ++i) {
        // Read by index, since a callback that enables a component may grow this list.
        Component* c = list[i];
        if (!c->live_ || !c->started_ || !c->alive()) continue;
        switch (hook) {
        case 0: c->update(); break;
        case 1: c->fixedUpdate(); break;
        default: c->lateUpdate(); break;
        }
    }
}

void Engine::compactLists() {
    if (!listsDirty_) return;
    listsDirty_ = false;
    for (int k = 0; k < 3; ++k) {
        std::erase_if(lists_[k], [k](Component* c) {
            // A component enabled again before the clean-up keeps its place.
            if (c->live_ && c->alive()) return false;
            // Cleared so that its next activation lists it again.
            c->listed_[k] = false;
            return true;
        });
    }
}

// --- destruction ---

void Engine::queueDestroy(GameObject* o) {
    if (!o || !o->alive()) return;
    // Children first lose their components' callbacks; memory goes at the end of the frame.
    o->markDestroyedRecursive();
    listsDirty_ = true;
    // Stops the routines of the whole subtree now, so none resumes before the memory goes.
    std::function<void(GameObject*)> stop = [&](GameObject* g) {
        for (auto& c : g->components_) stopRoutinesOf(c.get());
        for (GameObject* ch : g->children_) stop(ch);
    };
    stop(o);
    // Set on the queued object only, not its children; processDestroyQueue() looks for it among
    // ancestors.
    o->queuedForFree_ = true;
    destroyObjects_.push_back(o);
}

void Engine::queueDestroy(Component* c) {
    if (!c || !c->alive()) return;
    c->destroyQueued_ = true;
    // From here the component counts as destroyed and gets no more updates; onDisable() and
    // onDestroy() wait for processDestroyQueue().
    c->markDestroyed();
    listsDirty_ = true;
    stopRoutinesOf(c);
    destroyComponents_.push_back(c);
}

void Engine::queueDelayedDestroy(GameObject* o, float delay) { delayedDestroys_.push_back({Ref<GameObject>(o), time_ + delay}); }

void Engine::processDestroyQueue() {
    // Last callbacks may destroy more, so rounds go on until both queues are empty.
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        std::vector<Component*> comps;
        comps.swap(destroyComponents_);
        auto finish = [this](Component* c) {
            // A component that was not live gets onDestroy() without onDisable().
            if (c->live_) {
                c->live_ = false;
                c->onDisable();
            }
            c->onDestroy();
            // Delayed calls hold a plain pointer to their owner. Cancelling after onDestroy() also
            // catches calls added there.
            cancelInvokes(c, {}, true);
        };
        // The whole batch gets its callbacks before any of it is freed, so handlers can still
        // reach one another.
        for (Component* c : comps) finish(c);
        // Free the components (their objects live on).
        for (Component* c : comps) {
            GameObject* g = c->gameObject_;
            if (!g) continue;
            auto& v = g->components_;
            auto it = std::find_if(v.begin(), v.end(), [c](const auto& p) { return p.get() == c; });
            if (it != v.end()) {
                // The plain pointers must leave the start queue and hook lists before the erase
                // below frees the component.
                std::erase(pendingStarts_, c);
                for (int k = 0; k < 3; ++k)
                    if (c->listed_[k]) std::erase(lists_[k], c);
                v.erase(it);
            }
        }

        std::vector<GameObject*> objs;
        objs.swap(destroyObjects_);
        // An object queued after its child frees the child with it.
        std::erase_if(objs, [](GameObject* o) {
            // Keeping both would delete the child twice, once with its ancestor and once by
            // itself.
            for (GameObject* p = o->parent_; p; p = p->parent_)
                if (p->queuedForFree_) return true;
            return false;
        });
        std::function<void(GameObject*)> callbacks = [&](GameObject* g) {
            for (auto& c : g->components_) finish(c.get());
            // By index, because a callback may change the list of children.
            for (std::size_t i = 0; i < g->children_.size(); ++i) callbacks(g->children_[i]);
        };
        for (GameObject* o : objs) callbacks(o);
        std::function<void(GameObject*)> unlist = [&](GameObject* g) {
            for (auto& c : g->components_) {
                Component* raw = c.get();
                std::erase(pendingStarts_, raw);
                for (int k = 0; k < 3; ++k)
                    if (raw->listed_[k]) std::erase(lists_[k], raw);
            }
            for (GameObject* ch : g->children_) unlist(ch);
        };
        for (GameObject* o : objs) {
            unlist(o);
            // Unlinked from its parent or world before the delete, so neither keeps a dangling
            // pointer.
            if (o->parent_) {
                std::erase(o->parent_->children_, o);
                o->parent_ = nullptr;
            } else if (o->world_) {
                o->world_->removeRoot(o);
            }
            delete o;
        }
    }
}

void Engine::destroyAllNow() {
    bool was = inFrame_;
    inFrame_ = true;
    for (std::size_t i = 0; i < Worlds::count(); ++i) {
        World* w = Worlds::at(i);
        for (GameObject* r : std::vector<GameObject*>(w->rootObjects())) queueDestroy(r);
    }
    if (World* p = Worlds::persistent())
        for (GameObject* r : std::vector<GameObject*>(p->rootObjects())) queueDestroy(r);
    processDestroyQueue();
    inFrame_ = was;
}

// --- routines ---

RoutineHandle Engine::startRoutine(Component* owner, Routine routine) {
    if (!routine.valid()) return {};
    auto s = std::make_shared<RoutineState>();
    s->handle = routine.release();
    s->handle.promise().state = s.get();
    s->owner = owner;
    // Listed before the first run, because stateOf() finds a state only in this list and the body
    // may need it before its first wait.
    routines_.push_back(s);
    runRoutine(s);
    return RoutineHandle(s);
}

std::shared_ptr<RoutineState> Engine::startChild(RoutineState* parent, Routine::Handle child) {
    if (!child) return nullptr;
    auto s = std::make_shared<RoutineState>();
    s->handle = child;
    s->handle.promise().state = s.get();
    // The child takes its parent's owner, so stopRoutinesOf() ends it too. The parent's list lets
    // stopRoutine() reach it.
    s->owner = parent ? parent->owner : nullptr;
    if (parent) parent->children.push_back(s);
    routines_.push_back(s);
    runRoutine(s);
    return s;
}

std::shared_ptr<RoutineState> Engine::stateOf(RoutineState* raw) const {
    // Turns the plain pointer held by a coroutine's promise back into a shared one, or null once
    // the state has left the list.
    for (const auto& s : routines_)
        if (s.get() == raw) return s;
    return nullptr;
}

void Engine::runRoutine(const std::shared_ptr<RoutineState>& s) {
    if (s->done || s->stopped || !s->handle) return;
    // The old wait is cleared before resuming, because the body sets its next one while it runs;
    // clearing afterwards would lose it.
    s->wait = WaitKind::None;
    s->awaited.reset();
    s->condition = nullptr;
    s->running = true;
    s->handle.resume();
    s->running = false;
    // Covers both a body that finished and one stopped while it ran, whose frame can be destroyed
    // only now that resume() has returned.
    if (s->stopped || s->handle.done()) {
        if (s->handle) {
            s->handle.destroy();
            s->handle = nullptr;
        }
        s->done = true;
    }
}

void Engine::stopRoutine(const std::shared_ptr<RoutineState>& s) {
    if (!s || s->done) return;
    s->stopped = true;
    // Routines started by this one end with it; those already gone fail to lock and are skipped.
    for (auto& w : s->children)
        if (auto c = w.lock()) stopRoutine(c);
    // A routine that stops itself is still executing in its frame, so only the mark is set and
    // runRoutine() does the rest.
    if (!s->running) {
        if (s->handle) {
            s->handle.destroy();
            s->handle = nullptr;
        }
        s->done = true;
    }
}

void Engine::stopRoutinesOf(Component* owner) {
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        // The copy keeps the state alive, and the index stays usable if destroying a frame changes
        // the list.
        auto s = routines_[i];
        if (s->owner == owner && !s->done) stopRoutine(s);
    }
}

void Engine::resumeRoutines() {
    const long long frame = frameCount_;
    const std::size_t n = routines_.size();
    auto ready = [&](RoutineState& s) {
        // A routine goes on only in a frame after its waitFrame: with waitFrame 7, from frame 8.
        if (s.done || s.stopped || s.running || s.waitFrame >= frame) return false;
        switch (s.wait) {
        case WaitKind::None:
        case WaitKind::Frame: return true;
        case WaitKind::GameTime: return time_ >= s.until;
        case WaitKind::RealTime: return realTime_ >= s.until;
        // One test serves both kinds of wait: conditionValue true waits until the condition holds,
        // false waits while it holds.
        case WaitKind::Condition: return s.condition ? (static_cast<bool>(s.condition()) == s.conditionValue) : true;
        case WaitKind::Routine: return !s.awaited || s.awaited->done;
        }
        return false;
    };
    // Routines started during this pass lie beyond n; they have already run up to their first
    // wait.
    for (std::size_t i = 0; i < n && i < routines_.size(); ++i) {
        auto s = routines_[i];
        if (ready(*s)) runRoutine(s);
    }
    // A routine whose awaited routine ended during this pass goes on in this frame.
    for (bool again = true; again;) {
        // Repeats until nothing moves: if A awaits B and B awaits C, the end of C lets B finish
        // and then A go on, whatever their order in the list.
        again = false;
        for (std::size_t i = 0; i < routines_.size(); ++i) {
            auto s = routines_[i];
            if (s->wait == WaitKind::Routine && !s->done && !s->stopped && !s->running && s->awaited &&
                s->awaited->done) {
                runRoutine(s);
                again = true;
            }
        }
    }
    std::erase_if(routines_, [](const std::shared_ptr<RoutineState>& s) { return s->done; });
}

// --- delayed calls ---

void Engine::addInvoke(Component* owner, std::string name, double delay, double rate, std::function<void()> fn) {
    // A negative delay counts as 0. The due time is game time, so calls stand still at time scale
    // 0.
    invokes_.push_back(Invoke{owner, std::move(name), time_ + std::max(0.0, delay), rate, std::move(fn)});
}

void Engine::cancelInvokes(Component* owner, std::string_view name, bool all) {
    // Only marked, as the call may come from a function that runInvokes() is running; the entry is
    // erased there later.
    for (auto& inv : invokes_)
        if (inv.owner == owner && (all || inv.name == name)) inv.cancelled = true;
}

bool Engine::isInvoking(const Component* owner, std::string_view name) const {
    return std::any_of(invokes_.begin(), invokes_.end(),
                       [&](const Invoke& i) { return i.owner == owner && !i.cancelled && i.name == name; });
}

void Engine::runInvokes() {
    // Calls added by these calls wait for the next frame, even with no delay.
    const std::size_t n = invokes_.size();
    for (std::size_t i = 0; i < n && i < invokes_.size(); ++i) {
        if (invokes_[i].cancelled || invokes_[i].due > time_) continue;
        Component* owner = invokes_[i].owner;
        if (!owner->alive()) {
            invokes_[i].cancelled = true;
            continue;
        }
        std::function<void()> fn = invokes_[i].fn; // the call may add invokes (reallocating the list)
        // The next due time counts from the last one, not from now, so repeats do not drift. At
        // most one call runs per frame: at rate 0.1, due 1.0 and time 1.35, it runs once, moves to
        // 1.1 and catches up in later frames. This comes before fn(), so a repeating call can
        // cancel itself.
        if (invokes_[i].rate > 0)
            invokes_[i].due += invokes_[i].rate;
        else
            invokes_[i].cancelled = true;
        fn();
    }
    std::erase_if(invokes_, [](const Invoke& i) { return i.cancelled; });
}

// --- notifications ---

void Engine::notifyWorldUnloading(World& w) {
    // By index, so a system that joins during a handler does not invalidate the loop.
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->worldUnloading(w);
}

namespace {
// Every live component of the loaded worlds, as references (a handler may destroy others).
std::vector<Ref<Component>> liveComponents() {
    std::vector<Ref<Component>> out;
    Worlds::forEachObject([&](GameObject& o) {
        for (auto& c : o.components())
            if (c->isActiveAndEnabled()) out.emplace_back(c.get());
    });
    return out;
}
} // namespace

void Engine::dispatchApplicationPause(bool paused) {
    for (auto& t : liveComponents())
        if (t) t->onApplicationPause(paused);
}

void Engine::dispatchApplicationQuit() {
    for (auto& t : liveComponents())
        if (t) t->onApplicationQuit();
}

// --- Time ---

} // namespace Tolvane::Platform

#include "platform/engine/Time.h"

namespace Tolvane::Platform {
// Time stores nothing: each call reads the current engine and aborts if there is none.
double Time::time() { return Engine::instance().time(); }
float Time::deltaTime() { return Engine::instance().deltaTime(); }
float Time::fixedDeltaTime() { return Engine::instance().config().fixedDeltaTime; }
double Time::fixedTime() { return Engine::instance().fixedTime(); }
float Time::timeScale() { return Engine::instance().timeScale(); }
void Time::timeScale(float s) { Engine::instance().timeScale(s); }
double Time::realtimeSinceStartup() { return Engine::instance().realTime(); }
float Time::unscaledDeltaTime() { return Engine::instance().unscaledDeltaTime(); }
long long Time::frameCount() { return Engine::instance().frameCount(); }
bool Time::inFixedStep() { return Engine::instance().inFixedStep(); }
} // namespace Tolvane::Platform
