#pragma once
// The real-time multiplayer client of the game: connection, lobbies, rooms,
// players and their properties, the master client, network objects and their
// views, remote calls, state streams and view ownership, over ENet.
//
// Threading: the client never calls back from another thread. The engine calls
// service() once per frame on the main thread; every callback is delivered from
// inside that call, except the ones a local action runs at once on the calling
// thread (a remote call to all runs on the sender during rpc(); a local
// instantiate reports the object during instantiate()).
//
// Network objects: the client creates no engine objects. It reports each object
// (resource path, placement, view ids, creator, instantiation data) to the
// ObjectHandler, tracks the views (id, owner, controller) and routes remote calls
// and state streams to the handlers registered per view.

#include "platform/net/NetStream.h"
#include "platform/net/Protocol.h"
#include "platform/net/Value.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

struct _ENetHost;
struct _ENetPeer;

namespace Tolvane::Platform::Net {

struct ClientSettings {
    std::string host = kDefaultHost;
    std::uint16_t port = kDefaultPort;
    std::string appId = kDefaultAppId;
    std::string gameVersion = "1";
    std::string userId;   // empty: a fresh id for each client object
    std::string nickname;
    int serializationRate = 10;              // state stream writes per second
    std::uint32_t connectTimeoutMs = 5000;   // until the server has welcomed us
    std::uint32_t disconnectTimeoutMs = 10000; // silence before ClientTimeout
    std::uint32_t pingIntervalMs = 1000;     // clock sync and acknowledgements
    bool reliableStreams = false;            // streams on the unreliable, sequenced channel by default
};

enum class ClientState { Disconnected, Connecting, Authenticating, ConnectedToMaster, Joining, Joined, Leaving, Disconnecting };
std::string_view clientStateName(ClientState state);

class Player {
public:
    int actorNumber = 0;
    std::string nickname;
    std::string userId;
    bool isLocal = false;
    bool isInactive = false; // disconnected, keeping its place for the room's player time to live
    bool isMasterClient = false;
    PropertyTable customProperties;

    // The value of a property, or no value when the key is missing.
    Value property(std::string_view key) const { return customProperties.get(key); }
    bool hasProperty(std::string_view key) const { return customProperties.contains(key); }
};

class Room {
public:
    std::string name;
    std::string lobby;
    RoomOptions options;
    bool isOpen = true;
    bool isVisible = true;
    int masterClientId = 0;
    std::vector<Player> players; // every player of the room by actor number, inactive ones included

