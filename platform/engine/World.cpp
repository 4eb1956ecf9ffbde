/*
 * Keeps the loaded worlds and a queue of pending loads in one shared state, and takes a load from
 * parsing through building to activation. Objects are built in a staged world that lookups cannot
 * see; activation moves it into the loaded list and, in Single mode, first destroys the others.
 * advanceLoads drives this: it serves unload requests, then the front of the queue. The lookups
 * walk the loaded worlds and then the persistent one.
 */
#include "platform/engine/World.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <limits>

#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Loader.h"
#include "platform/engine/LoaderJson.h"

namespace Tolvane::Platform {

using nlohmann::json;

namespace {

struct WorldsState {
    std::vector<std::string> buildList;
    bool buildListRead = false;
    std::vector<std::unique_ptr<World>> loaded;
    std::unique_ptr<World> persistent;
    World* active = nullptr;
    std::deque<std::shared_ptr<WorldLoad>> pending;
    std::vector<World*> unloadRequests;
};

WorldsState*& statePtr() {
    static WorldsState* s = nullptr;
    return s;
}

// Creates the state on first use. It is reached through a plain pointer, so shutdown can delete it
// and a later call starts with a fresh one.
WorldsState& st() {
    if (!statePtr()) statePtr() = new WorldsState();
    return *statePtr();
}

const std::vector<std::string> kWorldExtensions{".json"};

// The file of a world, found like every other resource (so never outside the assets folder).
std::optional<ResourceFile> worldFile(std::string_view name) {
    return Resources::locate("Worlds/" + std::string(name), kWorldExtensions);
}

} // namespace

// ---------------------------------------------------------------- World

World::~World() {
    for (GameObject* r : roots_) delete r;
}

// Sets the world on this one object only; children need setWorldRecursive, as in
// dontDestroyOnLoad. With three roots, index 1 inserts before the second, while -1 or 3 appends.
void World::addRoot(GameObject* o, int index) {
    o->world_ = this;
    if (index < 0 || index >= static_cast<int>(roots_.size()))
        roots_.push_back(o);
    else
        roots_.insert(roots_.begin() + index, o);
}

void World::removeRoot(GameObject* o) { std::erase(roots_, o); }

// ---------------------------------------------------------------- WorldLoad

WorldLoad::WorldLoad(std::string name, LoadMode mode, bool immediate)
    : name_(std::move(name)), mode_(mode), immediate_(immediate) {}

// Defined here because the header only declares ObjectBuilder, and destroying the unique_ptr needs
// the full type.
WorldLoad::~WorldLoad() = default;

float WorldLoad::progress() const {
    if (done_) return 1.0f;
    if (total_ == 0) return 0.0f;
    // With 30 of 120 objects built this gives 0.225; the last tenth is kept for activation.
    return 0.9f * static_cast<float>(built_) / static_cast<float>(total_);
}

// Ends the load for good. The builder goes before the staged world it was given, and the flags are
// set before the event, so handlers already see a finished, failed load.
void WorldLoad::fail(std::string message) {
    Log::error("World \"" + name_ + "\" not loaded: " + message);
    failed_ = true;
    error_ = std::move(message);
    done_ = true;
    builder_.reset();
    staged_.reset();
    completed.invoke(*this);
}

// Each call picks up where the last one stopped: parsed_ guards the file work, builder_ exists
// until the objects are built, and after that only activation remains. An immediate load passes
// through all of this in one call unless activation is held back.
bool WorldLoad::advance(int budget) {
    if (done_) return false;
    if (!parsed_) {
        parsed_ = true;
        int index = Worlds::buildIndexOf(name_);
        if (index < 0) {
            fail("it is not in the build's list of worlds");
            return false;
        }
        auto file = worldFile(name_);
        if (!file) {
            fail("its file \"Worlds/" + name_ + ".json\" is missing or refused");
            return false;
        }
        std::vector<std::string> errors;
        auto blueprint = compileWorldFile(file->filePath, errors);
        if (!blueprint) {
            std::string text;
            for (const auto& e : errors) text += (text.empty() ? "" : "\n") + e;
            fail(text);
            return false;
        }
        staged_.reset(new World(name_, index));
        builder_ = std::make_unique<ObjectBuilder>(blueprint, staged_.get());
        // At least 1, because progress reads a total of 0 as not parsed yet; an empty world would
        // otherwise show 0 instead of 0.9 while it waits for activation.
        total_ = std::max<std::size_t>(1, objectCount(*blueprint));
        if (!immediate_) return true; // parsing took this frame
    }
    if (builder_) {
        bool finished = builder_->step(immediate_ ? std::numeric_limits<std::size_t>::max() : static_cast<std::size_t>(budget));
        built_ = std::min(builder_->builtCount(), total_);
        if (!finished) return true;
        if (!builder_->finish()) {
            fail(builder_->errorText());
            return false;
        }
        for (GameObject* r : builder_->take()) staged_->roots_.push_back(r);
        builder_.reset();
        built_ = total_;
    }
    if (!allowActivation_) return true; // waits at 0.9, holding the loads behind it
    Worlds::activateLoad(*this);
    return false;
}

// ---------------------------------------------------------------- Worlds

bool Worlds::loadBuildList() {
    auto& s = st();
    // Set before reading, so a failed read is not repeated by each buildList call; only calling
    // loadBuildList again retries it.
    s.buildListRead = true;
    s.buildList.clear();
    std::string file = (std::filesystem::path(Resources::root()) / "build.json").string();
    json doc;
    std::string err;
    if (!readJsonFile(file, doc, err)) {
        Log::error(err);
        return false;
    }
    if (!doc.is_object() || !doc.contains("worlds") || !doc["worlds"].is_array()) {
        Log::error(file + ": \"worlds\" must be an array of world names");
        return false;
    }
    for (const auto& w : doc["worlds"]) {
        if (!w.is_string()) {
            Log::error(file + ": world names must be strings");
            // One entry that is no string voids the whole list; dropping it alone would shift the
            // build positions of the worlds after it.
            s.buildList.clear();
            return false;
        }
        std::string name = w.get<std::string>();
        // A name is a file below "Worlds/": one that would leave it is refused.
        if (!Resources::safePath(name)) Log::error(file + ": world name \"" + name + "\" refused: it is no plain resource name");
        s.buildList.push_back(std::move(name));
    }
    if (auto it = doc.find("layers"); it != doc.end() && it->is_object()) {
        for (auto l = it->begin(); l != it->end(); ++l) {
            try {
                int index = std::stoi(l.key());
                if (l->is_string()) Layers::setName(index, l->get<std::string>());
            } catch (const std::exception&) {
                Log::warning(file + ": layer key \"" + l.key() + "\" is not a number");
            }
        }
    }
    return true;
}

const std::vector<std::string>& Worlds::buildList() {
    if (!st().buildListRead) loadBuildList();
    return st().buildList;
}

int Worlds::buildIndexOf(std::string_view name) {
    const auto& list = buildList();
    auto it = std::find(list.begin(), list.end(), name);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Checks nothing yet: an unknown name or a missing file turns into a failed load at the first
// advance.
std::shared_ptr<WorldLoad> Worlds::loadAsync(std::string_view name, LoadMode mode) {
    auto load = std::shared_ptr<WorldLoad>(new WorldLoad(std::string(name), mode, false));
    st().pending.push_back(load);
    return load;
}

std::shared_ptr<WorldLoad> Worlds::load(std::string_view name, LoadMode mode) {
    auto load = std::shared_ptr<WorldLoad>(new WorldLoad(std::string(name), mode, true));
    // A complete load goes ahead of asynchronous ones still building.
    st().pending.push_front(load);
    // Outside a frame the queue runs right here, so the caller normally gets a finished load whose
    // completed event has already been raised.
    if (!Engine::instance().inFrame()) advanceLoads();
    return load;
}

std::shared_ptr<WorldLoad> Worlds::load(int buildIndex, LoadMode mode) {
    const auto& list = buildList();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size())) {
        // This load is never queued. It fails on the spot, and since completed is raised inside
        // fail, the caller must look at failed() instead of waiting for the event.
        auto l = std::shared_ptr<WorldLoad>(new WorldLoad("#" + std::to_string(buildIndex), mode, true));
        l->fail("build position " + std::to_string(buildIndex) + " does not exist");
        return l;
    }
    return load(list[static_cast<std::size_t>(buildIndex)], mode);
}

