#pragma once
// The script on a car's network object that ties the network view to the car model
// it drives or mirrors: health, the destroyed flag, the car's remote calls and the
// view's stream.

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/net/MultiplayerClient.h"
#include "vehicles/NetworkView.h"

namespace Tolvane {

class AbstractBehaviourScript : public Platform::Component,
                                public Platform::Net::RemoteCallTable,
                                public Platform::Net::StreamObserver {
public:
    float health = 100;
    bool isDestroyed = false;
    Platform::Ref<NetworkView> networkView;
    Platform::Ref<Platform::GameObject> synchronisableObject;

    AbstractBehaviourScript();

    // 1. on creation: takes the view and registers the car's remote calls.
    void awake() override;
    // 2. before the first frame.
    void start() override {}
    // 3.
    virtual void receiveDamage(float damage, int strikerId, const Platform::Net::MessageInfo& senderInfo);
    // 4. destroys the car model.
    virtual void clearVehicleFromScene();
    // 5. sets isDestroyed.
    virtual void doDeath(int strikerId, const Platform::Net::MessageInfo& senderInfo);
    // 6. the view's stream (write on the owner, read elsewhere).
    void onSerializeView(Platform::Net::NetStream& stream, const Platform::Net::MessageInfo& info) override;

    // Closes the session's inputs and sends "startTimer" to all through this car's view.
    void runTimer(int ignoreThis);
    // Closes the session's inputs and sends "showLosePopup" to the others.
    void showLosePopup(int ignoreThis);
    // Hides the room from the room list when this car's owner is the master client.
    void closeRoom();

    // The client this car's view belongs to.
    Platform::Net::MultiplayerClient& client() const;
    int viewId() const { return networkView ? networkView->viewId : 0; }

    void onDestroy() override;

protected:
    bool fromOwnView(const Platform::Net::MessageInfo& info) const { return info.viewId == viewId(); }
    // The "startTimer" and "showLosePopup" handlers of the concrete scripts.
    void lockControlsAndShowCountdown();
    void showOnlineLosePopup();

private:
    int registeredView_ = 0;
    Platform::Net::MultiplayerClient* registeredClient_ = nullptr;
};

} // namespace Tolvane