    // Active players (the inactive ones are not counted).
    int playerCount() const;
    int maxPlayers() const { return options.maxPlayers; }
    const Player* player(int actor) const;
    Player* player(int actor);
};

// Where a remote call or a stream record came from.
struct MessageInfo {
    int sender = 0;                  // actor number of the sending player
    int viewId = 0;                  // the view the message came through
    std::uint32_t serverTimestamp = 0; // service time in ms when the server relayed it
    double timestamp() const { return serverTimestamp / 1000.0; }
};

struct NetworkObject {
    std::string prefab;           // resource path of the object template
    Platform::Vector3 position;
    Platform::Quaternion rotation;
    int group = 0;
    std::vector<int> viewIds;     // the first one names the object
    int creator = 0;              // actor number; 0 for a room object
    ValueList data;               // instantiation data
    std::uint32_t serverTimestamp = 0;
    bool local = false;           // created by this client
    bool isRoomObject() const { return creator == 0; }
    int id() const { return viewIds.empty() ? 0 : viewIds.front(); }
};

struct ViewInfo {
    int viewId = 0;
    int objectId = 0;      // first view id of its object; 0 for a scene view
    int creator = 0;
    int owner = 0;         // 0: no owner (room objects and scene views)
    int controller = 0;    // who writes its stream: the owner, else the master client
    bool isSceneView = false;
};

// The engine's side of network objects.
class ObjectHandler {
public:
    virtual ~ObjectHandler() = default;
    virtual void onInstantiate(const NetworkObject& object) = 0;
    virtual void onDestroy(const NetworkObject& object) = 0;
};

// Receives the remote calls that come through a view. Returns false for a name it
// does not handle.
class RemoteCallTarget {
public:
    virtual ~RemoteCallTarget() = default;
    virtual bool onRemoteCall(const std::string& name, const ValueList& args, const MessageInfo& info) = 0;
};

// Writes (on the controller's client) or reads (elsewhere) a view's state.
class StreamObserver {
public:
    virtual ~StreamObserver() = default;
    virtual void onSerializeView(NetStream& stream, const MessageInfo& info) = 0;
};

// Remote-call handlers by name with typed arguments:
//   table.on<float, int>("receiveDamageRPC", [](float damage, int striker, const MessageInfo&) {...});
// The handler may leave out the trailing MessageInfo. A call whose arguments do not
// match the declared types is dropped with a log line.
class RemoteCallTable : public RemoteCallTarget {
public:
    template <class... Args, class F>
    void on(const std::string& name, F&& fn) {
        handlers_[name] = [name, fn = std::forward<F>(fn)](const ValueList& args, const MessageInfo& info) {
            return invoke<Args...>(name, fn, args, info, std::index_sequence_for<Args...>{});
        };
    }
    void remove(const std::string& name) { handlers_.erase(name); }
    bool handles(const std::string& name) const { return handlers_.count(name) != 0; }
    bool onRemoteCall(const std::string& name, const ValueList& args, const MessageInfo& info) override;

private:
    static void mismatch(const std::string& name, const ValueList& args, std::initializer_list<ValueType> expected);
    template <class A>
    static constexpr ValueType typeOf() {
        if constexpr (std::is_same_v<A, std::int32_t>) return ValueType::Int;
        else if constexpr (std::is_same_v<A, float>) return ValueType::Float;
        else if constexpr (std::is_same_v<A, bool>) return ValueType::Bool;
        else if constexpr (std::is_same_v<A, std::string>) return ValueType::String;
        else if constexpr (std::is_same_v<A, Platform::Vector3>) return ValueType::Vector3;
        else if constexpr (std::is_same_v<A, Platform::Quaternion>) return ValueType::Quaternion;
        else static_assert(sizeof(A) == 0, "remote call arguments are int32, float, bool, string, Vector3 or Quaternion");
    }
    template <class... Args, class F, std::size_t... I>
    static bool invoke(const std::string& name, const F& fn, const ValueList& args, const MessageInfo& info,
                       std::index_sequence<I...>) {
        if (args.size() != sizeof...(Args) || ((args[I].type() != typeOf<Args>()) || ...)) {
            mismatch(name, args, {typeOf<Args>()...});
            return true;
        }
        if constexpr (std::is_invocable_v<const F&, const Args&..., const MessageInfo&>)
            fn(*args[I].template getIf<Args>()..., info);
        else
            fn(*args[I].template getIf<Args>()...);
        return true;
    }
    std::map<std::string, std::function<bool(const ValueList&, const MessageInfo&)>> handlers_;
};

// The callbacks of the client, all with empty defaults. Several listeners may be
// registered; they may add or remove listeners and call the client from a callback.
class ClientListener {
public:
    virtual ~ClientListener() = default;
    virtual void onConnectedToMaster() {}
    virtual void onDisconnected(DisconnectCause /*cause*/) {}
    virtual void onJoinedLobby() {}
    virtual void onLeftLobby() {}
    virtual void onCreatedRoom() {}
    virtual void onCreateRoomFailed(short /*code*/, const std::string& /*message*/) {}
    virtual void onJoinedRoom() {}
    virtual void onJoinRoomFailed(short /*code*/, const std::string& /*message*/) {}
    virtual void onJoinRandomFailed(short /*code*/, const std::string& /*message*/) {}
    virtual void onLeftRoom() {}
    virtual void onPlayerEnteredRoom(const Player& /*player*/) {}
    // The player left for good or became inactive (player.isInactive).
    virtual void onPlayerLeftRoom(const Player& /*player*/) {}
    virtual void onMasterClientSwitched(const Player& /*newMaster*/) {}
    virtual void onPlayerPropertiesUpdate(const Player& /*target*/, const PropertyTable& /*changed*/) {}
    virtual void onRoomFlagsChanged(bool /*open*/, bool /*visible*/) {}
    virtual void onOwnershipRequest(int /*viewId*/, const Player& /*requester*/) {}
    virtual void onOwnershipTransferred(int /*viewId*/, int /*newOwner*/, int /*previousOwner*/) {}
};

struct TrafficStats {
    std::uint64_t packetsIn = 0, packetsOut = 0, bytesIn = 0, bytesOut = 0, malformedIn = 0;
};

class MultiplayerClient {
public:
    explicit MultiplayerClient(ClientSettings settings = {});
    ~MultiplayerClient();
    MultiplayerClient(const MultiplayerClient&) = delete;
    MultiplayerClient& operator=(const MultiplayerClient&) = delete;

