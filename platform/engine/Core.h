#pragma once
// Everything a game script needs from the engine core.

#include "platform/base/Event.h"
#include "platform/base/Log.h"
#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/DataAsset.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Template.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
