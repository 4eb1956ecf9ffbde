#pragma once
// What tolvane-drive starts with, in one list: the engine's systems, then the start-up
// steps of the platform and of the game's layers in the order they run.

#include "platform/runner/Runner.h"

namespace Tolvane::App {

Platform::Startup startup();

} // namespace Tolvane::App
