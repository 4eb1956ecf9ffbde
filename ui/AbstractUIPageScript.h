#pragma once
// AbstractUIPageScript: see PageEngine.h.
#include "ui/PageEngine.h"
