#pragma once
// Worlds (scenes): loaded by name from "<assets>/Worlds/<name>.json", replacing every
// loaded world (Single) or added to them (Additive), asynchronously over several
// frames with progress and an activation switch. The build's list of worlds (and so
// the build positions) comes from "<assets>/build.json"; its first world opens at launch.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Event.h"
#include "platform/engine/GameObject.h"

namespace Tolvane::Platform {

class ObjectBuilder;

class World {
public:
    const std::string& name() const { return name_; }
    // Position in the build's list, or -1 for worlds made at run time.
    int buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }
    const std::vector<GameObject*>& rootObjects() const { return roots_; }
    ~World();

private:
    friend class Worlds;
    friend class GameObject;
    friend class ObjectBuilder;
    friend class Template;
    friend class WorldLoad;
    friend class Engine;
    World(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}

    void addRoot(GameObject* o, int index = -1);
    void removeRoot(GameObject* o);

    std::string name_;
    int buildIndex_;
    bool loaded_ = false;
    std::vector<GameObject*> roots_; // owned
};

enum class LoadMode { Single, Additive };

// A pending world load, as returned by the load operations.
class WorldLoad {
public:
    const std::string& worldName() const { return name_; }
    LoadMode mode() const { return mode_; }
    // 0 to 0.9 while building; 0.9 while waiting for activation; 1 when done.
    float progress() const;
    // True once the world is loaded and active (or the load failed).
    bool isDone() const { return done_; }
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }
    bool allowActivation() const { return allowActivation_; }
    void allowActivation(bool allow) { allowActivation_ = allow; }
    // The loaded world once done.
    World* world() const { return done_ && !failed_ ? world_ : nullptr; }
    // Raised once when the load is done (also on failure).
    Event<WorldLoad&> completed;
    ~WorldLoad();

private:
    friend class Worlds;
    WorldLoad(std::string name, LoadMode mode, bool immediate);
    // Advances the load; returns true while it still blocks the loads behind it.
    bool advance(int budget);
    void fail(std::string message);

    std::string name_;
    LoadMode mode_;
    bool immediate_;
    bool allowActivation_ = true;
    bool done_ = false;
    bool failed_ = false;
    std::string error_;
    std::unique_ptr<World> staged_;
    World* world_ = nullptr;
    std::unique_ptr<ObjectBuilder> builder_;
    std::size_t built_ = 0, total_ = 0;
    bool parsed_ = false;
};

class Worlds {
public:
    // Reads the build list ("<assets>/build.json": {"worlds": [names]}).
    static bool loadBuildList();
    static const std::vector<std::string>& buildList();
    static int buildIndexOf(std::string_view name);

    // Starts loading a world of the build list over the next frames.
    static std::shared_ptr<WorldLoad> loadAsync(std::string_view name, LoadMode mode = LoadMode::Single);
    // Loads a world completely at the end of this frame (at once when no frame runs).
    static std::shared_ptr<WorldLoad> load(std::string_view name, LoadMode mode = LoadMode::Single);
    static std::shared_ptr<WorldLoad> load(int buildIndex, LoadMode mode = LoadMode::Single);
    // Unloads a loaded world (its objects are destroyed at the end of the frame).
    static void unload(World* world);

    // The world that receives new objects.
    static World* active();
    static bool setActive(World* world);
    static World* byName(std::string_view name); // loaded worlds only
    static bool isLoaded(std::string_view name);
    static std::size_t count();                  // loaded worlds, the persistent one excluded
    static World* at(std::size_t index);
    static std::vector<std::string> loadedNames();
    // An empty world made at run time (tests, tools), loaded and made active when
    // no other world is active.
    static World* createEmpty(std::string name);

    // Objects that survive world changes live in this world.
    static World* persistent();
    static void dontDestroyOnLoad(GameObject* object);

    // Lookups over the loaded worlds (persistent included), skipping destroyed objects.
    // By name: the first active object with that name, or a path "Root/Child".
    static GameObject* find(std::string_view nameOrPath);
    static GameObject* findWithTag(std::string_view tag);
    static std::vector<GameObject*> findAllWithTag(std::string_view tag);
    // Any object with that name, inactive ones included.
    static GameObject* findIncludingInactive(std::string_view name);
    static void forEachObject(const std::function<void(GameObject&)>& fn, bool includeInactive = false);

    template <class T>
    static T* findObjectOfType(bool includeInactive = false) {
        T* found = nullptr;
        forEachObjectUntil([&](GameObject& o) {
            found = o.getComponent<T>();
            return found != nullptr;
        }, includeInactive);
        return found;
    }
    template <class T>
    static std::vector<T*> findObjectsOfType(bool includeInactive = false) {
        std::vector<T*> out;
        forEachObject([&](GameObject& o) {
            for (T* t : o.getComponents<T>()) out.push_back(t);
        }, includeInactive);
        return out;
    }

    // Pending loads (the first one blocks the others, as in a queue).
    static std::size_t pendingLoads();

    // --- internal ---
    static void advanceLoads();      // end of frame
    static void shutdown();          // engine teardown
    static void forEachObjectUntil(const std::function<bool(GameObject&)>& fn, bool includeInactive);

private:
    friend class WorldLoad;
    static void activateLoad(WorldLoad& load);
};

} // namespace Tolvane::Platform
