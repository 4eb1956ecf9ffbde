/*
 * Turns the message structs into packets and back. Encoding visits the variant and picks the
 * matching body() overload, which writes the type byte and then the fields; decoding switches on
 * that byte and reads the fields in the same order. The put and get pairs hold layouts that
 * several messages share, so a change to one side needs the same change to the other. Read errors
 * gather in the ByteReader: the field code carries on after a failure, and decodeWith() checks at
 * the end and drops the whole message.
 */
#include "platform/net/Protocol.h"

#include "platform/net/NetStream.h"
#include "platform/net/Wire.h"

#include <type_traits>

namespace Tolvane::Platform::Net {

using T = Msg::Type;

// The switch has no default, so a number outside the enum, as a raw disconnect value can be, falls
// through to "unknown".
std::string_view disconnectCauseName(DisconnectCause cause) {
    switch (cause) {
    case DisconnectCause::None: return "none";
    case DisconnectCause::DisconnectByClient: return "disconnect by client";
    case DisconnectCause::ClientTimeout: return "client timeout";
    case DisconnectCause::ServerTimeout: return "server timeout";
    case DisconnectCause::ConnectFailed: return "connect failed";
    case DisconnectCause::ServerShutdown: return "server shutdown";
    case DisconnectCause::VersionMismatch: return "version mismatch";
    case DisconnectCause::InvalidAppId: return "invalid app id";
    case DisconnectCause::ServerFull: return "server full";
    case DisconnectCause::ProtocolViolation: return "protocol violation";
    }
    return "unknown";
}

// Checks the name, then the argument count, then each string, and reports the first problem it
// meets. The limits are inclusive: with maxName 64, a name of 64 bytes passes and one of 65 does
// not. An empty name is no problem here; remoteCallName() rejects it when decoding.
std::string remoteCallProblem(std::string_view name, const ValueList& args, std::size_t maxName,
                              std::size_t maxValues, std::size_t maxString) {
    if (name.size() > maxName)
        return "remote call name longer than " + std::to_string(maxName) + " bytes";
    if (args.size() > maxValues)
        return std::to_string(args.size()) + " values, more than " + std::to_string(maxValues);
    for (const auto& v : args)
        if (auto s = v.getIf<std::string>(); s && s->size() > maxString)
            return "string value longer than " + std::to_string(maxString) + " bytes";
    return {};
}

// Takes the raw byte of a packet, so it must cope with any value: 2 or 200 match no enumerator and
// give "unknown". decodeWith() puts this name in front of its error text.
std::string_view messageTypeName(std::uint8_t type) {
    switch (static_cast<T>(type)) {
    case T::Refused: return "Refused";
    case T::Hello: return "Hello";
    case T::Ping: return "Ping";
    case T::JoinLobby: return "JoinLobby";
    case T::LeaveLobby: return "LeaveLobby";
    case T::JoinRandomRoom: return "JoinRandomRoom";
    case T::CreateRoom: return "CreateRoom";
    case T::JoinRoom: return "JoinRoom";
    case T::LeaveRoom: return "LeaveRoom";
    case T::SetProperties: return "SetProperties";
    case T::SetNickname: return "SetNickname";
    case T::SetRoomFlags: return "SetRoomFlags";
    case T::SetMaster: return "SetMaster";
    case T::Instantiate: return "Instantiate";
    case T::Destroy: return "Destroy";
    case T::DestroyPlayerObjects: return "DestroyPlayerObjects";
    case T::RemoteCall: return "RemoteCall";
    case T::StreamData: return "StreamData";
    case T::RequestOwnership: return "RequestOwnership";
    case T::TransferOwnership: return "TransferOwnership";
    case T::Welcome: return "Welcome";
    case T::Pong: return "Pong";
    case T::JoinedLobby: return "JoinedLobby";
    case T::LeftLobby: return "LeftLobby";
    case T::OperationFailed: return "OperationFailed";
    case T::JoinedRoom: return "JoinedRoom";
    case T::LeftRoom: return "LeftRoom";
    case T::PlayerEntered: return "PlayerEntered";
    case T::PlayerLeft: return "PlayerLeft";
    case T::PlayerRemoved: return "PlayerRemoved";
    case T::MasterChanged: return "MasterChanged";
    case T::PropertiesChanged: return "PropertiesChanged";
    case T::NicknameChanged: return "NicknameChanged";
    case T::RoomFlagsChanged: return "RoomFlagsChanged";
    case T::ObjectCreated: return "ObjectCreated";
    case T::ObjectDestroyed: return "ObjectDestroyed";
    case T::ObjectRejected: return "ObjectRejected";
    case T::RemoteCallRelay: return "RemoteCallRelay";
    case T::StreamRelay: return "StreamRelay";
    case T::OwnershipRequested: return "OwnershipRequested";
    case T::OwnershipTransferred: return "OwnershipTransferred";
    case T::Batch: return "Batch";
    }
    return "unknown";
}

namespace {

// Must be the first write of every body(), because decodeWith() takes the packet's first byte as
// the type.
void type(ByteWriter& w, T t) { w.u8(static_cast<std::uint8_t>(t)); }

// ---- shared parts ----

void putOptions(ByteWriter& w, const RoomOptions& o) {
    // Bit 0 is visible and bit 1 is open: an open but hidden room gives 2, a room that is both
    // gives 3. RoomFlagsChanged orders its two bits the other way round.
    w.u8(static_cast<std::uint8_t>((o.isVisible ? 1 : 0) | (o.isOpen ? 2 : 0)));
    w.u8(o.maxPlayers);
    w.varU32(o.playerTtlMs);
    w.varU32(o.emptyRoomTtlMs);
}

RoomOptions getOptions(ByteReader& r) {
    RoomOptions o;
    std::uint8_t flags = r.u8();
    // Any bit beyond the two known ones is refused, so 4 fails. A newly added flag would therefore
    // make decoders without it reject the message.
    if (flags & ~3u) r.fail("bad room flags");
    o.isVisible = flags & 1;
    o.isOpen = flags & 2;
    o.maxPlayers = r.u8();
    o.playerTtlMs = r.varU32();
    o.emptyRoomTtlMs = r.varU32();
    return o;
}

// Writes the entry count, then all keys, then all values as a single list, rather than key and
// value pairs. The values are copied into a ValueList because values() takes the whole list at
// once.
void putProperties(ByteWriter& w, const PropertyTable& t) {
    w.varU32(static_cast<std::uint32_t>(t.size()));
    ValueList values;
    values.reserve(t.size());
    for (const auto& [key, value] : t) {
        w.string(key);
        values.push_back(value);
    }
    w.values(values);
}

// Reads the keys first and the value list after them. On any failure it returns an empty table,
// never a partly filled one, so a caller that cares about the difference must look at r.ok().
PropertyTable getProperties(ByteReader& r) {
    PropertyTable t;
    std::uint32_t n = r.count(WireLimits::Values);
    std::vector<std::string> keys;
    keys.reserve(n);
    for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
        keys.push_back(r.string(WireLimits::Key));
        // The r.ok() test comes first so that a key that could not be read keeps its own error
        // instead of being reported as empty.
        if (r.ok() && keys.back().empty()) r.fail("empty property key");
    }
    ValueList values;
    // The value list carries its own length, which must equal the number of keys: the loop below
    // indexes both lists with the same i, and three keys with two values would read past the end.
    if (r.ok() && r.values(values, WireLimits::Values, WireLimits::String) && values.size() != keys.size())
        r.fail("property count mismatch");
    if (!r.ok()) return {};
    for (std::size_t i = 0; i < keys.size(); ++i) t.append(std::move(keys[i]), std::move(values[i]));
    return t;
}

// Instantiate, ObjectCreated and JoinedRoom all embed this layout, so a change here changes all
// three messages.
void putObject(ByteWriter& w, const ObjectInfo& o) {
    w.u16(o.creator);
    w.string(o.prefab);
    w.vector3(o.position);
    w.quaternion(o.rotation);
    w.u8(o.group);
    w.varU32(static_cast<std::uint32_t>(o.viewIds.size()));
    for (auto id : o.viewIds) w.varU32(id);
    w.values(o.data);
    w.u32(o.serverTime);
}

// Accepts creator 0, which marks a room object, but insists on a prefab name and on at least one
// view id, none of them 0.
ObjectInfo getObject(ByteReader& r) {
    ObjectInfo o;
    o.creator = r.u16();
    o.prefab = r.string(WireLimits::Name);
    if (r.ok() && o.prefab.empty()) r.fail("empty prefab name");
    o.position = r.vector3();
    o.rotation = r.quaternion();
    o.group = r.u8();
    std::uint32_t n = r.count(64);
    // An object is addressed through its view ids (Destroy and ObjectDestroyed carry nothing
    // else), so one without any could not be named again.
    if (r.ok() && n == 0) r.fail("object without views");
    for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
        std::uint32_t id = r.varU32();
        if (r.ok() && id == 0) r.fail("view id 0");
        o.viewIds.push_back(id);
    }
    r.values(o.data, WireLimits::Values, WireLimits::String);
    o.serverTime = r.u32();
    return o;
}

