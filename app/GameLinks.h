#pragma once
// Fills in the calls that go up the game's layers (core/GameLinks.h): the one place
// that knows the pursuit, the session controller, the cars and the garage's pages
// together. Run once by the start-up list (app/Startup.cpp) before any world loads.

namespace Tolvane::App {

void linkGameLayers();

} // namespace Tolvane::App
