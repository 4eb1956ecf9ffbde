#pragma once
// Class-wide requests of the customize pages (garage/CustomizePages.h) to the garage
// and the main menu: the garage answers the camera and the walking character, the
// main menu the home and the settings pages.

#include "platform/base/Event.h"
#include "shared/Enums.h"

namespace Tolvane::UI {

struct GarageRequests {
    static Platform::Event<Enums::GarageCameraState>& cameraState() {
        static Platform::Event<Enums::GarageCameraState> e;
        return e;
    }
    // Show (true) or hide the walking character and its camera.
    static Platform::Event<bool>& walkingCharacter() {
        static Platform::Event<bool> e;
        return e;
    }
    static Platform::Event<>& homePage() {
        static Platform::Event<> e;
        return e;
    }
    static Platform::Event<>& settingsPage() {
        static Platform::Event<> e;
        return e;
    }
};

} // namespace Tolvane::UI