void putPlayer(ByteWriter& w, const PlayerState& p) {
    w.u16(p.actor);
    w.string(p.nickname);
    w.string(p.userId);
    w.boolean(p.inactive);
    putProperties(w, p.properties);
}

// Unlike an object's creator, a player's actor number may not be 0.
PlayerState getPlayer(ByteReader& r) {
    PlayerState p;
    p.actor = r.u16();
    if (r.ok() && p.actor == 0) r.fail("actor 0");
    p.nickname = r.string(WireLimits::Name);
    p.userId = r.string(WireLimits::Name);
    p.inactive = r.boolean();
    p.properties = getProperties(r);
    return p;
}

// Each record is preceded by its byte length, which is how the reader finds where the next entry
// starts.
void putEntries(ByteWriter& w, const std::vector<Msg::StreamEntry>& entries) {
    w.varU32(static_cast<std::uint32_t>(entries.size()));
    for (const auto& e : entries) {
        w.varU32(e.viewId);
        w.varU32(static_cast<std::uint32_t>(e.record.size()));
        w.bytes(e.record);
    }
}

// The entries come back as views of the packet's bytes, not copies, so the packet has to outlive
// them.
std::vector<Msg::StreamEntry> getEntries(ByteReader& r) {
    std::vector<Msg::StreamEntry> out;
    std::uint32_t n = r.count(WireLimits::Values, 3);
    out.reserve(n);
    for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
        Msg::StreamEntry e;
        e.viewId = r.varU32();
        std::uint32_t len = r.varU32();
        // Leaves before len is used, since after a failed read it says nothing about the record.
        if (!r.ok()) break;
        // The length is tested before any record bytes are taken. The break matters as well:
        // without it the loop would go on to read the oversized record.
        if (len > kMaxRecordBytes) {
            r.fail("stream record too long");
            break;
        }
        e.record = r.bytes(len);
        // Checking the form here means that a StreamData or StreamRelay that decodes holds only
        // records that validRecord() accepts.
        if (r.ok() && !validRecord(e.record)) r.fail("malformed stream record");
        if (r.ok() && e.viewId == 0) r.fail("view id 0");
        out.push_back(e);
    }
    return out;
}

