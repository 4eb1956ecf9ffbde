/*
 * Keeps one ENet connection to a room server and mirrors the room it has joined: players, network
 * objects, and the views that address them. The game has to call service() regularly; it takes in
 * events, lets handleMessage update the mirror and call the listeners, and then handles timeouts,
 * pings and outgoing streams. Most requests only check the state and send, and the mirror changes
 * when the server's message arrives. Creating and destroying objects takes effect here at once. A
 * view's controller is its owner or, without one, the master client, and only the controller
 * writes the view's stream.
 */
#include "platform/net/MultiplayerClient.h"

#include "platform/base/Log.h"
#include "platform/net/RoomServer.h"
#include "platform/net/Wire.h"

#include <enet/enet.h>

#include <algorithm>
#include <random>

namespace Tolvane::Platform::Net {

namespace {

// Joins the call operators of several lambdas in one overload set, so that std::visit picks the
// lambda by message type. A message type that no lambda accepts fails to compile, which keeps
// handleMessage complete when the protocol grows.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

constexpr std::size_t kMaxStreamPacket = 1100; // stays under the ENet MTU
// How long service() waits for the other side to confirm a disconnect before it drops the peer
// itself.
constexpr std::uint32_t kDisconnectGraceMs = 1000;

// Two 32-bit draws fill one 64-bit number. The text is always the letter and 16 hex digits, 17
// characters and the terminator, so it fits the 24-byte buffer.
std::string freshUserId() {
    std::random_device rd;
    std::uint64_t v = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    char buf[24];
    std::snprintf(buf, sizeof buf, "u%016llx", static_cast<unsigned long long>(v));
    return buf;
}

std::string typeList(const ValueList& args) {
    std::string s;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) s += ", ";
        s += valueTypeName(args[i].type());
    }
    return "(" + s + ")";
}

} // namespace

std::string_view clientStateName(ClientState state) {
    switch (state) {
    case ClientState::Disconnected: return "disconnected";
    case ClientState::Connecting: return "connecting";
    case ClientState::Authenticating: return "authenticating";
    case ClientState::ConnectedToMaster: return "connected";
    case ClientState::Joining: return "joining";
    case ClientState::Joined: return "joined";
    case ClientState::Leaving: return "leaving";
    case ClientState::Disconnecting: return "disconnecting";
    }
    return "?";
}

// Inactive players stay in the list but are not counted: three entries with one inactive give 2.
// serializeViews relies on this to stay silent when nobody else is active.
int Room::playerCount() const {
    int n = 0;
    for (const auto& p : players) n += p.isInactive ? 0 : 1;
    return n;
}

// The pointer leads into the players vector, so it holds only until a player is added or removed.
// That is why the message handlers copy a Player before they call listeners. Null means that no
// entry has this actor number.
const Player* Room::player(int actor) const {
    for (const auto& p : players)
        if (p.actorNumber == actor) return &p;
    return nullptr;
}

Player* Room::player(int actor) {
    for (auto& p : players)
        if (p.actorNumber == actor) return &p;
    return nullptr;
}

void RemoteCallTable::mismatch(const std::string& name, const ValueList& args,
                               std::initializer_list<ValueType> expected) {
    std::string want;
    for (auto t : expected) want += (want.empty() ? "" : ", ") + std::string(valueTypeName(t));
    Log::warning("net: remote call \"" + name + "\" dropped: arguments " + typeList(args) + ", expected (" + want + ")");
}

// False means that this table has no handler of that name, or that the handler itself returned
// false. dispatchRemoteCall warns when no target of the view returns true.
bool RemoteCallTable::onRemoteCall(const std::string& name, const ValueList& args, const MessageInfo& info) {
    auto it = handlers_.find(name);
    if (it == handlers_.end()) return false;
    auto fn = it->second; // the handler may remove itself
    return fn(args, info);
}

// ---------------------------------------------------------------------------

MultiplayerClient::MultiplayerClient(ClientSettings settings)
    : settings_(std::move(settings)), epoch_(std::chrono::steady_clock::now()) {
    // The made-up id lasts as long as the client, because connect(settings) carries the present id
    // over when the new settings leave it empty.
    if (settings_.userId.empty()) settings_.userId = freshUserId();
}

// Leaves without calling the listeners or the object handler. The peer lives inside the host, so
// the goodbye has to go out before the host is destroyed.
MultiplayerClient::~MultiplayerClient() {
    if (peer_ && state_ != ClientState::Disconnected) enet_peer_disconnect_now(peer_, 0);
    if (host_) enet_host_destroy(host_);
}

// Milliseconds since the client was built. The clock is steady, so a change of the system time
// does not disturb the deadlines, pings and stream times, which are all kept on this scale.
int MultiplayerClient::localTime() const {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - epoch_).count());
}

// The server's clock as estimated from Welcome, Pong and JoinedRoom. With a local time of 5000 and
// an offset of 120000 the result is 125000. The sum is formed in 64 bits and then cut to the 32
// bits that the messages carry.
std::uint32_t MultiplayerClient::serverTimestamp() const {
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(localTime()) + clockOffset_);
}

// Null and repeated listeners are ignored, so each hears an event once. The client does not own
// them; a listener must be removed before it is destroyed.
void MultiplayerClient::addListener(ClientListener* listener) {
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void MultiplayerClient::removeListener(ClientListener* listener) { std::erase(listeners_, listener); }

template <class F>
void MultiplayerClient::emit(F&& f) {
    // Callbacks may add or remove listeners, so the loop walks a copy and checks each entry
    // against the current list. A listener removed by an earlier callback is skipped, and one
    // added meanwhile first hears the next event.
    auto snapshot = listeners_;
    for (ClientListener* l : snapshot)
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) f(*l);
}

bool MultiplayerClient::isConnectedAndReady() const {
    // Joining and Leaving count as ready, so pings go on while the server works on such a request.
    // Authenticating does not count, because the server has not sent its Welcome yet.
    return state_ == ClientState::ConnectedToMaster || state_ == ClientState::Joining ||
           state_ == ClientState::Joined || state_ == ClientState::Leaving;
}

// ---- connection ----

bool MultiplayerClient::connect(const ClientSettings& settings) {
    // Saved before the settings are replaced, so that a caller who gives no user id keeps the
    // identity used so far.
    std::string userId = settings_.userId;
    settings_ = settings;
    if (settings_.userId.empty()) settings_.userId = userId;
    return connect();
}

