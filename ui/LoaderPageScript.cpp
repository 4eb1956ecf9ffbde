/*
 * Both loader components pass their circle to one shared function every frame, so the page and the
 * standalone circle turn at the same rate.
 */
#include "ui/LoaderPageScript.h"

#include "platform/engine/Core.h"
#include "platform/engine/Time.h"
#include "services/AdsController.h"
#include "services/SoundEffects.h"

namespace Tolvane::UI {

void turnLoaderCircle(Platform::GameObject* circle) {
    if (!circle) return;
    Platform::Vector3 e = circle->localEulerAngles();
    // Scaling by the frame's time keeps the speed independent of the frame rate: a 0.02 s frame
    // turns the circle by -10 degrees.
    e.z += -500.0f * Platform::Time::deltaTime();
    circle->localEulerAngles(e);
}

void LoaderPageScript::show() {
    AbstractUIScript::show();
    AdsController::hideBannerAd();
    SoundEffects::pauseAllSounds(true);
}

void LoaderPageScript::update() { turnLoaderCircle(loaderCircle.get()); }

void LoaderPageScript::visitFields(Platform::FieldVisitor& v) { v.field("loaderCircle", loaderCircle); }

void LoaderCyrcleScript::update() { turnLoaderCircle(loaderCircle.get()); }

void LoaderCyrcleScript::visitFields(Platform::FieldVisitor& v) { v.field("loaderCircle", loaderCircle); }

} // namespace Tolvane::UI

TOLVANE_COMPONENT(Tolvane::UI::LoaderPageScript, "LoaderPageScript")
TOLVANE_COMPONENT(Tolvane::UI::LoaderCyrcleScript, "LoaderCyrcleScript")
