#pragma once
// PageEngineScript: see PageEngine.h.
#include "ui/PageEngine.h"
