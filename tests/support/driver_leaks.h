#pragma once
// Leak-checker suppressions for what the windowing, OpenGL and sound drivers keep
// until the process ends (SDL, the GL dispatch and Mesa, X11, ALSA). Only stacks that
// pass through those libraries are ignored; the game's own leaks are still reported.

namespace Tolvane::Testing {

inline const char* driverLeakSuppressions() {
    return "leak:libSDL2\n"
           "leak:libGLdispatch\n"
           "leak:libGLX\n"
           "leak:libEGL\n"
           "leak:libGLESv2\n"
           "leak:libgallium\n"
           "leak:_dri.so\n"
           "leak:libLLVM\n"
           "leak:libX11\n"
           "leak:libxcb\n"
           "leak:libdbus\n"
           "leak:libasound\n"
           "leak:libpulse\n";
}

// Keeps every library loaded now in memory for the rest of the process, so that the
// leak report can still name the driver a leaked block came from after the driver
// was closed.
void pinLoadedLibraries();

} // namespace Tolvane::Testing
