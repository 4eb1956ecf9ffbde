/*
 * Routes ownership questions to the bound client, or to the game's shared one when none is bound,
 * choosing anew on each call.
 */
#include "vehicles/NetworkView.h"

#include "platform/engine/Core.h"
#include "platform/net/Network.h"

namespace Tolvane {

Platform::Net::MultiplayerClient& NetworkView::client() const {
    return client_ ? *client_ : Platform::Net::Network::client();
}

int NetworkView::ownerActorNr() const {
    const auto* info = client().view(viewId);
    return info ? info->owner : 0;
}

bool NetworkView::isMine() const { return client().isMine(viewId); }

void NetworkView::visitFields(Platform::FieldVisitor& v) { v.field("viewId", viewId); }

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::NetworkView, "NetworkView")
