// Every benchmark process links the game's layers as the start-up does
// (app/Startup.cpp), before its benchmarks run.
#include "app/GameLinks.h"

namespace {

[[maybe_unused]] const bool kLinked = [] {
    Tolvane::App::linkGameLayers();
    return true;
}();

} // namespace
