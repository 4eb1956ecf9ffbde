#pragma once
// Adds sound's scenario commands and values (see the .cpp); called once at start-up.

namespace Tolvane::Platform {

void registerAudioScenario();

} // namespace Tolvane::Platform