    ClientSettings& settings() { return settings_; }
    const ClientSettings& settings() const { return settings_; }

    void addListener(ClientListener* listener);
    void removeListener(ClientListener* listener);
    void setObjectHandler(ObjectHandler* handler) { objectHandler_ = handler; }

    // ---- connection ----
    // Connects with the settings; false when already connected or the address is bad.
    bool connect();
    bool connect(const ClientSettings& settings);
    // Leaves and disconnects; onDisconnected(DisconnectByClient) follows from service().
    void disconnect();
    // Handles everything that arrived and sends what is due. Call once per frame.
    void service();
    ClientState state() const { return state_; }
    bool isConnected() const { return state_ != ClientState::Disconnected; }
    // Connected and welcomed by the server: operations may be called.
    bool isConnectedAndReady() const;
    DisconnectCause lastDisconnectCause() const { return lastCause_; }
    // The server's reason when it refused the connection.
    const std::string& lastDisconnectReason() const { return lastReason_; }
    // The secret the server gave with the welcome; presented again on the next
    // connect, it takes this client's inactive place in a room back.
    const std::string& rejoinToken() const { return rejoinToken_; }

    // ---- lobby and rooms ----
    bool joinLobby(const std::string& name = "");
    bool leaveLobby();
    bool inLobby() const { return inLobby_; }
    const std::string& lobbyName() const { return lobby_; }
    bool joinRandomRoom();
    // An empty name lets the server choose one.
    bool createRoom(const std::string& name, const RoomOptions& options);
    bool joinRoom(const std::string& name);
    bool joinOrCreateRoom(const std::string& name, const RoomOptions& options);
    // becomeInactive: keep the place for the room's player time to live.
    bool leaveRoom(bool becomeInactive = true);
    bool inRoom() const { return room_ != nullptr && state_ == ClientState::Joined; }
    const Room* room() const { return room_.get(); }

    // ---- players ----
    int localActor() const { return localActor_; }
    const Player* localPlayer() const;
    bool isMasterClient() const;
    const Player* masterClient() const;
    bool setMasterClient(int actor);
    void setNickname(const std::string& nickname);
    const std::string& nickname() const { return settings_.nickname; }
    // One update of a player's table, merged on every client in the order sent; a
    // key with no value is removed. The change shows once the server has relayed it.
    bool setPlayerProperties(int actor, const PropertyTable& changes);
    bool setLocalPlayerProperties(const PropertyTable& changes) { return setPlayerProperties(localActor_, changes); }
    // Empties the table this client holds for a player, telling no one (the server
    // and the other clients keep theirs); false when the player is not in the room.
    bool clearLocalPlayerProperties(int actor);

    // ---- room flags ----
    bool setRoomOpen(bool open);
    bool setRoomVisible(bool visible);

    // ---- network objects and views ----
    // Creates a player object (view ids n * 1000 + k) and reports it to the object
    // handler at once; returns its first view id, or 0.
    int instantiate(const std::string& prefab, Platform::Vector3 position, Platform::Quaternion rotation,
                    int group = 0, ValueList data = {}, int viewCount = 1);
    // The master client only: a room object (view ids 1, 2, 3 ...), owned by nobody.
    int instantiateRoomObject(const std::string& prefab, Platform::Vector3 position, Platform::Quaternion rotation,
                              int group = 0, ValueList data = {}, int viewCount = 1);
    // Destroys the object of the view on every client (creator, owner or master only).
    bool destroy(int viewId);
    bool destroyPlayerObjects(int actor);
    // Forgets every view and object this client knows, without destroying the
    // objects; returns how many views it dropped.
    int destroyLocalViews();
    void forgetView(int viewId);
    // A view that is part of the world on every client (room range 1 .. 999), with no owner.
    bool registerSceneView(int viewId);

