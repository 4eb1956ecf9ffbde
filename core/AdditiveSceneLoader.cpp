/*
 * Hands the component's three settings to a field visitor by name and registers the type as
 * "AdditiveSceneLoader".
 */
#include "core/AdditiveSceneLoader.h"

#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"

void AdditiveSceneLoader::visitFields(Tolvane::Platform::FieldVisitor& v) {
    v.field("scenesToUnload", scenesToUnload);
    v.field("sceneToLoad", sceneToLoad);
    v.field("isLoading", isLoading);
}

TOLVANE_COMPONENT(AdditiveSceneLoader, "AdditiveSceneLoader")