// For fields that must name a real player. Fields where 0 is allowed, such as a master or a new
// owner, are read with r.u16() directly, so the choice between the two is part of the protocol.
std::uint16_t getActor(ByteReader& r) {
    std::uint16_t a = r.u16();
    if (r.ok() && a == 0) r.fail("actor 0");
    return a;
}

// Same rule for views: 0 is never a valid id on the wire.
std::uint32_t getViewId(ByteReader& r) {
    std::uint32_t v = r.varU32();
    if (r.ok() && v == 0) r.fail("view id 0");
    return v;
}

RpcTarget getTarget(ByteReader& r) {
    std::uint8_t t = r.u8();
    // The bound follows RpcTarget, whose last value is MasterClient = 2; a new target needs it
    // raised. A bad value is still cast and returned, but the recorded failure makes decodeWith()
    // discard the message.
    if (t > 2) r.fail("bad remote call target");
    return static_cast<RpcTarget>(t);
}

// ---- client messages ----

void body(ByteWriter& w, const Msg::Hello& m) {
    // Every alternative of the two variants needs a body() overload, or std::visit in encodeInto()
    // does not compile. The decode switches have no such check: a type without a case there ends
    // up as "unknown message type".
    type(w, T::Hello);
    w.u16(m.protocol);
    w.string(m.appId);
    w.string(m.gameVersion);
    w.string(m.userId);
    w.string(m.nickname);
    w.string(m.rejoinToken);
}
void body(ByteWriter& w, const Msg::Ping& m) { type(w, T::Ping); w.u32(m.clientTime); }
void body(ByteWriter& w, const Msg::JoinLobby& m) { type(w, T::JoinLobby); w.string(m.lobby); }
void body(ByteWriter& w, const Msg::LeaveLobby&) { type(w, T::LeaveLobby); }
void body(ByteWriter& w, const Msg::JoinRandomRoom&) { type(w, T::JoinRandomRoom); }
void body(ByteWriter& w, const Msg::CreateRoom& m) { type(w, T::CreateRoom); w.string(m.name); putOptions(w, m.options); }
void body(ByteWriter& w, const Msg::JoinRoom& m) {
    type(w, T::JoinRoom);
    w.string(m.name);
    w.boolean(m.createIfMissing);
    putOptions(w, m.options);
}
void body(ByteWriter& w, const Msg::LeaveRoom& m) { type(w, T::LeaveRoom); w.boolean(m.becomeInactive); }
void body(ByteWriter& w, const Msg::SetProperties& m) { type(w, T::SetProperties); w.u16(m.target); putProperties(w, m.changes); }
void body(ByteWriter& w, const Msg::SetNickname& m) { type(w, T::SetNickname); w.string(m.nickname); }
void body(ByteWriter& w, const Msg::SetRoomFlags& m) {
    type(w, T::SetRoomFlags);
    // Two bits per flag: bits 0 and 2 say whether to change open and visible, bits 1 and 3 give
    // the new values. Closing a room and leaving its visibility alone is 1; opening and hiding it
    // is 1 + 2 + 4 = 7.
    w.u8(static_cast<std::uint8_t>((m.setOpen ? 1 : 0) | (m.open ? 2 : 0) | (m.setVisible ? 4 : 0) | (m.visible ? 8 : 0)));
}
void body(ByteWriter& w, const Msg::SetMaster& m) { type(w, T::SetMaster); w.u16(m.actor); }
void body(ByteWriter& w, const Msg::Instantiate& m) { type(w, T::Instantiate); putObject(w, m.object); }
void body(ByteWriter& w, const Msg::Destroy& m) { type(w, T::Destroy); w.varU32(m.viewId); }
void body(ByteWriter& w, const Msg::DestroyPlayerObjects& m) { type(w, T::DestroyPlayerObjects); w.u16(m.actor); }
// Writes the call as given; the limits on name, count and strings are checked separately with
// remoteCallProblem().
void body(ByteWriter& w, const Msg::RemoteCall& m) {
    type(w, T::RemoteCall);
    w.varU32(m.viewId);
    w.u8(static_cast<std::uint8_t>(m.target));
    w.string(m.name);
    w.values(m.args);
}
void body(ByteWriter& w, const Msg::StreamData& m) { type(w, T::StreamData); putEntries(w, m.entries); }
void body(ByteWriter& w, const Msg::RequestOwnership& m) { type(w, T::RequestOwnership); w.varU32(m.viewId); }
void body(ByteWriter& w, const Msg::TransferOwnership& m) { type(w, T::TransferOwnership); w.varU32(m.viewId); w.u16(m.newOwner); }

