/*
 * Turns enum values into world names and hands them to the engine's loader. A main world takes two
 * loads: loadPreloader stores the target and opens the PreLoader, whose script then calls
 * loadNextWorld. currentMainWorld_ records the request, not the finished load. The loading methods
 * return null when they start nothing, so their result needs a test.
 */
#include "core/WorldManager.h"

#include <string>

#include "platform/base/Log.h"

namespace Tolvane {

using Platform::LoadMode;
using Platform::Log;
using Platform::Worlds;

WorldManager& WorldManager::instance() {
    // Created on first use and never deleted, so it stays usable while other static objects are
    // destroyed at exit.
    static WorldManager* manager = new WorldManager();
    return *manager;
}

void WorldManager::loadPreloader(Enums::MainWorlds world) {
    // Stored before the load, so the target is ready when the PreLoader's script asks for it. If
    // the PreLoader is already current, no new load starts but the new target still replaces the
    // old one.
    nextWorld = world;
    loadMainWorld(Enums::MainWorlds::PreLoader);
}

std::shared_ptr<Platform::WorldLoad> WorldManager::loadMainWorld(Enums::MainWorlds world) {
    if (world == currentMainWorld_) return nullptr;
    std::string_view name = Enums::enumName(world);
    if (name.empty()) {
        Log::error("loadMainWorld: " + std::to_string(Enums::value(world)) + " is not a main world");
        return nullptr;
    }
    // Set only after the name check, so a bad value leaves the record as it was.
    currentMainWorld_ = world;
    return Worlds::loadAsync(name, LoadMode::Single);
}

std::shared_ptr<Platform::WorldLoad> WorldManager::loadNextWorld() { return loadMainWorld(nextWorld); }

std::shared_ptr<Platform::WorldLoad> WorldManager::loadGameWorld(Enums::GameWorlds world) {
    std::string_view name = Enums::enumName(world);
    if (name.empty()) {
        Log::error("loadGameWorld: " + std::to_string(Enums::value(world)) + " is not a game world");
        return nullptr;
    }
    return Worlds::loadAsync(name, LoadMode::Additive);
}

std::shared_ptr<Platform::WorldLoad> WorldManager::loadTrafficWorld(Enums::TrafficSceneMode world) {
    // A traffic world replaces the main world, so the mark is cleared; otherwise a later request
    // for that same main world would be skipped as already current.
    currentMainWorld_ = static_cast<Enums::MainWorlds>(kNoMainWorld);
    std::string_view name = Enums::enumName(world);
    if (name.empty()) {
        Log::error("loadTrafficWorld: " + std::to_string(Enums::value(world)) + " is not a traffic world");
        return nullptr;
    }
    return Worlds::loadAsync(name, LoadMode::Single);
}

bool WorldManager::isGameWorldLoaded(Enums::GameWorlds world) const {
    std::string_view name = Enums::enumName(world);
    return !name.empty() && Worlds::isLoaded(name);
}

void WorldManager::setActiveScene(Enums::GameWorlds world) {
    std::string_view name = Enums::enumName(world);
    if (!Worlds::setActive(Worlds::byName(name)))
        Log::warning("setActiveScene: world " + std::string(name) + " is not loaded");
}

void WorldManager::reloadCurrentWorld() {
    Platform::World* active = Worlds::active();
    if (!active || active->buildIndex() < 0) {
        Log::warning("reloadCurrentWorld: no world of the build is active");
        return;
    }
    Worlds::load(active->buildIndex(), LoadMode::Single);
}

} // namespace Tolvane
