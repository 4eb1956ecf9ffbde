#pragma once
// SoundManager: see SoundEffects.h.
#include "services/SoundEffects.h"