// ---- server messages ----

void body(ByteWriter& w, const Msg::RefusedMsg& m) { type(w, T::Refused); w.u16(m.cause); w.string(m.reason); }
void body(ByteWriter& w, const Msg::Welcome& m) {
    type(w, T::Welcome);
    w.u32(m.serverTime);
    w.string(m.serverName);
    w.string(m.rejoinToken);
}
void body(ByteWriter& w, const Msg::Pong& m) { type(w, T::Pong); w.u32(m.clientTime); w.u32(m.serverTime); }
void body(ByteWriter& w, const Msg::JoinedLobby& m) { type(w, T::JoinedLobby); w.string(m.lobby); }
void body(ByteWriter& w, const Msg::LeftLobby&) { type(w, T::LeftLobby); }
void body(ByteWriter& w, const Msg::OperationFailed& m) {
    type(w, T::OperationFailed);
    w.u8(static_cast<std::uint8_t>(m.op));
    // Codes can be negative, so they travel as the same 16 bits unsigned: -3 goes out as 65533,
    // and the int16_t cast in decodeServer() turns it back into -3.
    w.u16(static_cast<std::uint16_t>(m.code));
    w.string(m.message);
}
// Carries the whole state of the room: the fixed fields, then players, objects and owners, each
// list behind its own count. decodeServer() has no other marker between the lists, so their order
// is fixed.
void body(ByteWriter& w, const Msg::JoinedRoom& m) {
    type(w, T::JoinedRoom);
    w.string(m.name);
    w.string(m.lobby);
    putOptions(w, m.options);
    w.boolean(m.created);
    w.u16(m.localActor);
    w.u16(m.master);
    w.u32(m.serverTime);
    w.varU32(static_cast<std::uint32_t>(m.players.size()));
    for (const auto& p : m.players) putPlayer(w, p);
    w.varU32(static_cast<std::uint32_t>(m.objects.size()));
    for (const auto& o : m.objects) putObject(w, o);
    w.varU32(static_cast<std::uint32_t>(m.owners.size()));
    for (const auto& o : m.owners) {
        w.varU32(o.viewId);
        w.u16(o.owner);
    }
}
void body(ByteWriter& w, const Msg::LeftRoom&) { type(w, T::LeftRoom); }
void body(ByteWriter& w, const Msg::PlayerEntered& m) { type(w, T::PlayerEntered); putPlayer(w, m.player); }
void body(ByteWriter& w, const Msg::PlayerLeft& m) { type(w, T::PlayerLeft); w.u16(m.actor); w.boolean(m.inactive); w.u16(m.master); }
void body(ByteWriter& w, const Msg::PlayerRemoved& m) { type(w, T::PlayerRemoved); w.u16(m.actor); }
void body(ByteWriter& w, const Msg::MasterChanged& m) { type(w, T::MasterChanged); w.u16(m.master); w.u16(m.previous); }
void body(ByteWriter& w, const Msg::PropertiesChanged& m) {
    type(w, T::PropertiesChanged);
    w.u16(m.target);
    w.u16(m.sender);
    putProperties(w, m.changes);
}
void body(ByteWriter& w, const Msg::NicknameChanged& m) { type(w, T::NicknameChanged); w.u16(m.actor); w.string(m.nickname); }
void body(ByteWriter& w, const Msg::RoomFlagsChanged& m) {
    type(w, T::RoomFlagsChanged);
    // Here open is bit 0 and visible is bit 1, the reverse of putOptions(): an open, hidden room
    // is 1 here and 2 there. The two encodings are not interchangeable.
    w.u8(static_cast<std::uint8_t>((m.open ? 1 : 0) | (m.visible ? 2 : 0)));
    w.u16(m.sender);
}
void body(ByteWriter& w, const Msg::ObjectCreated& m) { type(w, T::ObjectCreated); putObject(w, m.object); }
void body(ByteWriter& w, const Msg::ObjectDestroyed& m) { type(w, T::ObjectDestroyed); w.varU32(m.viewId); }
void body(ByteWriter& w, const Msg::ObjectRejected& m) { type(w, T::ObjectRejected); w.varU32(m.viewId); w.string(m.reason); }
// The sender and server time come first, followed by the same fields in the same order as
// RemoteCall.
void body(ByteWriter& w, const Msg::RemoteCallRelay& m) {
    type(w, T::RemoteCallRelay);
    w.u16(m.sender);
    w.u32(m.serverTime);
    w.varU32(m.viewId);
    w.u8(static_cast<std::uint8_t>(m.target));
    w.string(m.name);
    w.values(m.args);
}
void body(ByteWriter& w, const Msg::StreamRelay& m) {
    type(w, T::StreamRelay);
    w.u16(m.sender);
    w.u32(m.serverTime);
    putEntries(w, m.entries);
}
void body(ByteWriter& w, const Msg::OwnershipRequested& m) {
    type(w, T::OwnershipRequested);
    w.varU32(m.viewId);
    w.u16(m.requester);
    w.u16(m.owner);
}
void body(ByteWriter& w, const Msg::OwnershipTransferred& m) {
    type(w, T::OwnershipTransferred);
    w.varU32(m.viewId);
    w.u16(m.newOwner);
    w.u16(m.previousOwner);
}

