#pragma once
// The session controller of the Game world: one script, created with the world and
// destroyed with it. It builds the session of the game type recorded in the game
// manager: waits for the in-game menu, the game world and the start position,
// creates the player's car and shows the game UI; it also holds the lock of the
// driving controls and the pause of play.

#include <array>
#include <string_view>
#include <vector>

#include "platform/base/Event.h"
#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

namespace Tolvane::Platform {
class BicycleController;
class Template;
class AudioSource;
class AICarController;
} // namespace Tolvane::Platform

namespace Tolvane::Bicycle {
class BicyclePositionScript;
}

namespace Tolvane {

class PursuitLevelInfoScript;
namespace UI::GameUI {
class PursuitCameraAnimationScript;
}

class GameScript : public Platform::Component {
public:
    // The layer of the ground that ends a flight.
    static constexpr int kFlightEndLayer = 12;

    // Set in the world.
    Platform::Ref<Platform::GameObject> vehicleCamera;
    Platform::Ref<Platform::GameObject> charCamera;
    Platform::Ref<Platform::GameObject> pursuitManager;
    Platform::Ref<Platform::GameObject> policeHolder;
    // The pursuit's pieces of the Game world.
    Platform::Ref<PursuitLevelInfoScript> pursuitLevelInfoScript;
    Platform::Ref<UI::GameUI::PursuitCameraAnimationScript> policePursuitCameraScript;
    // Child i is the start of police car i (found by its tag in the pursuit world).
    Platform::Ref<Platform::GameObject> policePositionsHolder;
    // The siren of the last police car created.
    Platform::Ref<Platform::AudioSource> policeAudio;

    // The walking character's template ("Characters/" + the profile's character).
    Platform::Ref<Platform::Template> dynamicCharacter;
    Platform::Ref<Platform::GameObject> currentCharacter;
    // Hold flag of the online start sequence: while true the start waits.
    bool startGameStatus = false;
    // Raised by the online start sequence with the room's player count.
    static Platform::Event<int> startTimer;
    // Raised when a pursuit level is passed.
    static Platform::Event<> enterNewLevelAction;

    float _airTimeStart = 0, _airTimeStop = 0, _airTime = 0;
    bool _airTimerStarted = false;
    std::array<bool, 8> _wheelsInAir{true, true, true, true, true, true, true, true};
    bool _bodyIsTouchingGround = false;
    // The bicycle being ridden (none while driving or walking) and the stand it came from.
    Platform::Ref<Platform::BicycleController> currentBicycle;
    Platform::Ref<Bicycle::BicyclePositionScript> currentBicyclePosition;

    std::vector<Platform::Ref<Platform::GameObject>> startPositionArray;
    int startPosIndex = 0;
    std::vector<Platform::Ref<Platform::GameObject>> spawnPlaforms;

    // The driving controls: while closed the player cannot steer, accelerate or brake.
    static void openInputs();
    static void closeInputs();
    static bool inputsOpen();
    // Time scale 0 with true, 1 with false.
    static void pauseGame(bool state);

    void awake() override;
    void update() override;
    void onDestroy() override;
    void visitFields(Platform::FieldVisitor& v) override;

    // Online start sequence: waits for the hold flag, closes the inputs, waits 3 s of
    // game time and raises startTimer with the room's player count (ignoreThis unused).
    void checkGameStartStatus(int ignoreThis);
    // The player's network card at the start position of the room's player count
    // (the last one for players beyond it; in the arena the one kept from the last
    // game); a world without start positions logs it and the session stays on the
    // loader. Returns the start position taken, or -1.
    int spawnNetworkCard(int startPositionIndex);
    // The start position a player count takes among `positions` (the arena's kept
    // index first); -1 without positions.
    static int startPositionFor(int playerCount, int positions, bool arena, int& keptIndex);
    // The room's player count, for the start sequence (1 without a room).
    static int roomPlayerCount();

    // Air time of free driving: wheel flags (indices by wheel name, see wheelIndex),
    // the body flag, the measurement and its pay of 100 a second (halves to even).
    void wheelInAir(int wheelIndex);
    void wheelOnGround(int wheelIndex);
    void bodyTouchedGround() { _bodyIsTouchingGround = true; }
    void bodyStopedTouchingGround() { _bodyIsTouchingGround = false; }
    bool allWheelsInAir() const;
    void startAirTimer();
    void stopAirTimer();
    void giveMoney();
    // The flag index of a wheel object's name, -1 for a name that reports nothing.
    static int wheelIndex(std::string_view wheelName);
    // What a flight of `seconds` pays.
    static int airTimeMoney(float seconds);

    // Walking and riding. setCharacter(true, point) puts a walking character at the
    // point (facing by the y of the point's rotation quaternion alone) and switches to
    // the character camera; setCharacter(false) removes it and brings the vehicle
    // camera back. setBicycle swaps the character for a bicycle at the stand;
    // unsetBicycle leaves it, the stand moving to where it was left.
    void setCharacter(bool state, Platform::GameObject* playerPosition);
    void setBicycle(Bicycle::BicyclePositionScript* bicyclePosition);
    void unsetBicycle();
    // The rotation a new walking character gets from its placement's rotation.
    static Platform::Quaternion characterFacing(Platform::Quaternion placement);

    // Online results: a popup shown once, the pay or the loss, and the garage 3 s later.
    void showWinPopup(int ignorethis);
    void showLosePopup();

    // The pursuit flow: the set-up, the police of each level (held back until the
    // intro ends at the start of the chase), the new-level handling and the
    // level-failed sequence (police and car frozen, the lose popup after 0.5 s, the
    // garage 3 s later).
    Platform::Routine awakePursuitMode();
    Platform::Routine setupPoliceCar();
    Platform::Routine enableChasingCar(Platform::Ref<Platform::AICarController> aiController);
    void enterNewLevel();
    static void enterNewLevelActionInvoke();
    // The end of the pursuit intro (the countdown's camera): the siren sounds, the
    // car's camera comes back, the controls open and the countdown message goes.
    static void endPursuitIntro(GameScript* session);
    void levelFailedAction();
    Platform::Routine activateFailedLevelPopUp();
    // The police siren clip ("Sounds/policeSiren").
    static constexpr const char* kSirenClip = "Sounds/policeSiren";
    // The group of a pursuit world's pieces, switched on by the pursuit set-up.
    static constexpr const char* kPursuitPieces = "PursuitPieces";

    // The car the set-up created (none before it).
    Platform::GameObject* playerCar() const { return playerCar_.get(); }

private:
    Platform::Routine freeDrivingSetup();
    Platform::Routine startSequence();
    Platform::Routine goToGarage();
    // The wheel contact reports of the driven car, once a frame.
    void reportWheels();

    Platform::Ref<Platform::GameObject> playerCar_;
    bool resultShown_ = false;
    Platform::Subscription newLevelSub_;
    bool pursuitStarted_ = false;
};

} // namespace Tolvane