bool MultiplayerClient::connect() {
    if (state_ == ClientState::Disconnecting && peer_) {
        // A disconnect still in progress: finish it now so that a new connection can start.
        enet_peer_disconnect_now(peer_, 0);
        finishDisconnect(DisconnectCause::DisconnectByClient);
    }
    if (state_ != ClientState::Disconnected) {
        Log::warning("net: connect ignored: the client is " + std::string(clientStateName(state_)));
        return false;
    }
    if (host_) {
        enet_host_destroy(host_);
        host_ = nullptr;
    }
    if (!ensureEnet()) return false;
    ENetAddress addr{};
    if (enet_address_set_host(&addr, settings_.host.c_str()) != 0) {
        Log::error("net: cannot resolve the server address \"" + settings_.host + "\"");
        return false;
    }
    addr.port = settings_.port;
    host_ = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    if (!host_) {
        Log::error("net: cannot open a socket");
        return false;
    }
    // Four MiB, 4194304 bytes. ENet refuses packets larger than this in both directions.
    host_->maximumPacketSize = 4 * 1024 * 1024;
    peer_ = enet_host_connect(host_, &addr, kChannelCount, connectData());
    if (!peer_) {
        Log::error("net: cannot start connecting to " + settings_.host + ":" + std::to_string(settings_.port));
        enet_host_destroy(host_);
        host_ = nullptr;
        return false;
    }
    // A limit of 0 selects ENet's default. With minimum and maximum equal, a peer that leaves
    // reliable packets unacknowledged is dropped after this one fixed time, whatever the round
    // trip.
    enet_peer_timeout(peer_, 0, settings_.disconnectTimeoutMs, settings_.disconnectTimeoutMs);
    state_ = ClientState::Connecting;
    everConnected_ = false;
    disconnectRequested_ = false;
    // The causes and the reason text of the previous connection are cleared, since they would
    // otherwise be reported for the next disconnect.
    pendingCause_ = DisconnectCause::None;
    refusedCause_ = DisconnectCause::None;
    lastReason_.clear();
    clockKnown_ = false;
    // One deadline covers both opening the connection and the wait for Welcome; the ENet connect
    // event does not extend it.
    deadline_ = localTime() + static_cast<int>(settings_.connectTimeoutMs);
    Log::debug("net: connecting to " + settings_.host + ":" + std::to_string(settings_.port));
    return true;
}

void MultiplayerClient::disconnect() {
    // A second call changes nothing, so the grace period is not started again. In both cases below
    // the listeners hear of the end later and not from within this call.
    if (state_ == ClientState::Disconnected || state_ == ClientState::Disconnecting) return;
    disconnectRequested_ = true;
    if (!everConnected_) {
        // Nothing to say goodbye to yet.
        if (peer_) enet_peer_reset(peer_);
        pendingCause_ = DisconnectCause::DisconnectByClient;
        state_ = ClientState::Disconnecting;
        return;
    }
    enet_peer_disconnect(peer_, 0);
    state_ = ClientState::Disconnecting;
    deadline_ = localTime() + static_cast<int>(kDisconnectGraceMs);
}

void MultiplayerClient::finishDisconnect(DisconnectCause cause) {
    // Several paths in service() can reach this point for one connection; the first one wins and
    // the listeners are told once.
    if (state_ == ClientState::Disconnected) return;
    lastCause_ = cause;
    // The state changes before the callbacks, so a listener that sends or disconnects from there
    // finds the client already disconnected. The host is only marked here, because this may run
    // inside the event loop in service(), which is still using it.
    state_ = ClientState::Disconnected;
    peer_ = nullptr;
    destroyHost_ = true;
    inLobby_ = false;
    if (cause != DisconnectCause::DisconnectByClient)
        Log::info("net: disconnected (" + std::string(disconnectCauseName(cause)) + ")" +
                  (lastReason_.empty() ? "" : ": " + lastReason_));
    // The room is still readable while the listeners hear of the disconnect.
    emit([&](ClientListener& l) { l.onDisconnected(cause); });
    closeRoom(true);
}

void MultiplayerClient::service() {
    if (!host_) return;
    ENetEvent ev;
    // A callback may end the connection in the middle of the loop, so both conditions are tested
    // again before each event. The zero timeout makes ENet return at once, and the game's frame is
    // not held up.
    while (host_ && !destroyHost_ && enet_host_service(host_, &ev, 0) > 0) {
        switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT:
            // Set before Hello goes out, because send() refuses everything until this flag is
            // true. The rejoin token is the one that an earlier Welcome brought.
            everConnected_ = true;
            state_ = ClientState::Authenticating;
            send(Msg::Hello{kProtocolVersion, settings_.appId, settings_.gameVersion, settings_.userId,
                            settings_.nickname, rejoinToken_});
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            traffic_.packetsIn++;
            traffic_.bytesIn += ev.packet->dataLength;
            if (ev.channelID == kChannelReliable) lastAckTime_ = localTime();
            if (!forEachServerMessage({ev.packet->data, ev.packet->dataLength},
                                      [&](std::span<const std::uint8_t> one) {
                                          // A message may end the connection: the rest of the batch is moot.
                                          if (host_ && !destroyHost_) handleMessage(ev.channelID, one.data(), one.size());
                                      })) {
                traffic_.malformedIn++;
                Log::warning("net: dropped the rest of a broken batch from the server");
            }
            // A received packet belongs to the receiver. The spans handed to handleMessage point
            // into it, so nothing may hold on to them past this line.
            enet_packet_destroy(ev.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT: {
            // The most certain source decides: our own request, then a known cause in the
            // disconnect data, then an earlier refusal message. With none of these, a connection
            // that once stood has timed out and any other has failed. Data of 0 after a successful
            // connect and without a refusal therefore gives ClientTimeout.
            DisconnectCause cause;
            if (disconnectRequested_) cause = DisconnectCause::DisconnectByClient;
            else if (ev.data != 0 && ev.data <= static_cast<std::uint32_t>(DisconnectCause::ProtocolViolation))
                cause = static_cast<DisconnectCause>(ev.data);
            else if (refusedCause_ != DisconnectCause::None) cause = refusedCause_;
            else cause = everConnected_ ? DisconnectCause::ClientTimeout : DisconnectCause::ConnectFailed;
            finishDisconnect(cause);
            break;
        }
        default: break;
        }
    }
    int now = localTime();
    if (pendingCause_ != DisconnectCause::None) {
        auto cause = pendingCause_;
        pendingCause_ = DisconnectCause::None;
        finishDisconnect(cause);
    }
    // The comparison is strict: a connect at 1000 with a timeout of 5000 sets the deadline to 6000
    // and fails from 6001 on. finishDisconnect changes the state, so the check for Disconnecting
    // below does not fire as well.
    if ((state_ == ClientState::Connecting || state_ == ClientState::Authenticating) && now > deadline_) {
        Log::warning("net: no answer from " + settings_.host + ":" + std::to_string(settings_.port));
        if (peer_) enet_peer_reset(peer_);
        finishDisconnect(DisconnectCause::ConnectFailed);
    }
    if (state_ == ClientState::Disconnecting && now > deadline_) {
        if (peer_) enet_peer_reset(peer_);
        finishDisconnect(DisconnectCause::DisconnectByClient);
    }
    if (isConnectedAndReady()) {
        if (now >= nextPing_) sendPing();
        if (inRoom() && now >= nextSerialize_) {
            int rate = std::max(1, settings_.serializationRate);
            // A rate of 20 gives 50 ms between streams, and a rate of 0 or less is treated as 1
            // per second. The next time counts from now and not from the missed one, so a long
            // frame is followed by one stream and not by a burst.
            nextSerialize_ = now + 1000 / rate;
            serializeViews();
        }
    }
    // Sends what this call has queued right away; otherwise it would wait for the next service().
    if (host_ && !destroyHost_) enet_host_flush(host_);
    if (destroyHost_ && host_) {
        enet_host_destroy(host_);
        host_ = nullptr;
        destroyHost_ = false;
    }
}