// Call names are read with the shorter Key limit (64), not the 128 of other names.
std::string remoteCallName(ByteReader& r) {
    std::string name = r.string(WireLimits::Key);
    if (r.ok() && name.empty()) r.fail("empty remote call name");
    return name;
}

// Returns nullopt only for a type that is not a client message, which includes every server type.
// For a known type it returns a message even when a read failed, so the result means nothing until
// decodeWith() has looked at the reader.
std::optional<ClientMessage> decodeClient(ByteReader& r, std::uint8_t t) {
    switch (static_cast<T>(t)) {
    case T::Hello: {
        Msg::Hello m;
        m.protocol = r.u16();
        m.appId = r.string(WireLimits::Name);
        m.gameVersion = r.string(WireLimits::Name);
        m.userId = r.string(WireLimits::Name);
        m.nickname = r.string(WireLimits::Name);
        m.rejoinToken = r.string(WireLimits::Name);
        return m;
    }
    case T::Ping: return Msg::Ping{r.u32()};
    case T::JoinLobby: return Msg::JoinLobby{r.string(WireLimits::Name)};
    case T::LeaveLobby: return Msg::LeaveLobby{};
    case T::JoinRandomRoom: return Msg::JoinRandomRoom{};
    case T::CreateRoom: {
        Msg::CreateRoom m;
        m.name = r.string(WireLimits::Name);
        m.options = getOptions(r);
        return m;
    }
    case T::JoinRoom: {
        Msg::JoinRoom m;
        m.name = r.string(WireLimits::Name);
        // Joining needs a name, even with createIfMissing; CreateRoom above accepts an empty one.
        if (r.ok() && m.name.empty()) r.fail("empty room name");
        m.createIfMissing = r.boolean();
        m.options = getOptions(r);
        return m;
    }
    case T::LeaveRoom: return Msg::LeaveRoom{r.boolean()};
    case T::SetProperties: {
        Msg::SetProperties m;
        m.target = getActor(r);
        m.changes = getProperties(r);
        // An update must change something. getProperties() also returns an empty table on failure,
        // so r.ok() is tested first to keep the real error. PropertiesChanged, on the server side,
        // has no such rule.
        if (r.ok() && m.changes.empty()) r.fail("empty property update");
        return m;
    }
    case T::SetNickname: return Msg::SetNickname{r.string(WireLimits::Name)};
    case T::SetRoomFlags: {
        std::uint8_t f = r.u8();
        // Four flag bits are defined, so any value above 15 is refused.
        if (f & ~15u) r.fail("bad room flags");
        // The values fill the struct by position, so its field order (setOpen, open, setVisible,
        // visible) must stay in step with the bit order.
        return Msg::SetRoomFlags{(f & 1) != 0, (f & 2) != 0, (f & 4) != 0, (f & 8) != 0};
    }
    case T::SetMaster: return Msg::SetMaster{getActor(r)};
    case T::Instantiate: return Msg::Instantiate{getObject(r)};
    case T::Destroy: return Msg::Destroy{getViewId(r)};
    case T::DestroyPlayerObjects: return Msg::DestroyPlayerObjects{getActor(r)};
    case T::RemoteCall: {
        Msg::RemoteCall m;
        m.viewId = getViewId(r);
        m.target = getTarget(r);
        m.name = remoteCallName(r);
        r.values(m.args, WireLimits::Values, WireLimits::String);
        return m;
    }
    case T::StreamData: return Msg::StreamData{getEntries(r)};
    case T::RequestOwnership: return Msg::RequestOwnership{getViewId(r)};
    case T::TransferOwnership: {
        Msg::TransferOwnership m;
        m.viewId = getViewId(r);
        // Read without getActor(), so a new owner of 0 gets through decoding.
        m.newOwner = r.u16();
        return m;
    }
    default: r.fail("unknown message type"); return std::nullopt;
    }
}

