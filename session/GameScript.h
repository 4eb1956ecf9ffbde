#pragma once
// The session controller of the Game world. This is the start of the class: it
// registers itself with the game manager while it lives (so the world loader adds
// the game world) and offers the level-failed entry of the pursuit; the session
// set-up of each game type comes with the session.

#include "platform/engine/Component.h"

namespace Tolvane {

class GameScript : public Platform::Component {
public:
    void awake() override;
    void onDestroy() override;

    // The pursuit's level-failed sequence (freezes police and car, shows the lose
    // popup, returns to the garage); it comes with the pursuit flow of the session.
    void levelFailedAction();
};

} // namespace Tolvane