void Worlds::advanceLoads() {
    auto& s = st();
    // Unload requests first.
    auto requests = std::move(s.unloadRequests);
    s.unloadRequests.clear();
    for (World* w : requests) {
        auto it = std::find_if(s.loaded.begin(), s.loaded.end(), [w](const auto& p) { return p.get() == w; });
        if (it == s.loaded.end()) continue;
        Engine::instance().notifyWorldUnloading(*w);
        for (GameObject* r : std::vector<GameObject*>(w->roots_)) GameObject::destroy(r);
    }
    if (!requests.empty()) {
        Engine::instance().processDestroyQueue();
        for (World* w : requests) w->loaded_ = false;
        // Objects are gone now; drop the empty worlds.
        std::erase_if(s.loaded, [&](const std::unique_ptr<World>& p) {
            // A requested world that still has roots stays in the list marked as not loaded, so
            // byName and the object walks pass over it.
            bool drop = std::find(requests.begin(), requests.end(), p.get()) != requests.end() && p->roots_.empty();
            if (drop && s.active == p.get()) s.active = nullptr;
            return drop;
        });
        if (!s.active && !s.loaded.empty()) s.active = s.loaded.front().get();
    }
    const int budget = Engine::instance().config().asyncObjectsPerFrame;
    // With an immediate load A ahead of asynchronous B and C, A completes and the loop goes on to
    // B. Whether B finishes or needs more time, the loop ends there and C waits for a later call.
    // A failed load leaves the queue like a finished one.
    while (!s.pending.empty()) {
        auto load = s.pending.front();
        bool blocking = load->advance(budget);
        if (blocking) break;
        s.pending.pop_front();
        // Only one asynchronous load finishes per frame; complete loads run through.
        if (!load->immediate_) break;
    }
}