// The counterpart of decodeClient() for the other direction. A Batch byte also ends in the default
// case, so a batched packet has to be split with forEachServerMessage() first and its messages
// decoded one by one.
std::optional<ServerMessage> decodeServer(ByteReader& r, std::uint8_t t) {
    switch (static_cast<T>(t)) {
    case T::Refused: {
        Msg::RefusedMsg m;
        m.cause = r.u16();
        m.reason = r.string(WireLimits::Reason);
        return m;
    }
    case T::Welcome: {
        Msg::Welcome m;
        m.serverTime = r.u32();
        m.serverName = r.string(WireLimits::Name);
        m.rejoinToken = r.string(WireLimits::Name);
        return m;
    }
    case T::Pong: {
        Msg::Pong m;
        m.clientTime = r.u32();
        m.serverTime = r.u32();
        return m;
    }
    case T::JoinedLobby: return Msg::JoinedLobby{r.string(WireLimits::Name)};
    case T::LeftLobby: return Msg::LeftLobby{};
    case T::OperationFailed: {
        Msg::OperationFailed m;
        std::uint8_t op = r.u8();
        // Valid operations run from JoinLobby = 1 to Other = 6, so 0 and 7 are refused. The test
        // relies on Other staying the last enumerator.
        if (op < 1 || op > static_cast<std::uint8_t>(Operation::Other)) r.fail("bad operation");
        m.op = static_cast<Operation>(op);
        m.code = static_cast<std::int16_t>(r.u16());
        m.message = r.string(WireLimits::Reason);
        return m;
    }
    case T::JoinedRoom: {
        Msg::JoinedRoom m;
        m.name = r.string(WireLimits::Name);
        m.lobby = r.string(WireLimits::Name);
        m.options = getOptions(r);
        m.created = r.boolean();
        m.localActor = getActor(r);
        m.master = r.u16();
        m.serverTime = r.u32();
        // Each count is read just before its own list, and n is reused for all three. Every loop
        // also stops at the first failure, so a large count in a short packet does not keep adding
        // entries.
        std::uint32_t n = r.count(WireLimits::Entries, 5);
        for (std::uint32_t i = 0; i < n && r.ok(); ++i) m.players.push_back(getPlayer(r));
        n = r.count(WireLimits::Entries, 30);
        for (std::uint32_t i = 0; i < n && r.ok(); ++i) m.objects.push_back(getObject(r));
        n = r.count(WireLimits::Entries, 3);
        for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
            ViewOwner o;
            o.viewId = getViewId(r);
            o.owner = r.u16();
            m.owners.push_back(o);
        }
        return m;
    }
    case T::LeftRoom: return Msg::LeftRoom{};
    case T::PlayerEntered: return Msg::PlayerEntered{getPlayer(r)};
    case T::PlayerLeft: {
        Msg::PlayerLeft m;
        m.actor = getActor(r);
        m.inactive = r.boolean();
        // May be 0, as in JoinedRoom and MasterChanged: the master is never read through
        // getActor().
        m.master = r.u16();
        return m;
    }
    case T::PlayerRemoved: return Msg::PlayerRemoved{getActor(r)};
    case T::MasterChanged: {
        Msg::MasterChanged m;
        m.master = r.u16();
        m.previous = r.u16();
        return m;
    }
    case T::PropertiesChanged: {
        Msg::PropertiesChanged m;
        m.target = getActor(r);
        m.sender = r.u16();
        m.changes = getProperties(r);
        return m;
    }
    case T::NicknameChanged: {
        Msg::NicknameChanged m;
        m.actor = getActor(r);
        m.nickname = r.string(WireLimits::Name);
        return m;
    }
    case T::RoomFlagsChanged: {
        std::uint8_t f = r.u8();
        if (f & ~3u) r.fail("bad room flags");
        Msg::RoomFlagsChanged m;
        // Bit order of the RoomFlagsChanged encoder, not that of getOptions().
        m.open = f & 1;
        m.visible = f & 2;
        m.sender = r.u16();
        return m;
    }
    case T::ObjectCreated: return Msg::ObjectCreated{getObject(r)};
    case T::ObjectDestroyed: return Msg::ObjectDestroyed{getViewId(r)};
    case T::ObjectRejected: {
        Msg::ObjectRejected m;
        m.viewId = getViewId(r);
        m.reason = r.string(WireLimits::Reason);
        return m;
    }
    case T::RemoteCallRelay: {
        Msg::RemoteCallRelay m;
        // A sender of 0 is accepted for a relayed call, while StreamRelay below demands a real
        // actor.
        m.sender = r.u16();
        m.serverTime = r.u32();
        m.viewId = getViewId(r);
        m.target = getTarget(r);
        m.name = remoteCallName(r);
        r.values(m.args, WireLimits::Values, WireLimits::String);
        return m;
    }
    case T::StreamRelay: {
        Msg::StreamRelay m;
        m.sender = getActor(r);
        m.serverTime = r.u32();
        m.entries = getEntries(r);
        return m;
    }
    case T::OwnershipRequested: {
        Msg::OwnershipRequested m;
        m.viewId = getViewId(r);
        m.requester = getActor(r);
        // The current owner may be 0, but the requester must be an actual player.
        m.owner = r.u16();
        return m;
    }
    case T::OwnershipTransferred: {
        Msg::OwnershipTransferred m;
        m.viewId = getViewId(r);
        m.newOwner = r.u16();
        m.previousOwner = r.u16();
        return m;
    }
    default: r.fail("unknown message type"); return std::nullopt;
    }
}