bool MultiplayerClient::send(const ClientMessage& m, std::uint8_t channel) {
    // The client may send from the ENet connect event until a disconnect begins. True from this
    // method means that ENet has queued the packet, not that the server agreed to the request.
    if (!peer_ || !everConnected_ || state_ == ClientState::Disconnecting || state_ == ClientState::Disconnected)
        return false;
    encodeInto(m, buffer_);
    // Only the stream channel can go out unreliably, and only when the settings do not ask for
    // reliable streams. ENet still drops unreliable packets that arrive late, so old state does
    // not overwrite newer state.
    std::uint32_t flags = channel == kChannelStream && !settings_.reliableStreams ? 0 : ENET_PACKET_FLAG_RELIABLE;
    ENetPacket* p = enet_packet_create(buffer_.data(), buffer_.size(), flags);
    if (enet_peer_send(peer_, channel, p) < 0) {
        // ENet takes the packet over only when the send succeeds; after a failure it has to be
        // freed here. The packet holds its own copy of the bytes, so buffer_ can be used again for
        // the next message.
        enet_packet_destroy(p);
        return false;
    }
    traffic_.packetsOut++;
    traffic_.bytesOut += buffer_.size();
    return true;
}

void MultiplayerClient::sendPing() {
    // At least 10 ms lie between pings, even if the settings say 0. The message carries the local
    // time, which comes back in Pong and gives the round trip without a table of open pings.
    nextPing_ = localTime() + static_cast<int>(std::max<std::uint32_t>(settings_.pingIntervalMs, 10));
    send(Msg::Ping{static_cast<std::uint32_t>(localTime())});
}

// ---- incoming ----