void Worlds::activateLoad(WorldLoad& load) {
    auto& s = st();
    Engine& engine = Engine::instance();
    std::unique_ptr<World> world = std::move(load.staged_);
    if (load.mode_ == LoadMode::Single) {
        // Every other world dies with its objects (onDisable, onDestroy) before the new
        // world wakes; the persistent objects live in their own world and stay.
        std::vector<std::unique_ptr<World>> old;
        // Emptying the loaded list up front hides the dying worlds from lookups while their
        // handlers run; old keeps them allocated until the destroy queue has been worked off.
        old.swap(s.loaded);
        s.active = nullptr;
        for (auto& w : old) {
            w->loaded_ = false;
            engine.notifyWorldUnloading(*w);
            for (GameObject* r : std::vector<GameObject*>(w->roots_)) engine.queueDestroy(r);
        }
        engine.processDestroyQueue();
        // Objects created by onDestroy handlers in a dying world are dropped with it.
    }
    World* w = world.get();
    w->loaded_ = true;
    s.loaded.push_back(std::move(world));
    if (load.mode_ == LoadMode::Single || !s.active) s.active = w;
    // The load counts as done before its objects wake, so their handlers can already find this
    // world; completed waits until the roots have been activated.
    load.world_ = w;
    load.done_ = true;
    // Walks a copy, because a waking object may change roots_, for instance by moving itself to
    // the persistent world.
    for (GameObject* r : std::vector<GameObject*>(w->roots_)) {
        ObjectBuilder::makeReady(r);
        r->propagateActivation(true);
    }
    load.completed.invoke(load);
}

// Inside a frame only the request is recorded, and the world stays until advanceLoads runs. Null
// and the persistent world are ignored.
void Worlds::unload(World* world) {
    if (!world || world == st().persistent.get()) return;
    st().unloadRequests.push_back(world);
    if (!Engine::instance().inFrame()) {
        advanceLoads();
        Engine::instance().processDestroyQueue();
        std::erase_if(st().loaded, [](const std::unique_ptr<World>& p) { return !p->loaded_ && p->roots_.empty(); });
    }
}

World* Worlds::active() { return st().active; }

// Refuses a staged world, which is not marked loaded yet, and the persistent one, which is marked
// loaded but is not in the list.
bool Worlds::setActive(World* world) {
    auto& s = st();
    if (!world || !world->loaded_) return false;
    bool known = std::any_of(s.loaded.begin(), s.loaded.end(), [world](const auto& p) { return p.get() == world; });
    if (!known) return false;
    s.active = world;
    return true;
}

World* Worlds::byName(std::string_view name) {
    for (auto& w : st().loaded)
        if (w->loaded_ && w->name_ == name) return w.get();
    return nullptr;
}

bool Worlds::isLoaded(std::string_view name) { return byName(name) != nullptr; }

std::size_t Worlds::count() { return st().loaded.size(); }

World* Worlds::at(std::size_t index) { return index < st().loaded.size() ? st().loaded[index].get() : nullptr; }

std::vector<std::string> Worlds::loadedNames() {
    std::vector<std::string> out;
    for (auto& w : st().loaded)
        if (w->loaded_) out.push_back(w->name_);
    return out;
}

World* Worlds::createEmpty(std::string name) {
    auto& s = st();
    auto w = std::unique_ptr<World>(new World(std::move(name), -1));
    w->loaded_ = true;
    World* raw = w.get();
    s.loaded.push_back(std::move(w));
    if (!s.active) s.active = raw;
    return raw;
}

