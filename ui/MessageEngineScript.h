#pragma once
// MessageEngineScript: see PageEngine.h.
#include "ui/PageEngine.h"
