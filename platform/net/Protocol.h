#pragma once
// The binary protocol between the room server and its clients, over ENet.
//
// Every ENet packet holds one message: a one-byte message type, then its fields.
// From the server, a packet may instead be a batch of reliable messages (see
// forEachServerMessage): what a client gets in one service pass travels together.
// Channel 0 is reliable and ordered (everything but state streams); channel 1
// carries the state streams, unreliable and sequenced. The connect request's
// 32-bit data holds the protocol magic and version; a disconnect's data holds the
// cause. Message type 1 (Refused) keeps its layout in every protocol version so
// that any client can read why it was turned away.

#include "platform/net/Value.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace Tolvane::Platform::Net {

constexpr std::uint16_t kProtocolVersion = 3;
constexpr std::uint32_t kProtocolMagic = 0x54560000u; // "TV" in the high half
constexpr std::uint32_t connectData(std::uint16_t version = kProtocolVersion) { return kProtocolMagic | version; }

constexpr std::uint16_t kDefaultPort = 47650;
constexpr const char* kDefaultHost = "127.0.0.1";
constexpr const char* kDefaultAppId = "tolvane-drive";

constexpr std::uint8_t kChannelReliable = 0;
constexpr std::uint8_t kChannelStream = 1;
constexpr std::size_t kChannelCount = 2;

// View ids: room objects and scene views use 1 .. 999; the objects of player n
// use n * 1000 + 1 .. n * 1000 + 999.
constexpr int kViewsPerPlayer = 1000;
constexpr int viewOwnerRange(int viewId) { return viewId / kViewsPerPlayer; }

// Sizes the decoder accepts (the server's limits may be lower).
namespace WireLimits {
constexpr std::size_t Name = 128;     // app id, version, lobby, room, nickname, user id, prefab
constexpr std::size_t Key = 64;       // property key
constexpr std::size_t String = 4096;  // string value
constexpr std::size_t Reason = 512;   // refusal or failure text
constexpr std::uint32_t Values = 255; // values in one list
constexpr std::uint32_t Entries = 4096;
} // namespace WireLimits

// What a room server accepts from one client by default (ServerLimits). The client
// checks its own remote calls against the same numbers before it sends or runs one.
namespace DefaultLimits {
constexpr std::size_t MessageBytes = 4096;
constexpr std::size_t NameLength = 64;
constexpr std::size_t KeyLength = 32;
constexpr std::size_t StringLength = 256;
constexpr std::size_t ValuesPerMessage = 32;
} // namespace DefaultLimits

// Why a connection ended. The server sends its causes as the disconnect data.
enum class DisconnectCause : std::uint32_t {
    None = 0,
    DisconnectByClient = 1, // this client asked to disconnect
    ClientTimeout = 2,      // this client stopped hearing from the server
    ServerTimeout = 3,      // the server stopped hearing from this client
    ConnectFailed = 4,      // nothing answered, or the handshake did not finish
    ServerShutdown = 5,
    VersionMismatch = 6,    // protocol or game version refused
    InvalidAppId = 7,
    ServerFull = 8,
    ProtocolViolation = 9,  // kept sending malformed, oversized or disallowed messages
};
std::string_view disconnectCauseName(DisconnectCause cause);

// Failure codes of room operations, as the game expects them.
namespace ErrorCode {
constexpr std::int16_t Ok = 0;
constexpr std::int16_t OperationNotAllowed = -3;
constexpr std::int16_t InvalidOperation = -2;
constexpr std::int16_t GameDoesNotExist = 32758;
constexpr std::int16_t NoRandomMatchFound = 32760;
constexpr std::int16_t GameClosed = 32764;
constexpr std::int16_t GameFull = 32765;
constexpr std::int16_t GameIdAlreadyExists = 32766;
} // namespace ErrorCode

enum class Operation : std::uint8_t { JoinLobby = 1, JoinRandomRoom, CreateRoom, JoinRoom, LeaveRoom, Other };

enum class RpcTarget : std::uint8_t { All = 0, Others = 1, MasterClient = 2 };

struct RoomOptions {
    bool isVisible = true;
    bool isOpen = true;
    std::uint8_t maxPlayers = 0;        // 0: no limit (255)
    std::uint32_t playerTtlMs = 0;      // how long a disconnected player keeps its place
    std::uint32_t emptyRoomTtlMs = 0;   // how long an empty room lives on
    bool operator==(const RoomOptions&) const = default;
};

struct ObjectInfo {
    std::uint16_t creator = 0; // 0: a room object
    std::string prefab;
    Platform::Vector3 position;
    Platform::Quaternion rotation;
    std::uint8_t group = 0;
    std::vector<std::uint32_t> viewIds;
    ValueList data;
    std::uint32_t serverTime = 0;
    bool isRoomObject() const { return creator == 0; }
};

