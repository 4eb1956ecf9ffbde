#pragma once
// UIEngineScript: see PageEngine.h.
#include "ui/PageEngine.h"
