/*
 * Component keeps its own enabled flag and hands the rest to the Engine singleton, passing itself
 * as the owner under which routines and delayed calls are later found. Destruction is only queued
 * here.
 */
#include "platform/engine/Component.h"

#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace Tolvane::Platform {

Component::~Component() = default;

void Component::enabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    // On an inactive object only the flag changes; no callback runs now.
    if (!alive() || !gameObject_ || !gameObject_->activeInHierarchy()) return;
    Engine& e = Engine::instance();
    // live_ tells whether onEnable() has already run, so it cannot run twice without an
    // onDisable() between.
    if (value && !live_)
        e.componentBecameLive(this);
    else if (!value && live_)
        e.componentLeftLive(this);
}

bool Component::isActiveAndEnabled() const {
    return alive() && enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::destroy(Component* component) {
    // A second destroy of the same component ends here, as the first one marked it destroyed.
    if (!component || !component->alive()) return;
    Engine::instance().queueDestroy(component);
}

RoutineHandle Component::startRoutine(Routine routine) {
    if (!alive() || !gameObject_ || !gameObject_->activeInHierarchy()) {
        Log::warning("Routine not started: \"" + (gameObject_ ? gameObject_->name() : std::string("?")) +
                     "\" is inactive");
        return {};
    }
    return Engine::instance().startRoutine(this, std::move(routine));
}

void Component::stopRoutine(const RoutineHandle& handle) {
    auto s = handle.state();
    // A handle to another component's routine is ignored.
    if (s && s->owner == this) Engine::instance().stopRoutine(s);
}

void Component::stopAllRoutines() { Engine::instance().stopRoutinesOf(this); }

void Component::invoke(std::string name, float delaySeconds, std::function<void()> fn) {
    // The rate of 0 makes it a single call.
    Engine::instance().addInvoke(this, std::move(name), delaySeconds, 0.0, std::move(fn));
}

void Component::invokeRepeating(std::string name, float delaySeconds, float repeatRate, std::function<void()> fn) {
    // The engine repeats only rates above 0, so a rate of 0 would otherwise run just once.
    if (repeatRate <= 0) {
        Log::warning("invokeRepeating \"" + name + "\": the repeat rate must be positive");
        return;
    }
    Engine::instance().addInvoke(this, std::move(name), delaySeconds, repeatRate, std::move(fn));
}

void Component::cancelInvoke(std::string_view name) { Engine::instance().cancelInvokes(this, name, false); }
// With the last argument true the name is not compared, so calls of every name are cancelled.
void Component::cancelInvoke() { Engine::instance().cancelInvokes(this, {}, true); }
bool Component::isInvoking(std::string_view name) const { return Engine::instance().isInvoking(this, name); }

} // namespace Tolvane::Platform
