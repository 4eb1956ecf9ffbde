#pragma once
// The network view of a network object: the view identifier the multiplayer client
// knows it by. Scripts on the object reach the client through it (the game's one
// client unless the view was bound to another, as a second player in a test).

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/net/MultiplayerClient.h"

namespace Tolvane {

class NetworkView : public Platform::Component {
public:
    std::int32_t viewId = 0;

    Platform::Net::MultiplayerClient& client() const;
    void bindClient(Platform::Net::MultiplayerClient* client) { client_ = client; }
    // Owner actor number (0: no owner, or the view is unknown to the client).
    int ownerActorNr() const;
    bool isMine() const;

    void visitFields(Platform::FieldVisitor& v) override;

private:
    Platform::Net::MultiplayerClient* client_ = nullptr;
};

} // namespace Tolvane