void MultiplayerClient::handleMessage(std::uint8_t channel, const std::uint8_t* data, std::size_t size) {
    // The handlers below change the client's state first and call out afterwards, so a callback
    // can query the client and see the new state. A callback can also change that state, which is
    // why objects, views and room_ are looked up again after one.
    auto decoded = decodeServerMessage({data, size});
    if (!decoded) {
        traffic_.malformedIn++;
        Log::warning("net: dropped a malformed message from the server: " + decoded.error);
        return;
    }
    (void)channel;
    std::visit(
        Overloaded{
            [&](Msg::RefusedMsg& m) {
                lastReason_ = m.reason;
                // Only a known, non-zero cause is kept. It is used when the disconnect event
                // arrives without a usable cause of its own.
                if (m.cause != 0 && m.cause <= static_cast<std::uint16_t>(DisconnectCause::ProtocolViolation))
                    refusedCause_ = static_cast<DisconnectCause>(m.cause);
                Log::warning("net: the server refused the connection: " + m.reason);
            },
            [&](Msg::Welcome& m) {
                // A Welcome that arrives after disconnect() or after the deadline must not bring
                // the client back to the connected state.
                if (state_ != ClientState::Authenticating) return;
                // The server's time is taken to be half a round trip old. Server time 100000, a
                // round trip of 40 and a local time of 3000 give an offset of 97020.
                clockOffset_ = static_cast<std::int64_t>(m.serverTime) + peer_->roundTripTime / 2 - localTime();
                clockKnown_ = true;
                if (!m.rejoinToken.empty()) rejoinToken_ = m.rejoinToken;
                state_ = ClientState::ConnectedToMaster;
                sendPing();
                emit([](ClientListener& l) { l.onConnectedToMaster(); });
            },
            [&](Msg::Pong& m) {
                int now = localTime();
                // The subtraction uses our own clock at both ends, so the round trip does not
                // depend on the server's time.
                int rtt = std::max(0, now - static_cast<int>(m.clientTime));
                // A new offset enters with a quarter of the weight: 1000 and a fresh 1040 give
                // 1010. Slow exchanges are left out; with rtt_ at 50, a reply that took more than
                // 102 ms does not move the clock.
                std::int64_t offset = static_cast<std::int64_t>(m.serverTime) + rtt / 2 - now;
                // Keep the estimate from the quicker exchanges: their midpoint is the surer one.
                if (!clockKnown_ || rtt <= rtt_ * 2 + 2) clockOffset_ = clockKnown_ ? (clockOffset_ * 3 + offset) / 4 : offset;
                clockKnown_ = true;
                // The first sample is taken whole and later ones count for an eighth: 50 followed
                // by 90 gives 55.
                rtt_ = rtt_ == 0 ? rtt : (rtt_ * 7 + rtt) / 8;
            },
            [&](Msg::JoinedLobby& m) {
                inLobby_ = true;
                lobby_ = m.lobby;
                emit([](ClientListener& l) { l.onJoinedLobby(); });
            },
            [&](Msg::LeftLobby&) {
                inLobby_ = false;
                emit([](ClientListener& l) { l.onLeftLobby(); });
            },
            [&](Msg::OperationFailed& m) {
                // Goes back to ConnectedToMaster before the callback, so a listener can call
                // createRoom straight from onJoinRandomFailed; in the Joining state it would be
                // refused.
                if (state_ == ClientState::Joining) state_ = ClientState::ConnectedToMaster;
                short code = m.code;
                switch (m.op) {
                case Operation::JoinRandomRoom: emit([&](ClientListener& l) { l.onJoinRandomFailed(code, m.message); }); break;
                case Operation::CreateRoom: emit([&](ClientListener& l) { l.onCreateRoomFailed(code, m.message); }); break;
                case Operation::JoinRoom: emit([&](ClientListener& l) { l.onJoinRoomFailed(code, m.message); }); break;
                default: Log::warning("net: operation failed (" + std::to_string(code) + "): " + m.message); break;
                }
            },
            [&](Msg::JoinedRoom& m) {
                // Clears what is left of an earlier room, reporting its objects as destroyed,
                // before the new one is filled in. Registered scene views survive this.
                closeRoom(true);
                auto room = std::make_unique<Room>();
                room->name = m.name;
                room->lobby = m.lobby;
                room->options = m.options;
                room->isOpen = m.options.isOpen;
                room->isVisible = m.options.isVisible;
                room->masterClientId = m.master;
                for (auto& p : m.players) {
                    Player pl;
                    pl.actorNumber = p.actor;
                    pl.nickname = p.nickname;
                    pl.userId = p.userId;
                    pl.isInactive = p.inactive;
                    pl.isLocal = p.actor == m.localActor;
                    pl.isMasterClient = p.actor == m.master;
                    pl.customProperties = std::move(p.properties);
                    room->players.push_back(std::move(pl));
                }
                // The room has to be in place before addObject runs, because controllerFor reads
                // the master client from it.
                room_ = std::move(room);
                localActor_ = m.localActor;
                inLobby_ = false;
                state_ = ClientState::Joined;
                // The actor number gives a new range of view ids, so counting starts again at its
                // beginning.
                nextViewNumber_ = 1;
                clockOffset_ = static_cast<std::int64_t>(m.serverTime) + rtt_ / 2 - localTime();
                // The views of the objects are known before the callbacks run, so that
                // new view ids do not collide; the objects are reported after them.
                std::vector<int> replay;
                for (auto& o : m.objects) {
                    NetworkObject obj;
                    obj.prefab = o.prefab;
                    obj.position = o.position;
                    obj.rotation = o.rotation;
                    obj.group = o.group;
                    for (auto id : o.viewIds) obj.viewIds.push_back(static_cast<int>(id));
                    obj.creator = o.creator;
                    obj.data = std::move(o.data);
                    obj.serverTimestamp = o.serverTime;
                    // Ids are collected instead of pointers, because the callbacks further down
                    // may remove objects. The id is read before the object is moved away.
                    replay.push_back(obj.id());
                    addObject(std::move(obj));
                }
                sceneOwners_.clear();
                // Creators are the default owners, so this list corrects them. An owner of a low
                // id that is no known object view is kept in sceneOwners_ until the scene
                // registers that view.
                for (const auto& o : m.owners) {
                    auto it = views_.find(static_cast<int>(o.viewId));
                    if (it != views_.end() && !it->second.info.isSceneView) it->second.info.owner = o.owner;
                    else if (o.viewId < static_cast<std::uint32_t>(kViewsPerPlayer)) sceneOwners_[static_cast<int>(o.viewId)] = o.owner;
                }
                // closeRoom set the owners of the scene views to 0; registering them again picks
                // up those just received. The ids are already in sceneViews_, so the call adds
                // none to the list being walked.
                for (int id : sceneViews_) registerSceneView(id);
                refreshControllers();
                // Whoever made the room hears onCreatedRoom first and then onJoinedRoom, like
                // everyone else who joins.
                if (m.created) emit([](ClientListener& l) { l.onCreatedRoom(); });
                emit([](ClientListener& l) { l.onJoinedRoom(); });
                for (int id : replay) {
                    // An earlier callback may have destroyed this object or closed the room, so
                    // each id is looked up afresh.
                    auto it = objects_.find(id);
                    if (it != objects_.end() && objectHandler_) objectHandler_->onInstantiate(it->second);
                }
            },
            [&](Msg::LeftRoom&) {
                closeRoom(true);
                // Joined is accepted too, so a LeftRoom that was not asked for also brings the
                // client back. A disconnect in progress keeps its own state.
                if (state_ == ClientState::Leaving || state_ == ClientState::Joined) state_ = ClientState::ConnectedToMaster;
                emit([](ClientListener& l) { l.onLeftRoom(); });
            },
            [&](Msg::PlayerEntered& m) {
                if (!room_) return;
                // An actor number already listed is overwritten in place, as when an inactive
                // player comes back.
                Player* existing = room_->player(m.player.actor);
                Player pl;
                pl.actorNumber = m.player.actor;
                pl.nickname = m.player.nickname;
                pl.userId = m.player.userId;
                pl.isMasterClient = m.player.actor == room_->masterClientId;
                pl.customProperties = std::move(m.player.properties);
                if (existing) *existing = pl;
                else {
                    // Keeps the list in ascending actor order: a new 3 among 1, 2 and 5 goes in
                    // before the 5.
                    auto pos = std::find_if(room_->players.begin(), room_->players.end(),
                                            [&](const Player& q) { return q.actorNumber > pl.actorNumber; });
                    room_->players.insert(pos, pl);
                }
                const Player copy = pl;
                emit([&](ClientListener& l) { l.onPlayerEnteredRoom(copy); });
            },
            [&](Msg::PlayerLeft& m) {
                if (!room_) return;
                Player* p = room_->player(m.actor);
                if (!p) return;
                // Copied before the entry may be erased, since p would then point at another
                // player or past the end.
                Player copy = *p;
                copy.isInactive = m.inactive;
                if (m.inactive) p->isInactive = true;
                else std::erase_if(room_->players, [&](const Player& q) { return q.actorNumber == m.actor; });
                // The message also names the master from now on. If master 1 leaves and the
                // message names 2, listeners hear that 1 left and then that the master changed to
                // 2. The old number is kept to report a switch only when there was one.
                int previousMaster = room_->masterClientId;
                room_->masterClientId = m.master;
                for (auto& q : room_->players) q.isMasterClient = q.actorNumber == m.master;
                copy.isMasterClient = false;
                // Views without an owner follow the master, so their controllers are worked out
                // again before any listener asks.
                refreshControllers();
                emit([&](ClientListener& l) { l.onPlayerLeftRoom(copy); });
                // The room is tested again because a listener may have closed it. A master of 0
                // names nobody, so there is no switch to report.
                if (room_ && previousMaster != m.master && m.master != 0) {
                    if (const Player* nm = room_->player(m.master)) {
                        const Player master = *nm;
                        emit([&](ClientListener& l) { l.onMasterClientSwitched(master); });
                    }
                }
            },
            [&](Msg::PlayerRemoved& m) {
                if (!room_) return;
                // Removes the entry without a callback.
                std::erase_if(room_->players, [&](const Player& q) { return q.actorNumber == m.actor; });
            },
            [&](Msg::MasterChanged& m) {
                if (!room_) return;
                room_->masterClientId = m.master;
                for (auto& q : room_->players) q.isMasterClient = q.actorNumber == m.master;
                refreshControllers();
                if (const Player* nm = room_->player(m.master)) {
                    const Player master = *nm;
                    emit([&](ClientListener& l) { l.onMasterClientSwitched(master); });
                }
            },
            [&](Msg::PropertiesChanged& m) {
                if (!room_) return;
                Player* p = room_->player(m.target);
                if (!p) return;
                // Our own setPlayerProperties takes effect here too, not at the time of the call.
                // Listeners get the player with the merged table and, separately, just the
                // changes.
                p->customProperties.merge(m.changes);
                const Player copy = *p;
                emit([&](ClientListener& l) { l.onPlayerPropertiesUpdate(copy, m.changes); });
            },
            [&](Msg::NicknameChanged& m) {
                if (!room_) return;
                if (Player* p = room_->player(m.actor)) p->nickname = m.nickname;
            },
            [&](Msg::RoomFlagsChanged& m) {
                if (!room_) return;
                room_->isOpen = m.open;
                room_->isVisible = m.visible;
                emit([&](ClientListener& l) { l.onRoomFlagsChanged(m.open, m.visible); });
            },
            [&](Msg::ObjectCreated& m) {
                if (!room_) return;
                // All ids are checked before anything is stored. One clash rejects the whole
                // object, since addObject would replace the existing view's record together with
                // its observers and call targets.
                for (auto id : m.object.viewIds) {
                    if (views_.count(static_cast<int>(id))) {
                        Log::warning("net: object \"" + m.object.prefab + "\" ignored: view " + std::to_string(id) +
                                     " exists here already");
                        return;
                    }
                }
                NetworkObject obj;
                obj.prefab = std::move(m.object.prefab);
                obj.position = m.object.position;
                obj.rotation = m.object.rotation;
                obj.group = m.object.group;
                for (auto id : m.object.viewIds) obj.viewIds.push_back(static_cast<int>(id));
                obj.creator = m.object.creator;
                obj.data = std::move(m.object.data);
                obj.serverTimestamp = m.object.serverTime;
                int id = obj.id();
                addObject(std::move(obj));
                auto it = objects_.find(id);
                if (it != objects_.end() && objectHandler_) objectHandler_->onInstantiate(it->second);
            },
            [&](Msg::ObjectDestroyed& m) { removeObject(static_cast<int>(m.viewId), true); },
            [&](Msg::ObjectRejected& m) {
                // createObject shows an object before the server has seen it; a refusal takes it
                // away again through the usual onDestroy.
                Log::warning("net: the server refused object " + std::to_string(m.viewId) + ": " + m.reason);
                removeObject(static_cast<int>(m.viewId), true);
            },
            [&](Msg::RemoteCallRelay& m) {
                if (!room_) return;
                MessageInfo info{m.sender, static_cast<int>(m.viewId), m.serverTime};
                dispatchRemoteCall(static_cast<int>(m.viewId), m.name, m.args, info);
            },
            [&](Msg::StreamRelay& m) {
                if (!room_) return;
                ValueList values;
                for (const auto& e : m.entries) {
                    auto it = views_.find(static_cast<int>(e.viewId));
                    // A view that is unknown or that nobody observes is passed over before its
                    // record is decoded.
                    if (it == views_.end() || it->second.observers.empty()) continue;
                    if (!it->second.streamIn.decode(m.sender, e.record, values)) continue;
                    MessageInfo info{m.sender, static_cast<int>(e.viewId), m.serverTime};
                    NetStream stream = NetStream::reader(std::move(values));
                    auto observers = it->second.observers;
                    // The observers of a view share one stream and read on where the one before
                    // stopped. They have to be registered in the same order as on the writing
                    // side.
                    for (StreamObserver* o : observers) o->onSerializeView(stream, info);
                    // Logs the 1st, 101st, 201st failure and so on, so that a lasting mismatch
                    // does not fill the log at stream rate.
                    if (stream.failed() && (streamReadFailures_++ % 100) == 0)
                        Log::warning("net: the stream of view " + std::to_string(e.viewId) +
                                     " was read past its end or as other types than written");
                    // Takes the list back from the stream so that its storage serves the next
                    // entry.
                    values = std::move(stream.values());
                }
            },
            [&](Msg::OwnershipRequested& m) {
                if (!room_) return;
                const Player* requester = room_->player(m.requester);
                // A request from a player who is no longer listed is dropped. The others are only
                // passed on; a listener that agrees calls transferOwnership.
                if (!requester) return;
                const Player copy = *requester;
                int viewId = static_cast<int>(m.viewId);
                emit([&](ClientListener& l) { l.onOwnershipRequest(viewId, copy); });
            },
            [&](Msg::OwnershipTransferred& m) {
                if (!room_) return;
                int viewId = static_cast<int>(m.viewId);
                setOwner(viewId, m.newOwner);
                emit([&](ClientListener& l) { l.onOwnershipTransferred(viewId, m.newOwner, m.previousOwner); });
            },
        },
        *decoded.message);
}

