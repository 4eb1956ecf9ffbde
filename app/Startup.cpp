/*
 * Builds the start-up value that main passes to runGame: the systems, the ordered steps and a way
 * to make the front end. Building it runs none of the steps; they are stored as a label with a
 * function. The platform's steps stand first, then the links between the game's layers, then the
 * layers themselves, so a new step belongs after whatever it relies on.
 */
#include "app/Startup.h"

#include <memory>

#include "app/GameLinks.h"
#include "content/worlds/WorldScenario.h"
#include "core/SpineScenario.h"
#include "garage/GarageScenario.h"
#include "modes/pursuit/PursuitScenario.h"
#include "modes/traffic/TrafficGame.h"
#include "input/InputScenario.h"
#include "platform/ads/AdsScenario.h"
#include "platform/ads/Advertisement.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioScenario.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Resources.h"
#include "platform/frontend/SdlFrontEnd.h"
#include "platform/input/Input.h"
#include "platform/net/Network.h"
#include "platform/physics/Physics.h"
#include "platform/runner/AssetCheck.h"
#include "platform/tween/Tween.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiScenario.h"
#include "platform/vehicle/VehicleScenario.h"
#include "services/HouseAdverts.h"
#include "session/SessionScenario.h"
#include "ui/PageScenario.h"

namespace Tolvane::App {

Platform::Startup startup() {
    using namespace Platform;
    // Static because s.systems keeps their addresses after this function returns. A second call
    // would hand out the same two objects.
    static InputSystem input;
    static Net::NetworkSystem network;

    Startup s;
    // One system per frame phase; the frame calls them in the order of FramePhase
    // (docs/architecture.md, "One frame"), whatever their order here.
    s.systems = {
        &input,
        &network,
        &EventSystem::current(),
        &Tween::system(),
        &Physics::system(),
        &Audio::system(),
        &Ads::Advertisement::system(),
    };
    s.steps = {
        // The platform.
        {"platform/ui: scenario presses, the type command, sprites in the asset check", [] {
             // The picture check added below serves three extensions: it loads the file as a
             // Sprite and answers false when the load gives null.
             EventSystem::install();
             registerUiScenario();
             for (const char* ext : {".png", ".jpg", ".jpeg"})
                 addAssetKind(ext, [](const std::string& path) { return Resources::load<Sprite>(path) != nullptr; });
         }},
        {"platform/audio: scenario values, sounds in the asset check", [] {
             registerAudioScenario();
             // The check loads the sound as an AudioClip, so a file that exists but does not load
             // is reported as well.
             addAssetKind(".wav", [](const std::string& path) { return Resources::load<AudioClip>(path) != nullptr; });
         }},
        {"platform/vehicle: scenario values", registerCarScenario},
        {"platform/ads: scenario commands and values", Ads::registerAdsScenario},
        // The game's layers: first the calls that go up the layers, then each layer.
        {"game links: the calls that go up the layers", linkGameLayers},
        {"core: scenario commands and values of the game flow", registerSpineScenario},
        {"input: scenario values", registerInputScenario},
        {"services: house adverts", useHouseAdverts},
        {"ui: scenario values", Tolvane::UI::registerPageScenario},
        {"session: scenario values", registerSessionScenario},
        {"garage: scenario values", registerGarageScenario},
        {"modes/pursuit: scenario commands and values", registerPursuitScenario},
        {"modes/traffic: the traffic kit's game services, scenario commands and values", setUpTrafficGame},
        {"content: scenario commands of the worlds", registerWorldScenario},
    };
    // A factory, so no SdlFrontEnd exists until the caller asks for one; the unique_ptr then makes
    // the caller its owner.
    s.frontEnd = [] { return std::make_unique<SdlFrontEnd>(); };
    return s;
}

} // namespace Tolvane::App