// Shared frame for both directions: f receives a reader placed after the type byte, plus that
// byte. Exactly one of message and error is filled in, and the error begins with the name of the
// message type.
template <class M, class F>
Decoded<M> decodeWith(std::span<const std::uint8_t> packet, F&& f) {
    Decoded<M> out;
    // Must come before subspan(1) and packet[0], which both need at least one byte.
    if (packet.empty()) {
        out.error = "empty packet";
        return out;
    }
    ByteReader r(packet.subspan(1));
    auto m = f(r, packet[0]);
    // The fields must use up the packet exactly. A Ping is 5 bytes, the type and a u32; a sixth
    // byte makes it invalid. Testing r.ok() first keeps an earlier error from being replaced by
    // this one.
    if (r.ok() && !r.atEnd()) r.fail("trailing bytes");
    if (!r.ok() || !m) {
        out.error = std::string(messageTypeName(packet[0])) + ": " + r.error();
        return out;
    }
    out.message = std::move(m);
    return out;
}

} // namespace

Decoded<ClientMessage> decodeClientMessage(std::span<const std::uint8_t> packet) {
    return decodeWith<ClientMessage>(packet, decodeClient);
}

Decoded<ServerMessage> decodeServerMessage(std::span<const std::uint8_t> packet) {
    return decodeWith<ServerMessage>(packet, decodeServer);
}