struct ViewOwner {
    std::uint32_t viewId = 0;
    std::uint16_t owner = 0;
};

struct PlayerState {
    std::uint16_t actor = 0;
    std::string nickname;
    std::string userId;
    bool inactive = false;
    PropertyTable properties;
};

namespace Msg {

enum class Type : std::uint8_t {
    Refused = 1,
    Hello = 10, Ping, JoinLobby, LeaveLobby, JoinRandomRoom, CreateRoom, JoinRoom, LeaveRoom, SetProperties,
    SetNickname, SetRoomFlags, SetMaster, Instantiate, Destroy, DestroyPlayerObjects, RemoteCall, StreamData,
    RequestOwnership, TransferOwnership,
    Welcome = 40, Pong, JoinedLobby, LeftLobby, OperationFailed, JoinedRoom, LeftRoom, PlayerEntered, PlayerLeft,
    PlayerRemoved, MasterChanged, PropertiesChanged, NicknameChanged, RoomFlagsChanged, ObjectCreated,
    ObjectDestroyed, ObjectRejected, RemoteCallRelay, StreamRelay, OwnershipRequested, OwnershipTransferred,
    Batch = 70, // several server messages in one packet; never inside another batch
};

// ---- Client to server ----
// rejoinToken: the token of an earlier Welcome, to take back an inactive place (empty: none).
struct Hello { std::uint16_t protocol = kProtocolVersion; std::string appId, gameVersion, userId, nickname, rejoinToken; };
struct Ping { std::uint32_t clientTime = 0; };
struct JoinLobby { std::string lobby; };
struct LeaveLobby {};
struct JoinRandomRoom {};
struct CreateRoom { std::string name; RoomOptions options; };
struct JoinRoom { std::string name; bool createIfMissing = false; RoomOptions options; };
struct LeaveRoom { bool becomeInactive = false; };
struct SetProperties { std::uint16_t target = 0; PropertyTable changes; };
struct SetNickname { std::string nickname; };
struct SetRoomFlags { bool setOpen = false, open = false, setVisible = false, visible = false; };
struct SetMaster { std::uint16_t actor = 0; };
struct Instantiate { ObjectInfo object; };
struct Destroy { std::uint32_t viewId = 0; };
struct DestroyPlayerObjects { std::uint16_t actor = 0; };
struct RemoteCall { std::uint32_t viewId = 0; RpcTarget target = RpcTarget::All; std::string name; ValueList args; };
struct StreamEntry { std::uint32_t viewId = 0; std::span<const std::uint8_t> record; };
struct StreamData { std::vector<StreamEntry> entries; };
struct RequestOwnership { std::uint32_t viewId = 0; };
struct TransferOwnership { std::uint32_t viewId = 0; std::uint16_t newOwner = 0; };

// ---- Server to client ----
struct RefusedMsg { std::uint16_t cause = 0; std::string reason; };
// rejoinToken: the secret that, with the user id, takes this player's place back after a disconnect.
struct Welcome { std::uint32_t serverTime = 0; std::string serverName; std::string rejoinToken; };
struct Pong { std::uint32_t clientTime = 0, serverTime = 0; };
struct JoinedLobby { std::string lobby; };
struct LeftLobby {};
struct OperationFailed { Operation op = Operation::Other; std::int16_t code = 0; std::string message; };
struct JoinedRoom {
    std::string name, lobby;
    RoomOptions options;
    bool created = false;
    std::uint16_t localActor = 0, master = 0;
    std::uint32_t serverTime = 0;
    std::vector<PlayerState> players;
    std::vector<ObjectInfo> objects;
    std::vector<ViewOwner> owners; // every view whose owner is not its creator, scene views included
};
struct LeftRoom {};
struct PlayerEntered { PlayerState player; };
struct PlayerLeft { std::uint16_t actor = 0; bool inactive = false; std::uint16_t master = 0; };
struct PlayerRemoved { std::uint16_t actor = 0; };
struct MasterChanged { std::uint16_t master = 0, previous = 0; };
struct PropertiesChanged { std::uint16_t target = 0, sender = 0; PropertyTable changes; };
struct NicknameChanged { std::uint16_t actor = 0; std::string nickname; };
struct RoomFlagsChanged { bool open = true, visible = true; std::uint16_t sender = 0; };
struct ObjectCreated { ObjectInfo object; };
struct ObjectDestroyed { std::uint32_t viewId = 0; };
struct ObjectRejected { std::uint32_t viewId = 0; std::string reason; };
struct RemoteCallRelay { std::uint16_t sender = 0; std::uint32_t serverTime = 0; std::uint32_t viewId = 0; RpcTarget target = RpcTarget::All; std::string name; ValueList args; };
struct StreamRelay { std::uint16_t sender = 0; std::uint32_t serverTime = 0; std::vector<StreamEntry> entries; };
struct OwnershipRequested { std::uint32_t viewId = 0; std::uint16_t requester = 0, owner = 0; };
struct OwnershipTransferred { std::uint32_t viewId = 0; std::uint16_t newOwner = 0, previousOwner = 0; };

} // namespace Msg

