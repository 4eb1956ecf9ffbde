#pragma once
// Every world change of the game. Main worlds (MainWorlds) replace every loaded
// world and are always reached through the PreLoader; a game world (GameWorlds) is
// added on top of the Game main world; a traffic world (TrafficSceneMode) replaces
// every loaded world directly. World names are the enumerator names.

#include <memory>

#include "shared/Enums.h"
#include "platform/engine/World.h"

namespace Tolvane {

class WorldManager {
public:
    // Marks "no main world": before the first request and after a traffic world.
    static constexpr int kNoMainWorld = 100;

    static WorldManager& instance();

    // The main world most recently requested (100 when none).
    Enums::MainWorlds currentMainWorld() const { return currentMainWorld_; }
    // The main world the PreLoader loads next.
    Enums::MainWorlds nextWorld = Enums::MainWorlds::Game;

    void loadPreloader(Enums::MainWorlds world);
    // Nothing (and no load) when the world is the current main world.
    std::shared_ptr<Platform::WorldLoad> loadMainWorld(Enums::MainWorlds world);
    std::shared_ptr<Platform::WorldLoad> loadNextWorld();
    std::shared_ptr<Platform::WorldLoad> loadGameWorld(Enums::GameWorlds world);
    std::shared_ptr<Platform::WorldLoad> loadTrafficWorld(Enums::TrafficSceneMode world);
    bool isGameWorldLoaded(Enums::GameWorlds world) const;
    void setActiveScene(Enums::GameWorlds world);
    // Loads the active world again by its build position, completely and replacing
    // every loaded world; currentMainWorld stays.
    void reloadCurrentWorld();

private:
    WorldManager() = default;
    Enums::MainWorlds currentMainWorld_ = static_cast<Enums::MainWorlds>(kNoMainWorld);
};

} // namespace Tolvane
