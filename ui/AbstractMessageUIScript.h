#pragma once
// AbstractMessageUIScript: see PageEngine.h.
#include "ui/PageEngine.h"
