#pragma once
// The PreLoader world's script: one frame after the world opens it loads the main
// world that was asked for (WorldManager::nextWorld).

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace Tolvane {

class PreLoadingScript : public Platform::Component {
public:
    void start() override;

private:
    Platform::Routine loadAfterAFrame();
};

} // namespace Tolvane