// ---- rooms ----

bool MultiplayerClient::joinLobby(const std::string& name) {
    // inLobby_ changes when the server's JoinedLobby arrives, not here.
    if (!isConnectedAndReady() || inRoom()) return false;
    return send(Msg::JoinLobby{name});
}

bool MultiplayerClient::leaveLobby() {
    if (!isConnectedAndReady() || !inLobby_) return false;
    return send(Msg::LeaveLobby{});
}

bool MultiplayerClient::joinRandomRoom() {
    // The state lets one join or create request run at a time. It changes only after a successful
    // send, and JoinedRoom or OperationFailed ends the Joining state.
    if (state_ != ClientState::ConnectedToMaster) return false;
    if (!send(Msg::JoinRandomRoom{})) return false;
    state_ = ClientState::Joining;
    return true;
}

bool MultiplayerClient::createRoom(const std::string& name, const RoomOptions& options) {
    if (state_ != ClientState::ConnectedToMaster) return false;
    if (!send(Msg::CreateRoom{name, options})) return false;
    state_ = ClientState::Joining;
    return true;
}

bool MultiplayerClient::joinRoom(const std::string& name) {
    // An empty name is refused here, while createRoom passes one on to the server.
    if (state_ != ClientState::ConnectedToMaster || name.empty()) return false;
    if (!send(Msg::JoinRoom{name, false, {}})) return false;
    state_ = ClientState::Joining;
    return true;
}

bool MultiplayerClient::joinOrCreateRoom(const std::string& name, const RoomOptions& options) {
    if (state_ != ClientState::ConnectedToMaster || name.empty()) return false;
    // The flag and the options let the server create the room if it does not exist; joinRoom sends
    // false and empty options.
    if (!send(Msg::JoinRoom{name, true, options})) return false;
    state_ = ClientState::Joining;
    return true;
}

bool MultiplayerClient::leaveRoom(bool becomeInactive) {
    if (!inRoom()) return false;
    if (!send(Msg::LeaveRoom{becomeInactive})) return false;
    // The room stays readable until LeftRoom arrives, but requireRoom already refuses new
    // requests.
    state_ = ClientState::Leaving;
    return true;
}

void MultiplayerClient::closeRoom(bool reportDestroyed) {
    if (reportDestroyed && objectHandler_) {
        // Walks the objects in reverse key order and reports them while room_ and the full map
        // still exist, so the handler can look things up.
        for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) objectHandler_->onDestroy(it->second);
    }
    objects_.clear();
    // Scene views belong to the loaded scene and not to the room, so their records stay with
    // observers and call targets. Only the ownership, which the room decided, is forgotten.
    std::erase_if(views_, [](const auto& kv) { return !kv.second.info.isSceneView; });
    for (auto& [id, v] : views_) v.info.owner = 0;
    sceneOwners_.clear();
    room_.reset();
    localActor_ = 0;
}

