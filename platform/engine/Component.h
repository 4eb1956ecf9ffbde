#pragma once
// Components (scripts) attached to objects, and their life cycle:
//   awake        once: when its object is created active, or at its first activation
//   onEnable     after awake and at every re-activation / re-enable
//   start        once, before its first update or fixedUpdate
//   fixedUpdate  every physics step (0.02 s of game time)
//   update       every frame
//   lateUpdate   every frame, after update and the routines
//   onDisable    when disabled, deactivated or destroyed while enabled
//   onDestroy    when destroyed (end of the frame of the destroy call)
// Lifecycle overrides must be public so the engine can tell which ones a type has.

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

namespace Tolvane::Platform {

class GameObject;
class FieldVisitor;
struct Collision;
class Collider;

class Component : public Object {
public:
    enum Hooks : unsigned { HookUpdate = 1, HookFixedUpdate = 2, HookLateUpdate = 4 };

    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    const std::string& typeName() const { return typeName_; }

    bool enabled() const { return enabled_; }
    void enabled(bool value);
    bool isActiveAndEnabled() const;

    // Destroys this component at the end of the frame.
    static void destroy(Component* component);

    // --- life cycle ---
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    // --- contacts, triggers and application notifications (dispatched by the physics layer) ---
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onCollisionStay(const Collision&) {}
    virtual void onCollisionExit(const Collision&) {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onApplicationQuit() {}

    // Editor-set fields: list every field once; loading, error messages and dumps use it.
    virtual void visitFields(FieldVisitor&) {}

    // --- routines ---
    // Starts a routine owned by this component; it runs at once up to its first wait.
    // Refused (with a log line) when the component's object is inactive.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(const RoutineHandle& handle);
    void stopAllRoutines();

    // --- delayed and repeating named calls (game time) ---
    void invoke(std::string name, float delaySeconds, std::function<void()> fn);
    void invokeRepeating(std::string name, float delaySeconds, float repeatRate, std::function<void()> fn);
    void cancelInvoke(std::string_view name);
    void cancelInvoke();
    bool isInvoking(std::string_view name) const;

    template <class T>
    static constexpr unsigned hooksOf() {
        unsigned h = 0;
        if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) h |= HookUpdate;
        if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>) h |= HookFixedUpdate;
        if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>) h |= HookLateUpdate;
        return h;
    }

private:
    friend class GameObject;
    friend class Engine;
    friend class ObjectBuilder;

    GameObject* gameObject_ = nullptr;
    std::string typeName_;
    unsigned hooks_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool live_ = false;       // onEnable ran and onDisable has not: receives callbacks
    bool listed_[3] = {false, false, false}; // present in the engine's per-hook lists
    bool destroyQueued_ = false;
};

} // namespace Tolvane::Platform