    const ViewInfo* view(int viewId) const;
    std::vector<ViewInfo> views() const;
    const NetworkObject* object(int viewId) const;
    bool isMine(int viewId) const;

    void addRemoteCallTarget(int viewId, RemoteCallTarget* target);
    void removeRemoteCallTarget(int viewId, RemoteCallTarget* target);
    void addObserved(int viewId, StreamObserver* observer);
    void removeObserved(int viewId, StreamObserver* observer);
    void clearObserved(int viewId);

    // A remote call through a view. To all: runs here at once and on the others.
    bool rpc(int viewId, const std::string& name, RpcTarget target, ValueList args = {});
    bool requestOwnership(int viewId);
    bool transferOwnership(int viewId, int newOwner);

    // ---- time ----
    // The service time in milliseconds (wraps like a 32-bit counter) and in seconds.
    std::uint32_t serverTimestamp() const;
    double serverTime() const { return serverTimestamp() / 1000.0; }
    // The client's local time stamp (ms) of the last acknowledgement it sent to the
    // server; it stops moving when the server goes silent.
    int lastAckTime() const { return lastAckTime_; }
    // The client's local clock in ms, the one lastAckTime() is on.
    int localTime() const;
    int roundTripTime() const { return rtt_; }

    TrafficStats trafficStats() const { return traffic_; }
    void setTrafficStatsEnabled(bool enabled) { trafficEnabled_ = enabled; }
    bool trafficStatsEnabled() const { return trafficEnabled_; }
    void resetTrafficStats() { traffic_ = {}; }

private:
    struct ViewRecord {
        ViewInfo info;
        std::vector<RemoteCallTarget*> targets;
        std::vector<StreamObserver*> observers;
        StreamEncoder streamOut; // this client's records of the view
        StreamDecoder streamIn;  // the controller's records, as received
    };

    bool send(const ClientMessage& m, std::uint8_t channel = kChannelReliable);
    void handleMessage(std::uint8_t channel, const std::uint8_t* data, std::size_t size);
    void finishDisconnect(DisconnectCause cause);
    void closeRoom(bool reportDestroyed);
    bool requireRoom(const char* what) const;
    int allocateViewId(bool roomObject);
    int createObject(const std::string& prefab, Platform::Vector3 position, Platform::Quaternion rotation, int group,
                     ValueList data, int viewCount, bool roomObject);
    void addObject(NetworkObject object);
    void removeObject(int objectId, bool report);
    void setOwner(int viewId, int owner);
    void refreshControllers();
    int controllerFor(const ViewInfo& v) const;
    void dispatchRemoteCall(int viewId, const std::string& name, const ValueList& args, const MessageInfo& info);
    void serializeViews();
    void sendPing();
    template <class F>
    void emit(F&& f);

    ClientSettings settings_;
    ClientState state_ = ClientState::Disconnected;
    _ENetHost* host_ = nullptr;
    _ENetPeer* peer_ = nullptr;
    bool destroyHost_ = false;
    bool everConnected_ = false;
    bool disconnectRequested_ = false;
    DisconnectCause pendingCause_ = DisconnectCause::None;
    DisconnectCause lastCause_ = DisconnectCause::None;
    DisconnectCause refusedCause_ = DisconnectCause::None;
    std::string lastReason_;
    std::string rejoinToken_;
    std::chrono::steady_clock::time_point epoch_;
    int deadline_ = 0;     // connect or disconnect deadline (local ms)
    int nextPing_ = 0;
    int nextSerialize_ = 0;
    int lastAckTime_ = 0;
    int rtt_ = 0;
    std::int64_t clockOffset_ = 0; // server ms minus local ms
    bool clockKnown_ = false;

    bool inLobby_ = false;
    std::string lobby_;
    std::unique_ptr<Room> room_;
    int localActor_ = 0;
    int nextViewNumber_ = 1;
    std::map<int, NetworkObject> objects_; // by first view id
    std::unordered_map<int, ViewRecord> views_;
    std::map<int, int> sceneOwners_;
    std::vector<int> sceneViews_;

    std::vector<ClientListener*> listeners_;
    ObjectHandler* objectHandler_ = nullptr;
    TrafficStats traffic_;
    bool trafficEnabled_ = false;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t streamReadFailures_ = 0;
};

} // namespace Tolvane::Platform::Net