bool MultiplayerClient::requireRoom(const char* what) const {
    // Both conditions matter: while Leaving, room_ is still set although requests should no longer
    // go out.
    if (room_ && state_ == ClientState::Joined) return true;
    Log::warning(std::string("net: ") + what + " ignored: not in a room");
    return false;
}

// ---- players ----

bool MultiplayerClient::clearLocalPlayerProperties(int actor) {
    // Clears only the local copy. Nothing is sent and no listener is called.
    Player* p = room_ ? room_->player(actor) : nullptr;
    if (!p) return false;
    p->customProperties.clear();
    return true;
}

const Player* MultiplayerClient::localPlayer() const { return room_ ? room_->player(localActor_) : nullptr; }

// The test for 0 keeps a client without an actor number from matching a room that has no master.
bool MultiplayerClient::isMasterClient() const { return room_ && localActor_ != 0 && room_->masterClientId == localActor_; }

const Player* MultiplayerClient::masterClient() const { return room_ ? room_->player(room_->masterClientId) : nullptr; }

bool MultiplayerClient::setMasterClient(int actor) {
    // Only the present master may hand the role on, and the actor must fit the 16 bits of the
    // message. The role moves when MasterChanged arrives.
    if (!requireRoom("setMasterClient") || !isMasterClient() || actor <= 0 || actor > 0xFFFF) return false;
    return send(Msg::SetMaster{static_cast<std::uint16_t>(actor)});
}

void MultiplayerClient::setNickname(const std::string& nickname) {
    // Stored in the settings as well, so a name set while offline goes out with the next Hello.
    // The local player's entry changes at once, without waiting for the server.
    settings_.nickname = nickname;
    if (room_)
        if (Player* p = room_->player(localActor_)) p->nickname = nickname;
    if (isConnectedAndReady()) send(Msg::SetNickname{nickname});
}

bool MultiplayerClient::setPlayerProperties(int actor, const PropertyTable& changes) {
    if (!requireRoom("setPlayerProperties") || changes.empty()) return false;
    if (!room_->player(actor)) {
        Log::warning("net: setPlayerProperties ignored: no player " + std::to_string(actor));
        return false;
    }
    return send(Msg::SetProperties{static_cast<std::uint16_t>(actor), changes});
}

bool MultiplayerClient::setRoomOpen(bool open) {
    if (!requireRoom("setRoomOpen")) return false;
    // Each flag is sent as a pair: whether to change it, and its new value. Opening the room thus
    // leaves its visibility alone.
    return send(Msg::SetRoomFlags{true, open, false, false});
}

bool MultiplayerClient::setRoomVisible(bool visible) {
    if (!requireRoom("setRoomVisible")) return false;
    return send(Msg::SetRoomFlags{false, false, true, visible});
}

// ---- objects and views ----

int MultiplayerClient::controllerFor(const ViewInfo& v) const {
    // With owner 0 and master 2 the controller is 2. If the master becomes 3 it is 3, but only
    // after refreshControllers, because the result is stored in each view.
    if (v.owner != 0) return v.owner;
    return room_ ? room_->masterClientId : 0;
}

void MultiplayerClient::refreshControllers() {
    for (auto& [id, v] : views_) v.info.controller = controllerFor(v.info);
}

void MultiplayerClient::addObject(NetworkObject object) {
    int id = object.id();
    for (int v : object.viewIds) {
        // Each view gets a fresh record, which also replaces the bare one that createObject
        // reserved. The creator is the first owner; room objects have creator 0 and therefore fall
        // to the master.
        ViewRecord rec;
        rec.info.viewId = v;
        rec.info.objectId = id;
        rec.info.creator = object.creator;
        rec.info.owner = object.creator;
        rec.info.controller = controllerFor(rec.info);
        views_[v] = std::move(rec);
    }
    objects_[id] = std::move(object);
}

void MultiplayerClient::removeObject(int objectId, bool report) {
    auto it = objects_.find(objectId);
    // An unknown id is ignored. When the server's ObjectDestroyed follows a local destroy, it
    // finds nothing and onDestroy is not called twice.
    if (it == objects_.end()) return;
    // The object is moved out and both maps are cleaned before the handler runs, so the handler
    // sees it as already gone.
    NetworkObject object = std::move(it->second);
    objects_.erase(it);
    for (int v : object.viewIds) views_.erase(v);
    if (report && objectHandler_) objectHandler_->onDestroy(object);
}

void MultiplayerClient::setOwner(int viewId, int owner) {
    auto it = views_.find(viewId);
    if (it != views_.end()) {
        it->second.info.owner = owner;
        it->second.info.controller = controllerFor(it->second.info);
    }
    // The owner of a scene view is also remembered when the view is not registered yet, so
    // registerSceneView can apply it later. Room objects share the low ids but are left out here.
    if (viewId < kViewsPerPlayer && (it == views_.end() || it->second.info.isSceneView)) sceneOwners_[viewId] = owner;
}

int MultiplayerClient::allocateViewId(bool roomObject) {
    // An id also counts as used when it is only known as a scene view or as an owner entry for one
    // not loaded yet, because room objects draw from the same low numbers.
    auto used = [&](int id) {
        return views_.count(id) || sceneOwners_.count(id) ||
               std::find(sceneViews_.begin(), sceneViews_.end(), id) != sceneViews_.end();
    };
    if (roomObject) {
        for (int k = 1; k < kViewsPerPlayer; ++k)
            if (!used(k)) return k;
        return 0;
    }
    // With 1000 views per player, actor 3 uses 3001 to 3999. The search goes on after the last id
    // given out, so a freed id rests until the range has been walked through. A result of 0 means
    // that all are taken.
    for (int k = std::max(1, nextViewNumber_); k < kViewsPerPlayer; ++k) {
        int id = localActor_ * kViewsPerPlayer + k;
        if (!used(id)) {
            nextViewNumber_ = k + 1;
            return id;
        }
    }
    for (int k = 1; k < kViewsPerPlayer; ++k) { // wrapped: look for a freed id
        int id = localActor_ * kViewsPerPlayer + k;
        if (!used(id)) return id;
    }
    return 0;
}