// Made on first need and kept out of the loaded list, which is why a Single load does not destroy
// it.
World* Worlds::persistent() {
    auto& s = st();
    if (!s.persistent) {
        s.persistent.reset(new World("DontDestroyOnLoad", -1));
        s.persistent->loaded_ = true;
    }
    return s.persistent.get();
}

void Worlds::dontDestroyOnLoad(GameObject* object) {
    if (!object || !object->alive()) return;
    GameObject* root = object->root();
    if (root != object) Log::warning("dontDestroyOnLoad: \"" + object->name() + "\" is not a root; its root \"" + root->name() + "\" is kept");
    World* p = persistent();
    if (root->world_ == p) return;
    // The root leaves the old list before it joins the new one: each world deletes its roots, so a
    // root in both would be deleted twice. addRoot marks only the root itself, and the recursive
    // call is there for its children.
    if (root->world_) root->world_->removeRoot(root);
    p->addRoot(root);
    root->setWorldRecursive(p);
}

// Goes depth first, parents before children, with the persistent world last; true from fn ends the
// walk. A destroyed object, or an inactive one unless asked for, hides its whole subtree.
void Worlds::forEachObjectUntil(const std::function<bool(GameObject&)>& fn, bool includeInactive) {
    auto& s = st();
    std::function<bool(GameObject*)> walk = [&](GameObject* o) {
        if (!o->alive()) return false;
        if (!includeInactive && !o->activeInHierarchy()) return false;
        if (fn(*o)) return true;
        // Indexes instead of iterators, here and below: fn may add children, roots or worlds, and
        // a growing vector would invalidate iterators.
        for (std::size_t i = 0; i < o->children().size(); ++i)
            if (walk(o->children()[i])) return true;
        return false;
    };
    auto worlds = [&](World* w) {
        if (!w) return false;
        for (std::size_t i = 0; i < w->roots_.size(); ++i)
            if (walk(w->roots_[i])) return true;
        return false;
    };
    for (std::size_t i = 0; i < s.loaded.size(); ++i)
        if (s.loaded[i]->loaded_ && worlds(s.loaded[i].get())) return;
    worlds(s.persistent.get());
}

void Worlds::forEachObject(const std::function<void(GameObject&)>& fn, bool includeInactive) {
    forEachObjectUntil([&](GameObject& o) {
        fn(o);
        return false;
    }, includeInactive);
}

// Without a slash the name matches at any depth. For "Car/Wheel/Bolt" only parentless objects
// named "Car" are tried, and findChild gets "Wheel/Bolt"; if that yields nothing active, the walk
// goes on to other roots of that name.
GameObject* Worlds::find(std::string_view nameOrPath) {
    if (nameOrPath.empty()) return nullptr;
    GameObject* found = nullptr;
    auto slash = nameOrPath.find('/');
    if (slash == std::string_view::npos) {
        forEachObjectUntil([&](GameObject& o) {
            if (o.name() == nameOrPath) found = &o;
            return found != nullptr;
        }, false);
        return found;
    }
    std::string_view first = nameOrPath.substr(0, slash);
    forEachObjectUntil([&](GameObject& o) {
        if (!o.parent() && o.name() == first) {
            GameObject* c = o.findChild(nameOrPath.substr(slash + 1));
            if (c && c->activeInHierarchy()) found = c;
        }
        return found != nullptr;
    }, false);
    return found;
}

// Compares the whole string, so a slash is just part of the name here, unlike in find.
GameObject* Worlds::findIncludingInactive(std::string_view name) {
    GameObject* found = nullptr;
    forEachObjectUntil([&](GameObject& o) {
        if (o.name() == name) found = &o;
        return found != nullptr;
    }, true);
    return found;
}

GameObject* Worlds::findWithTag(std::string_view tag) {
    GameObject* found = nullptr;
    forEachObjectUntil([&](GameObject& o) {
        if (o.tag() == tag) found = &o;
        return found != nullptr;
    }, false);
    return found;
}

std::vector<GameObject*> Worlds::findAllWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    forEachObject([&](GameObject& o) {
        if (o.tag() == tag) out.push_back(&o);
    }, false);
    return out;
}

std::size_t Worlds::pendingLoads() { return st().pending.size(); }

// Deletes the worlds and their roots directly, not through the destroy queue. The next use begins
// with empty state and reads the build list again.
void Worlds::shutdown() {
    delete statePtr();
    statePtr() = nullptr;
}

} // namespace Tolvane::Platform