// The writer appends to out, hence the clear(), which leaves the vector's capacity in place for
// the next message. Stream records in the message must not point into out, because it is
// overwritten while they are read.
void encodeInto(const ClientMessage& message, std::vector<std::uint8_t>& out) {
    out.clear();
    ByteWriter w(out);
    std::visit([&](const auto& m) { body(w, m); }, message);
}

void encodeInto(const ServerMessage& message, std::vector<std::uint8_t>& out) {
    out.clear();
    ByteWriter w(out);
    std::visit([&](const auto& m) { body(w, m); }, message);
}

std::vector<std::uint8_t> encode(const ClientMessage& message) {
    std::vector<std::uint8_t> out;
    encodeInto(message, out);
    return out;
}

std::vector<std::uint8_t> encode(const ServerMessage& message) {
    std::vector<std::uint8_t> out;
    encodeInto(message, out);
    return out;
}

// An empty table becomes zero bytes instead of an encoded count of 0, and unpackProperties() maps
// zero bytes back to an empty table. Tables should keep within WireLimits, which apply when
// unpacking.
void packProperties(const PropertyTable& table, std::vector<std::uint8_t>& out) {
    out.clear();
    if (table.empty()) return;
    ByteWriter w(out);
    putProperties(w, table);
}

// The reader's error is not passed on: bytes that do not parse give an empty table, just like an
// empty input.
PropertyTable unpackProperties(std::span<const std::uint8_t> packed) {
    if (packed.empty()) return {};
    ByteReader r(packed);
    return getProperties(r);
}

// Leaves only the type byte, which forEachServerMessage() refuses as an empty batch, so at least
// one message has to follow.
void beginBatch(std::vector<std::uint8_t>& out) {
    out.clear();
    out.push_back(static_cast<std::uint8_t>(Msg::Type::Batch));
}

// Expects a batch begun with beginBatch() and a message that is not empty, since a zero length
// breaks the framing for the reader. A 300-byte message adds 302 bytes: the length as 0xAC 0x02
// (44 + 2 * 128), then the message. The message must not lie inside batch itself, whose storage
// may move as it grows.
void appendToBatch(std::vector<std::uint8_t>& batch, std::span<const std::uint8_t> message) {
    ByteWriter w(batch);
    w.varU32(static_cast<std::uint32_t>(message.size()));
    w.bytes(message);
}

void decodeAnyForFuzzing(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> packet(data, size);
    auto c = decodeClientMessage(packet);
    if (c) {
        // A decoded message must encode to bytes that decode again; anything else is a codec fault.
        auto again = encode(*c.message);
        // Only the success of the second decode is tested; the contents of the two messages are
        // not compared.
        if (!decodeClientMessage(again)) __builtin_trap();
    }
    // Takes the packet as a possible batch and decodes each message in it. The call after it
    // decodes the packet as one single message.
    forEachServerMessage(packet, [](std::span<const std::uint8_t> one) { (void)decodeServerMessage(one); });
    auto s = decodeServerMessage(packet);
    if (s) {
        auto again = encode(*s.message);
        if (!decodeServerMessage(again)) __builtin_trap();
    }
    ValueList values;
    decodeRecord(packet, values);
}

}  // namespace Tolvane::Platform::Net
