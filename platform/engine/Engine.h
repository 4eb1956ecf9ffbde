#pragma once
// The engine: owns the worlds, runs frames in a fixed order, keeps the routines,
// delayed calls and the destroy queue. One engine exists at a time.
//
// One frame (frame(dt)):
//   1. time advances (game time by dt x time scale, real time by dt)
//   2. systems' beginFrame, in the order of their phases (FramePhase)
//   3. pending starts; physics steps of 0.02 s of game time while game time is ahead:
//        each: pending starts, fixedUpdate pass, systems' physicsStep (physics world,
//        contacts and triggers)
//   4. pending starts; update pass
//   5. routines resume (frame, game-time, real-time, condition and routine waits)
//   6. lateUpdate pass
//   7. delayed and repeating calls that are due
//   8. end of frame: the destroy queue (onDisable, onDestroy, memory), world loads
//      progress and activate
//   9. systems' endFrame, in the order of their phases

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace Tolvane::Platform {

class GameObject;
class World;
class WorldLoad;

// Where a system runs in the frame. Systems are called in this order in each of
// beginFrame, physicsStep and endFrame; one system runs per phase.
enum class FramePhase {
    Input,     // keys, mouse and touches of this frame
    Network,   // the multiplayer client's callbacks
    Interface, // the UI event system: layout, hit-testing, pointer events
    Tweens,    // tweens advance
    Physics,   // the physics world steps (physicsStep)
    Audio,     // voices advance by real time
    Adverts,   // the advertising client's timers
};
inline constexpr int kFramePhaseCount = 7;
const char* framePhaseName(FramePhase phase);

class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual FramePhase phase() const = 0;
    virtual void beginFrame() {}
    virtual void physicsStep(float /*dt*/) {}
    virtual void endFrame() {}
    // A world's objects are about to be destroyed because the world unloads.
    virtual void worldUnloading(World&) {}
};

struct EngineConfig {
    float fixedDeltaTime = 0.02f;
    int maxPhysicsStepsPerFrame = 8;
    float maximumDeltaTime = 1.0f / 3.0f; // game time per frame is capped (a long stall does not explode physics)
    // Objects built per frame by an asynchronous world load.
    int asyncObjectsPerFrame = 400;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& instance();
    static bool exists();

    // Runs one frame that took `unscaledDeltaSeconds` of real time.
    void frame(float unscaledDeltaSeconds);
    void runFrames(int count, float unscaledDeltaSeconds);

    const EngineConfig& config() const { return config_; }
    // Registers the start-up list of systems: every phase exactly once. Returns what
    // is wrong (a system listed twice, two systems for one phase, a phase without a
    // system) and registers nothing then; empty when all joined.
    std::string startSystems(const std::vector<EngineSystem*>& systems);
    // Adds one system at its phase's place; adding it again does nothing. A system
    // used before start-up (an engine made by a test or a tool) joins this way. A
    // second system for a phase that has one is refused with an error line.
    void addSystem(EngineSystem* system);
    void removeSystem(EngineSystem* system);
    // The systems in the order the frame calls them.
    const std::vector<EngineSystem*>& systems() const { return systems_; }

    // --- time (see Time) ---
    double time() const { return inFixedStep_ ? fixedTime_ : time_; }
    float deltaTime() const { return inFixedStep_ ? config_.fixedDeltaTime : deltaTime_; }
    double fixedTime() const { return fixedTime_; }
    float timeScale() const { return timeScale_; }
    void timeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    double realTime() const { return realTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    long long frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixedStep_; }
    // True while the frame's end (destroy queue, world activation) runs.
    bool inFrame() const { return inFrame_; }

    // --- internal: used by objects, components and worlds ---
    void componentBecameLive(Component* c);
    void componentLeftLive(Component* c);
    void queueStart(Component* c);
    void queueDestroy(GameObject* o);
    void queueDestroy(Component* c);
    void queueDelayedDestroy(GameObject* o, float delay);
    RoutineHandle startRoutine(Component* owner, Routine routine);
    std::shared_ptr<RoutineState> startChild(RoutineState* parent, Routine::Handle child);
    void stopRoutine(const std::shared_ptr<RoutineState>& s);
    void stopRoutinesOf(Component* owner);
    void runRoutine(const std::shared_ptr<RoutineState>& s);
    std::shared_ptr<RoutineState> stateOf(RoutineState* raw) const;
    void addInvoke(Component* owner, std::string name, double delay, double rate, std::function<void()> fn);
    void cancelInvokes(Component* owner, std::string_view name, bool all);
    bool isInvoking(const Component* owner, std::string_view name) const;
    void notifyWorldUnloading(World& w);
    void dispatchApplicationPause(bool paused);
    void dispatchApplicationQuit();
    // Destroys everything now (shutdown); callbacks run.
    void destroyAllNow();
    // Runs the destroy queue now (callbacks, then memory).
    void processDestroyQueue();

private:
    void processStarts();
    void runPass(int hook);
    void resumeRoutines();
    void runInvokes();
    void compactLists();

    struct Invoke {
        Component* owner;
        std::string name;
        double due;
        double rate; // <= 0: once
        std::function<void()> fn;
        bool cancelled = false;
    };
    struct DelayedDestroy {
        Ref<GameObject> object;
        double due;
    };

    EngineConfig config_;
    std::vector<EngineSystem*> systems_;
    std::vector<Component*> lists_[3];
    bool listsDirty_ = false;
    std::vector<Component*> pendingStarts_;
    std::vector<GameObject*> destroyObjects_;
    std::vector<Component*> destroyComponents_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<std::shared_ptr<RoutineState>> routines_;
    std::vector<Invoke> invokes_;

    double time_ = 0, fixedTime_ = 0, realTime_ = 0;
    float deltaTime_ = 0, unscaledDeltaTime_ = 0, timeScale_ = 1;
    long long frameCount_ = 0;
    bool inFixedStep_ = false;
    bool inFrame_ = false;
};

} // namespace Tolvane::Platform
