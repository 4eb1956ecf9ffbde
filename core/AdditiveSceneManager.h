#pragma once
// The Game world's loader: once the session controller has registered, it adds the
// game world of the game type and makes it the active world; canStart tells the
// session controller that the world is there.

#include "shared/Enums.h"
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace Tolvane {

class AdditiveSceneManager : public Platform::Component {
public:
    bool canStart = false;

    void awake() override;

    // The game world of the current game type (free driving: the stored saved world,
    // which also becomes the game manager's choosedSceneName).
    static Enums::GameWorlds chooseGameWorld();

private:
    Platform::Routine waitForSession();
    Platform::Routine addGameWorld(Enums::GameWorlds world);
};

} // namespace Tolvane