int MultiplayerClient::createObject(const std::string& prefab, Platform::Vector3 position,
                                    Platform::Quaternion rotation, int group, ValueList data, int viewCount,
                                    bool roomObject) {
    // The object is added here and announced without waiting for the server; ObjectRejected
    // removes it again if the server refuses. A return of 0 means that nothing was created.
    if (!requireRoom("instantiate")) return 0;
    if (prefab.empty() || viewCount < 1 || viewCount > 16) {
        Log::warning("net: instantiate ignored: needs a prefab name and 1 to 16 views");
        return 0;
    }
    if (roomObject && !isMasterClient()) {
        Log::warning("net: only the master client creates room objects (\"" + prefab + "\")");
        return 0;
    }
    NetworkObject obj;
    obj.prefab = prefab;
    obj.position = position;
    obj.rotation = rotation;
    obj.group = group;
    // Creator 0 marks a room object: it belongs to no player and the master client controls it.
    obj.creator = roomObject ? 0 : localActor_;
    obj.data = std::move(data);
    obj.local = true;
    obj.serverTimestamp = serverTimestamp();
    for (int i = 0; i < viewCount; ++i) {
        int id = allocateViewId(roomObject);
        if (id == 0) {
            Log::warning("net: no free view id for \"" + prefab + "\"");
            // Gives back the ids reserved so far; otherwise records without an object would stay
            // in views_.
            for (int reserved : obj.viewIds) views_.erase(reserved);
            return 0;
        }
        obj.viewIds.push_back(id);
        // reserve at once so the next view of this object gets another id
        views_[id].info.viewId = id;
    }
    // Filled before obj is moved into the map, as the message needs its own copy of the data and
    // the view ids.
    ObjectInfo wire;
    wire.creator = static_cast<std::uint16_t>(obj.creator);
    wire.prefab = obj.prefab;
    wire.position = position;
    wire.rotation = rotation;
    wire.group = static_cast<std::uint8_t>(group);
    for (int id : obj.viewIds) wire.viewIds.push_back(static_cast<std::uint32_t>(id));
    wire.data = obj.data;
    int id = obj.id();
    addObject(std::move(obj));
    // Sent before the handler runs, so a remote call made from onInstantiate reaches the server
    // after the object it refers to.
    send(Msg::Instantiate{std::move(wire)});
    auto it = objects_.find(id);
    if (it != objects_.end() && objectHandler_) objectHandler_->onInstantiate(it->second);
    return id;
}

int MultiplayerClient::instantiate(const std::string& prefab, Platform::Vector3 position,
                                   Platform::Quaternion rotation, int group, ValueList data, int viewCount) {
    return createObject(prefab, position, rotation, group, std::move(data), viewCount, false);
}

int MultiplayerClient::instantiateRoomObject(const std::string& prefab, Platform::Vector3 position,
                                             Platform::Quaternion rotation, int group, ValueList data,
                                             int viewCount) {
    return createObject(prefab, position, rotation, group, std::move(data), viewCount, true);
}

bool MultiplayerClient::destroy(int viewId) {
    if (!requireRoom("destroy")) return false;
    auto v = views_.find(viewId);
    if (v == views_.end() || v->second.info.isSceneView) {
        Log::warning("net: destroy ignored: no network object with view " + std::to_string(viewId));
        return false;
    }
    // Any view of an object will do to destroy it whole. The object's id is also the id of a view,
    // and that view's creator and owner decide, apart from the master, who may destroy everything.
    int objectId = v->second.info.objectId;
    const ViewInfo& first = views_[objectId].info;
    if (first.creator != localActor_ && first.owner != localActor_ && !isMasterClient()) {
        Log::warning("net: destroy ignored: view " + std::to_string(viewId) + " belongs to another player");
        return false;
    }
    send(Msg::Destroy{static_cast<std::uint32_t>(objectId)});
    removeObject(objectId, true);
    return true;
}

bool MultiplayerClient::destroyPlayerObjects(int actor) {
    if (!requireRoom("destroyPlayerObjects")) return false;
    if (actor != localActor_ && !isMasterClient()) return false;
    send(Msg::DestroyPlayerObjects{static_cast<std::uint16_t>(actor)});
    // The ids are gathered first, because removeObject erases from the map that this loop walks.
    std::vector<int> ids;
    for (const auto& [id, o] : objects_)
        if (o.creator == actor) ids.push_back(id);
    for (int id : ids) removeObject(id, true);
    return true;
}

int MultiplayerClient::destroyLocalViews() {
    // Drops all records, scene views included, without a message to the server and without
    // onDestroy. The result counts views, not objects.
    int n = static_cast<int>(views_.size());
    views_.clear();
    objects_.clear();
    sceneViews_.clear();
    return n;
}

void MultiplayerClient::forgetView(int viewId) {
    auto it = views_.find(viewId);
    if (it == views_.end()) return;
    // A scene view also leaves the list from which the next room would register it again. Of a
    // network object only this view goes; the object follows with its last view, without a call to
    // onDestroy.
    if (it->second.info.isSceneView) std::erase(sceneViews_, viewId);
    else if (auto o = objects_.find(it->second.info.objectId); o != objects_.end()) {
        std::erase(o->second.viewIds, viewId);
        if (o->second.viewIds.empty()) objects_.erase(o);
    }
    views_.erase(viewId);
}

bool MultiplayerClient::registerSceneView(int viewId) {
    if (viewId <= 0 || viewId >= kViewsPerPlayer) {
        Log::warning("net: scene view ids are 1 to 999, not " + std::to_string(viewId));
        return false;
    }
    auto it = views_.find(viewId);
    if (it != views_.end() && !it->second.info.isSceneView) {
        Log::warning("net: scene view " + std::to_string(viewId) + " collides with a network object");
        return false;
    }
    // Listed once, so registering a view again is harmless. An existing record is reused below and
    // keeps its observers and call targets.
    if (std::find(sceneViews_.begin(), sceneViews_.end(), viewId) == sceneViews_.end()) sceneViews_.push_back(viewId);
    ViewRecord& rec = views_[viewId];
    rec.info.viewId = viewId;
    rec.info.isSceneView = true;
    rec.info.objectId = 0;
    rec.info.creator = 0;
    // The server may have named the owner before the scene was loaded. Without such an entry the
    // owner is 0 and the master controls the view.
    auto s = sceneOwners_.find(viewId);
    rec.info.owner = s == sceneOwners_.end() ? 0 : s->second;
    rec.info.controller = controllerFor(rec.info);
    return true;
}

const ViewInfo* MultiplayerClient::view(int viewId) const {
    // The result points into the client's own record, so it must not be kept across calls that may
    // remove the view.
    auto it = views_.find(viewId);
    return it == views_.end() ? nullptr : &it->second.info;
}

std::vector<ViewInfo> MultiplayerClient::views() const {
    std::vector<ViewInfo> out;
    for (const auto& [id, v] : views_) out.push_back(v.info);
    std::sort(out.begin(), out.end(), [](const ViewInfo& a, const ViewInfo& b) { return a.viewId < b.viewId; });
    return out;
}

const NetworkObject* MultiplayerClient::object(int viewId) const {
    auto v = views_.find(viewId);
    if (v == views_.end()) return nullptr;
    auto o = objects_.find(v->second.info.objectId);
    return o == objects_.end() ? nullptr : &o->second;
}

bool MultiplayerClient::isMine(int viewId) const {
    const ViewInfo* v = view(viewId);
    // Outside a room both the actor and the controller can be 0; the middle test keeps such views
    // from counting as ours.
    return v && localActor_ != 0 && v->controller == localActor_;
}

