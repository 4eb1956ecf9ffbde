/*
 * Shows a loading spinner and can hold back a world load that is already under way. asyncLoad has
 * to be set before LoadSceneAfterAnimation, which otherwise only logs a warning; its routine
 * blocks activation and then waits until the load is done, which EnableScene makes possible.
 */
#include "core/IntroLoader.h"

#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"

using namespace Tolvane::Platform;

void IntroLoader::visitFields(FieldVisitor& v) {
    v.field("sceneToLoad", sceneToLoad);
    v.field("loaderHolder", loaderHolder);
    v.field("loaderIcon", loaderIcon);
    v.field("speed", speed);
}

void IntroLoader::awake() {
    if (loaderHolder) loaderHolder->setActive(false);
}

void IntroLoader::update() {
    // Scaled by the frame time, so the rate does not depend on the frame rate: speed 90 and a 0.02
    // s frame turn the icon 1.8 degrees.
    if (loaderIcon) loaderIcon->rotate({0, 0, -speed * Time::deltaTime()});
}

void IntroLoader::enableLoader() {
    if (loaderHolder) loaderHolder->setActive(true);
}

void IntroLoader::EnableScene() {
    if (asyncLoad) asyncLoad->allowActivation(true);
}

void IntroLoader::LoadSceneAfterAnimation() {
    if (!asyncLoad) {
        Log::warning("IntroLoader: no pending world load to hold");
        return;
    }
    startRoutine(holdUntilLoaded());
}

Routine IntroLoader::holdUntilLoaded() {
    if (asyncLoad) asyncLoad->allowActivation(false);
    // asyncLoad is tested at each check, so clearing it during the wait ends the routine.
    co_await Wait::whileTrue([this] { return asyncLoad && !asyncLoad->isDone(); });
}

TOLVANE_COMPONENT(IntroLoader, "IntroLoader")