using ClientMessage = std::variant<Msg::Hello, Msg::Ping, Msg::JoinLobby, Msg::LeaveLobby, Msg::JoinRandomRoom,
                                   Msg::CreateRoom, Msg::JoinRoom, Msg::LeaveRoom, Msg::SetProperties,
                                   Msg::SetNickname, Msg::SetRoomFlags, Msg::SetMaster, Msg::Instantiate,
                                   Msg::Destroy, Msg::DestroyPlayerObjects, Msg::RemoteCall, Msg::StreamData,
                                   Msg::RequestOwnership, Msg::TransferOwnership>;

using ServerMessage =
    std::variant<Msg::RefusedMsg, Msg::Welcome, Msg::Pong, Msg::JoinedLobby, Msg::LeftLobby, Msg::OperationFailed,
                 Msg::JoinedRoom, Msg::LeftRoom, Msg::PlayerEntered, Msg::PlayerLeft, Msg::PlayerRemoved,
                 Msg::MasterChanged, Msg::PropertiesChanged, Msg::NicknameChanged, Msg::RoomFlagsChanged,
                 Msg::ObjectCreated, Msg::ObjectDestroyed, Msg::ObjectRejected, Msg::RemoteCallRelay,
                 Msg::StreamRelay, Msg::OwnershipRequested, Msg::OwnershipTransferred>;

// The result of decoding: the message, or the reason it was rejected. Decoded
// messages may point into the packet (stream records): use them while it lives.
template <class M>
struct Decoded {
    std::optional<M> message;
    std::string error;
    explicit operator bool() const { return message.has_value(); }
};

Decoded<ClientMessage> decodeClientMessage(std::span<const std::uint8_t> packet);
Decoded<ServerMessage> decodeServerMessage(std::span<const std::uint8_t> packet);

std::vector<std::uint8_t> encode(const ClientMessage& message);
std::vector<std::uint8_t> encode(const ServerMessage& message);
// Encodes into `out` (cleared first), reusing its storage.
void encodeInto(const ClientMessage& message, std::vector<std::uint8_t>& out);
void encodeInto(const ServerMessage& message, std::vector<std::uint8_t>& out);

// What makes a remote call break the limits (name length, argument count, string
// length), or empty when it keeps them. The server and the client check the same way.
std::string remoteCallProblem(std::string_view name, const ValueList& args, std::size_t maxName,
                              std::size_t maxValues, std::size_t maxString);

// The message type byte of a packet, or 0 for an empty one.
inline std::uint8_t messageType(std::span<const std::uint8_t> packet) { return packet.empty() ? 0 : packet[0]; }
std::string_view messageTypeName(std::uint8_t type);

// A server packet holds one message, or a batch: the Batch type byte, then for each
// message its length (varint, at least 1) and its bytes. Calls each(bytes) for every
// message in order; false when a batch's framing is broken (an empty batch, a zero
// or overlong length), after giving the messages before the break.
template <class F>
bool forEachServerMessage(std::span<const std::uint8_t> packet, F&& each) {
    if (messageType(packet) != static_cast<std::uint8_t>(Msg::Type::Batch)) {
        each(packet);
        return true;
    }
    std::size_t at = 1;
    if (at == packet.size()) return false;
    while (at < packet.size()) {
        std::uint32_t length = 0;
        int shift = 0;
        for (;;) {
            if (at == packet.size() || shift > 28) return false;
            const std::uint8_t b = packet[at++];
            length |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
            shift += 7;
        }
        if (length == 0 || length > packet.size() - at) return false;
        each(packet.subspan(at, length));
        at += length;
    }
    return true;
}
// A property table in its wire form, to keep many small tables in little memory
// (the server holds every player's this way): packing a table and unpacking the
// bytes gives the table back.
void packProperties(const PropertyTable& table, std::vector<std::uint8_t>& out);
PropertyTable unpackProperties(std::span<const std::uint8_t> packed);

// Starts a batch in `out` (cleared first) and appends one message to it.
void beginBatch(std::vector<std::uint8_t>& out);
void appendToBatch(std::vector<std::uint8_t>& batch, std::span<const std::uint8_t> message);

// Decodes a packet both ways, as the fuzz target does; never throws or crashes.
void decodeAnyForFuzzing(const std::uint8_t* data, std::size_t size);

} // namespace Tolvane::Platform::Net