void MultiplayerClient::addRemoteCallTarget(int viewId, RemoteCallTarget* target) {
    auto it = views_.find(viewId);
    // The view has to exist already, otherwise the target is silently left out. A target added
    // twice is called twice, and one removal takes out both entries.
    if (it == views_.end() || !target) return;
    it->second.targets.push_back(target);
}

void MultiplayerClient::removeRemoteCallTarget(int viewId, RemoteCallTarget* target) {
    auto it = views_.find(viewId);
    if (it != views_.end()) std::erase(it->second.targets, target);
}

void MultiplayerClient::addObserved(int viewId, StreamObserver* observer) {
    auto it = views_.find(viewId);
    if (it == views_.end() || !observer) return;
    it->second.observers.push_back(observer);
}

void MultiplayerClient::removeObserved(int viewId, StreamObserver* observer) {
    auto it = views_.find(viewId);
    if (it != views_.end()) std::erase(it->second.observers, observer);
}

void MultiplayerClient::clearObserved(int viewId) {
    auto it = views_.find(viewId);
    if (it != views_.end()) it->second.observers.clear();
}

void MultiplayerClient::dispatchRemoteCall(int viewId, const std::string& name, const ValueList& args,
                                           const MessageInfo& info) {
    auto it = views_.find(viewId);
    if (it == views_.end()) {
        Log::debug("net: remote call \"" + name + "\" for unknown view " + std::to_string(viewId) + " dropped");
        return;
    }
    auto targets = it->second.targets;
    bool handled = false;
    for (RemoteCallTarget* t : targets) {
        auto again = views_.find(viewId); // a handler may have removed the view or a target
        if (again == views_.end()) break;
        if (std::find(again->second.targets.begin(), again->second.targets.end(), t) == again->second.targets.end())
            continue;
        // The call stands left of the or, so each target still gets the call after another has
        // handled it.
        handled = t->onRemoteCall(name, args, info) || handled;
    }
    if (!handled)
        Log::warning("net: no handler for remote call \"" + name + "\" on view " + std::to_string(viewId));
}

bool MultiplayerClient::rpc(int viewId, const std::string& name, RpcTarget target, ValueList args) {
    if (!requireRoom("rpc")) return false;
    if (!views_.count(viewId)) {
        Log::warning("net: remote call \"" + name + "\" ignored: no view " + std::to_string(viewId));
        return false;
    }
    if (name.empty()) return false;
    // A call the server would drop runs nowhere, not even here.
    std::string problem = remoteCallProblem(name, args, DefaultLimits::KeyLength, DefaultLimits::ValuesPerMessage,
                                            DefaultLimits::StringLength);
    if (problem.empty()) {
        // Encoded once just to measure it, as the size limit applies to the whole message and not
        // to single values.
        std::vector<std::uint8_t> bytes;
        encodeInto(Msg::RemoteCall{static_cast<std::uint32_t>(viewId), target, name, args}, bytes);
        if (bytes.size() > DefaultLimits::MessageBytes)
            problem = std::to_string(bytes.size()) + " bytes, more than " + std::to_string(DefaultLimits::MessageBytes);
    }
    if (!problem.empty()) {
        Log::warning("net: remote call \"" + name.substr(0, DefaultLimits::KeyLength) + "\" not sent: " + problem);
        return false;
    }
    MessageInfo info{localActor_, viewId, serverTimestamp()};
    // All runs here and is sent. A call to the master runs here and is not sent if we are the
    // master; otherwise it is only sent. Other targets are only sent.
    bool runHere = target == RpcTarget::All || (target == RpcTarget::MasterClient && isMasterClient());
    bool sendIt = !(target == RpcTarget::MasterClient && isMasterClient());
    bool ok = !sendIt || send(Msg::RemoteCall{static_cast<std::uint32_t>(viewId), target, name, args});
    // Runs even when the send failed, so false from rpc does not mean that nothing happened here.
    if (runHere) dispatchRemoteCall(viewId, name, args, info);
    return ok;
}

bool MultiplayerClient::requestOwnership(int viewId) {
    if (!requireRoom("requestOwnership")) return false;
    if (!views_.count(viewId)) return false;
    return send(Msg::RequestOwnership{static_cast<std::uint32_t>(viewId)});
}

bool MultiplayerClient::transferOwnership(int viewId, int newOwner) {
    if (!requireRoom("transferOwnership")) return false;
    // An owner of 0 is allowed and gives the view back to whoever is master. The local record
    // changes when the server's OwnershipTransferred arrives.
    if (!views_.count(viewId) || newOwner < 0 || newOwner > 0xFFFF) return false;
    return send(Msg::TransferOwnership{static_cast<std::uint32_t>(viewId), static_cast<std::uint16_t>(newOwner)});
}

void MultiplayerClient::serializeViews() {
    // With fewer than two active players nobody would receive the streams, so the observers are
    // not even asked to write.
    if (!room_ || room_->playerCount() < 2) return;
    Msg::StreamData batch;
    std::vector<std::vector<std::uint8_t>> records;
    std::size_t bytes = 1;
    auto flush = [&] {
        if (batch.entries.empty()) return;
        send(batch, kChannelStream);
        batch.entries.clear();
        records.clear();
        bytes = 1;
    };
    records.reserve(views_.size());
    NetStream stream = NetStream::writer();
    for (auto& [id, v] : views_) {
        // Only the controller writes a view, so two clients do not send rival states for it.
        if (v.observers.empty() || v.info.controller != localActor_) continue;
        stream.clear();
        MessageInfo info{localActor_, id, serverTimestamp()};
        auto observers = v.observers;
        for (StreamObserver* o : observers) o->onSerializeView(stream, info);
        // Observers that wrote nothing cause no entry, so an idle view costs no bytes.
        if (stream.count() == 0) continue;
        // At a rate of 20 the interval set below is 10, half a second's worth. At a rate of 1 the
        // half rounds down to 0 and is raised to 1.
        std::vector<std::uint8_t> rec;
        // A keyframe at least every half second, so a reader that lost one is whole again soon.
        v.streamOut.setKeyframeInterval(std::max(1, settings_.serializationRate / 2));
        v.streamOut.encode(stream, rec);
        if (const char* why = unsendableRecord(stream, rec)) {
            Log::warning("net: the stream of view " + std::to_string(id) + " is not sent: " + why + " (" +
                         std::to_string(stream.count()) + " values, " + std::to_string(rec.size()) + " bytes)");
            // Leaves out this view alone; the others still go in this round.
            continue;
        }
        // Each record counts 8 bytes extra. Three records of 500 bytes take the total to 509 and
        // 1017; the third would make 1525, over the limit of 1100, so the first two are sent and
        // it starts a new packet. A single record above the limit travels alone.
        if (bytes + rec.size() + 8 > kMaxStreamPacket) flush();
        bytes += rec.size() + 8;
        records.push_back(std::move(rec));
        batch.entries.push_back(Msg::StreamEntry{static_cast<std::uint32_t>(id), records.back()});
    }
    flush();
}

} // namespace Tolvane::Platform::Net
