#pragma once
// AbstractUIScript: see PageEngine.h.
#include "ui/PageEngine.h"
