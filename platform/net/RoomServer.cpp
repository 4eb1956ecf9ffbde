/*
 * Runs a room server on ENet: clients say hello, enter a lobby or room, and have their properties,
 * objects, calls and streams checked and relayed to the other players. Input from a socket
 * (service) or an offline client (deliverOffline) meets in Impl::onMessage, which picks a handler.
 * Reliable answers wait in an outbox that flushReliable empties at the end of a pass, while stream
 * relays go straight to ENet and are flushed sooner. Conn, Player and Room point at one another,
 * so enter, detach and closeConn must keep them in step. Apart from the atomic counters, Impl has
 * no locking, so one thread has to drive it.
 */
#include "platform/net/RoomServer.h"

#include "platform/base/Log.h"
#include "platform/net/Wire.h"

#include <enet/enet.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <map>
#include <mutex>
#include <random>
#include <unordered_map>
#include <unordered_set>

namespace Tolvane::Platform::Net {

// Initialises ENet once per process and remembers the outcome: after a failure each later call
// returns false again without a retry. call_once makes competing first callers wait until ok is
// set.
bool ensureEnet() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        ok = enet_initialize() == 0;
        if (ok) enet_time_get();
        else Log::error("net: ENet could not be initialised");
    });
    return ok;
}

namespace {

using Clock = std::chrono::steady_clock;

// The longest a relayed stream record waits in the server for its flush.
constexpr int kRelayFlushUs = 400;
// The most relayed datagrams that wait for one flush.
constexpr std::size_t kRelayFlushDatagrams = 160;

// Merges several lambdas into one visitor: it inherits from each and pulls all their call
// operators into one overload set, so std::visit in onMessage picks the lambda by message type. A
// message type without a lambda fails to compile.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Conn and Room point at each other, so one of them has to be declared ahead of its definition.
struct Room;

// One connected client, from newConn to closeConn. It is owned by Impl::conns, while Room::active,
// Player::conn, the outbox and ENet's peer->data hold plain pointers to it that have to be cleared
// before it is freed.
struct Conn {
    ENetPeer* peer = nullptr; // null for a client attached without a network
    std::uint32_t id = 0;
    bool welcomed = false;
    // Set once the server has decided to end the connection. The Conn lives on until the
    // disconnect is reported, but onMessage ignores its input and broadcasts pass it by.
    bool closing = false;
    // The lobby name outlives inLobby: leaving the lobby or entering a room clears the flag, yet
    // createRoom and onJoinRandom still go by this name.
    std::string userId, nickname, gameVersion, lobby;
    std::string token; // the rejoin token given in the welcome
    std::uint64_t connectedMs = 0;
    bool inLobby = false;
    Room* room = nullptr;
    // The player number in the current room; 0 goes with a null room, and enter and detach change
    // the two together.
    std::uint16_t actor = 0;
    // Message allowance of a token bucket. It is fractional because a short gap between two
    // messages may earn less than one whole message.
    double tokens = 0;
    std::uint64_t refillMs = 0;
    int violations = 0;
    std::uint64_t violationWindowStart = 0;
    std::uint64_t lastHeardMs = 0;
};

// A place in a room, which can outlast its connection: while inactive it keeps number, properties
// and token until the client rejoins or expire removes it.
struct Player {
    std::uint16_t actor = 0;
    std::string nickname, userId;
    std::string token; // with the user id, the only way back into an inactive place
    // The table in its wire form, sized exactly: a table of the game's 25 car keys
    // takes a few hundred bytes instead of a few kilobytes of entries and strings.
    std::vector<std::uint8_t> properties;
    PropertyTable table() const { return unpackProperties(properties); }
    // Keys that other players added to this table, and who added each: they count
    // against the writer's quota, not the owner's.
    std::vector<std::pair<std::string, std::uint16_t>> foreignKeys;
    Conn* conn = nullptr; // null while inactive
    // In nowMs() time, and meaningful only while conn is null; expire removes the player once this
    // moment is reached.
    std::uint64_t inactiveUntil = 0;
    bool active() const { return conn != nullptr; }
};

// What the server knows of one view of an instantiated object. A creator or owner of 0 stands for
// the room itself, in which case the master controls the view.
struct View {
    std::uint16_t creator = 0;
    std::uint16_t owner = 0;
    // The object's first view id, which serves as the id of the whole object: any of its views
    // leads through this to the entry in Room::objects.
    std::uint32_t objectId = 0;
};

// A room with its players and everything a late joiner must be told. Invariants that consistency()
// checks: player numbers are unique and not 0, the master is 0 or a player of the room, and each
// view id of an object has an entry in views.
struct Room {
    std::string key, name, lobbyKey, lobby, gameVersion;
    RoomOptions options;
    bool open = true, visible = true;
    std::uint32_t nextActor = 1; // where the search for the next free player number starts
    std::uint32_t creatorConn = 0;
    // 0 while no player is active; the next client to enter then becomes master.
    std::uint16_t master = 0;
    std::vector<Player> players; // by actor number
    // Repeats what the players' conn pointers say, so that broadcasts and stream relays need not
    // walk the inactive places. enter and detach have to update both.
    std::vector<Conn*> active;   // connections of the active players
    std::vector<ObjectInfo> objects;
    std::unordered_map<std::uint32_t, View> views;
    // Holds only scene views that somebody owns: a view that becomes free is erased rather than
    // stored with owner 0, so a missing id means unowned.
    std::map<std::uint32_t, std::uint16_t> sceneOwners;
    // When the last active player left, or 0 while somebody is active. detach stores at least 1,
    // so that a room emptied at time 0 is not taken for an occupied one.
    std::uint64_t emptySince = 0;

    // The pointer leads into the players vector, so adding or removing a player makes it invalid.
    Player* player(std::uint16_t actor) {
        for (auto& p : players)
            if (p.actor == actor) return &p;
        return nullptr;
    }
    // A maxPlayers of 0 means no limit of the room's own, which still comes to 255 places.
    std::size_t capacity() const { return options.maxPlayers == 0 ? 255 : options.maxPlayers; }
    // Inactive players count too, so a place kept for a rejoin is not given to somebody else.
    bool hasSpace() const { return players.size() < capacity(); }
    // Picks the next master. With 5, 2 and 7 active it returns 2; with nobody active it returns 0,
    // since 0 is no player's number.
    std::uint16_t lowestActive() const {
        std::uint16_t best = 0;
        for (const auto& p : players)
            if (p.active() && (best == 0 || p.actor < best)) best = p.actor;
        return best;
    }
    // Who drives the view's stream: its owner, or the master for views without one.
    std::uint16_t controller(std::uint16_t owner) const { return owner != 0 ? owner : master; }
};

// Puts the game version in front of a room or lobby name, so that clients of different versions
// can use the same name without meeting. The separator keeps version "1" with name "2x" apart from
// version "12" with name "x".
std::string conditionKey(const std::string& version, const std::string& name) { return version + '\x1f' + name; }

// A client's text as it may go into the log: control bytes and backslashes escaped,
// so that a nickname cannot start a line of its own.
std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // The byte must be unsigned: as a negative char, each UTF-8 byte from 0x80 up would be below
    // 0x20 and get escaped. A newline becomes the four characters \x0a, and a typed backslash
    // becomes \x5c, so the two cannot be confused in the log.
    for (unsigned char ch : text) {
        if (ch < 0x20 || ch == 0x7F || ch == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", ch);
            out += buf;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out;
}

// True for the ENet states between a connection request and the connect event. sweepHandshakes
// uses it to find slots that are taken but have no Conn yet.
bool handshaking(const ENetPeer& peer) {
    return peer.state == ENET_PEER_STATE_CONNECTING || peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT ||
           peer.state == ENET_PEER_STATE_CONNECTION_PENDING || peer.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

} // namespace

// All state and logic of the server; RoomServer's own methods only forward to it or drive its
// passes. Rooms and connections are owned by the rooms and conns maps, and all other containers
// hold plain pointers or ids.
struct RoomServer::Impl {
    ServerConfig cfg;
    ENetHost* host = nullptr;
    std::uint16_t boundPort = 0;
    Clock::time_point start = Clock::now();
    // Ids count up from 1 and are not handed out again when a client leaves, so Room::creatorConn
    // cannot match a later client by accident, and 0 is free to mean no client.
    std::uint32_t nextConnId = 1;
    std::uint64_t roomCounter = 0;
    std::uint64_t lastSweepMs = 0;
    std::uint64_t lastConnSweepMs = 0;
    std::unordered_map<std::uint32_t, std::unique_ptr<Conn>> conns;
    std::unordered_map<std::string, std::unique_ptr<Room>> rooms;
    std::unordered_map<std::string, std::vector<Room*>> lobbies;
    // Rooms in which time matters: nobody is active, or an inactive place may run out. The sweep
    // visits only these, so a busy room with no inactive players costs it nothing.
    std::unordered_set<Room*> timedRooms;
    // Shared encoding buffer. Queueing a message overwrites it, so whatever was written here must
    // be copied out before the next send or broadcast.
    std::vector<std::uint8_t> scratch;
    bool offline = false;                  // started without a socket
    std::vector<std::uint32_t> offlineClosing; // offline clients whose connection the server ended
    std::uint64_t clockOffsetMs = 0;       // advanceClock
    std::vector<std::uint64_t> handshakeSince; // per ENet peer slot: when its handshake was first seen
    std::uint64_t lastHandshakeSweepMs = 0;
    std::random_device random;
    bool tracing = false;
    bool relayPending = false;           // a stream relay waits for the next flush
    std::size_t relaysPending = 0;       // datagrams of relays waiting (one per recipient)
    Clock::time_point relayPendingSince; // since when
    std::vector<std::pair<Clock::time_point, std::int64_t>> pendingTrace; // arrival, thread CPU ns
    std::vector<RoomServer::RelayDelay> delayTrace;
    // CPU time of the calling thread only. Next to the wall-clock time it tells whether a delayed
    // relay waited for the server's own work or for the processor, and it makes sense only if both
    // readings come from the same thread.
    static std::int64_t threadCpuNs() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }

    // Atomic so that stats() can be read from another thread while the server runs. Relaxed order
    // suffices as no other data depends on them, but a set read together need not belong to one
    // instant.
    std::atomic<std::uint64_t> statRooms{0}, statClients{0}, statPlayers{0}, statIn{0}, statOut{0}, statBytesIn{0},
        statDropped{0}, statKicked{0}, statHalfOpen{0};

    // Milliseconds since start() plus whatever advanceClock added. Time limits are measured with
    // this clock, so that the offline mode can skip ahead without waiting.
    std::uint64_t nowMs() const {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()) + clockOffsetMs;
    }
    // The low 32 bits of the clock, as sent to clients; it wraps to 0 after about 49.7 days.
    std::uint32_t wireTime() const { return static_cast<std::uint32_t>(nowMs()); }

    // Names a client for the log. The nickname and room name come from clients and so pass through
    // printable; before the hello only the number is known.
    static std::string who(const Conn& c) {
        std::string s = "client " + std::to_string(c.id);
        if (!c.nickname.empty()) s += " (" + printable(c.nickname) + ")";
        if (c.room) s += " in room " + printable(c.room->name);
        return s;
    }

    // 128 bits straight from the system's random source (a seeded generator's
    // output could be predicted from the tokens a client sees).
    std::string freshToken() {
        std::string out;
        // Four draws of 32 bits, each padded to eight hex digits, give 32 characters, which is
        // above the 16 that onHello asks of a token presented again.
        for (int i = 0; i < 4; ++i) {
            char buf[12];
            std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(random()));
            out += buf;
        }
        return out;
    }

    // ---- sending ----

    ENetPacket* packetOf(const ServerMessage& m, std::uint32_t flags) {
        // ENet copies the bytes into the packet here, so scratch is free again on return.
        encodeInto(m, scratch);
        return enet_packet_create(scratch.data(), scratch.size(), flags);
    }

    // What the server sends a client without a network must decode as it would
    // on a real client (the fuzz target relies on this): one message, or a batch
    // whose every message decodes.
    void sendOffline(std::span<const std::uint8_t> bytes) {
        bool decodes = true;
        // A batch inside a batch counts as undecodable, since the sender builds batches from
        // single messages only.
        const bool framed = forEachServerMessage(bytes, [&](std::span<const std::uint8_t> one) {
            decodes = decodes && messageType(one) != static_cast<std::uint8_t>(Msg::Type::Batch) &&
                      static_cast<bool>(decodeServerMessage(one));
        });
        // Aborting rather than returning an error makes a wrong encoding stop at the message that
        // caused it, with the sender still on the stack.
        if (!framed || !decodes) {
            Log::error("tolvane-rooms: the server encoded a message that does not decode");
            std::abort();
        }
    }

    // Reliable messages wait in the outbox until the end of the service pass (or a
    // relay's flush): everything one client gets in a pass goes out as one packet,
    // so a burst of property changes and calls costs ENet one command, one
    // acknowledgement and one datagram share per client instead of per message.
    struct Queued {
        Conn* to;
        std::uint32_t message; // index into outMessages
    };
    std::vector<std::uint8_t> outBytes; // the encoded messages, back to back
    std::vector<std::pair<std::uint32_t, std::uint32_t>> outMessages; // offset and length in outBytes
    std::vector<Queued> outQueue;
    std::vector<ENetPacket*> sharedPackets; // a message alone in its packet, shared by its recipients
    std::vector<std::uint8_t> batchBytes;
    // A batch stays within one datagram (ENet's MTU less its headers); a larger message travels alone.
    static constexpr std::size_t kBatchBytes = 1200;

    // Encodes once and returns an index that any number of outbox entries can share. The index
    // holds until flushReliable clears the outbox; offsets are stored instead of pointers because
    // outBytes may move as it grows.
    std::uint32_t queueMessage(const ServerMessage& m) {
        encodeInto(m, scratch);
        outMessages.emplace_back(static_cast<std::uint32_t>(outBytes.size()), static_cast<std::uint32_t>(scratch.size()));
        outBytes.insert(outBytes.end(), scratch.begin(), scratch.end());
        return static_cast<std::uint32_t>(outMessages.size() - 1);
    }
    // The span points into outBytes and would dangle after the next queueMessage, so it is for use
    // during a flush, when nothing is queued.
    std::span<const std::uint8_t> queuedBytes(std::uint32_t message) const {
        const auto [offset, length] = outMessages[message];
        return {outBytes.data() + offset, length};
    }
    // Bytes needed for n at seven bits per byte: 127 takes one, 128 takes two and 16384 takes
    // three. sendQueued needs it to predict a batch's size before building it.
    static std::size_t varintSize(std::size_t n) {
        std::size_t k = 1;
        while (n >= 0x80) {
            n >>= 7;
            ++k;
        }
        return k;
    }

    // Queues a reliable message for one client; nothing reaches ENet before the next
    // flushReliable. It is counted as sent here, even if the client is gone by then.
    void send(Conn* c, const ServerMessage& m) {
        if (!c) return;
        outQueue.push_back({c, queueMessage(m)});
        statOut.fetch_add(1, std::memory_order_relaxed);
    }

    // Sends one packet at once to several clients, bypassing the outbox. It takes over the packet:
    // each peer that accepts it adds a reference, and ENet frees it after the last one is done.
    void sendPacketTo(const std::vector<Conn*>& to, Conn* except, ENetPacket* p, std::uint8_t channel) {
        std::uint64_t sent = 0;
        for (Conn* c : to) {
            if (c == except || c->closing) continue;
            if (!c->peer) {
                sendOffline({p->data, p->dataLength});
                ++sent;
            } else if (enet_peer_send(c->peer, channel, p) == 0) {
                ++sent;
            }
        }
        // With no references, nobody took the packet (no recipients, failed sends, or offline
        // clients only), so ENet will not free it and it has to be destroyed here.
        if (p->referenceCount == 0) enet_packet_destroy(p);
        statOut.fetch_add(sent, std::memory_order_relaxed);
    }

    // Queues one encoded message for each active client of the room but except. The recipients are
    // fixed now, so a client that enters later in the same pass does not get it.
    void broadcast(Room* r, const ServerMessage& m, Conn* except = nullptr) {
        std::uint32_t message = queueMessage(m);
        std::uint64_t sent = 0;
        for (Conn* c : r->active) {
            if (c == except || c->closing) continue;
            outQueue.push_back({c, message});
            ++sent;
        }
        statOut.fetch_add(sent, std::memory_order_relaxed);
    }

    // Hands the outbox to ENet: per client, in the order queued, a message alone
    // (its packet shared with the other clients that get it alone) or batches.
    void flushReliable() {
        if (outQueue.empty()) return;
        // Brings each client's messages together. The sort must be stable: entries of one client
        // compare equal, and they have to stay in the order they were queued, such as the room
        // snapshot before a later change to that room.
        std::stable_sort(outQueue.begin(), outQueue.end(), [](const Queued& a, const Queued& b) { return a.to < b.to; });
        // One slot per queued message, filled by sendAlone the first time that message travels
        // alone and reused for its other recipients.
        sharedPackets.assign(outMessages.size(), nullptr);
        for (std::size_t i = 0; i < outQueue.size();) {
            Conn* c = outQueue[i].to;
            std::size_t end = i;
            while (end < outQueue.size() && outQueue[end].to == c) ++end;
            // A closing peer's queue is gone in ENet already (an offline one still checks what it got).
            if (!c->closing || !c->peer) sendQueued(c, i, end);
            i = end;
        }
        // If every peer refused a shared packet, ENet holds no reference to it and it would leak.
        // This has to wait until all clients were served, as a later one may still want the
        // packet.
        for (ENetPacket* p : sharedPackets)
            if (p && p->referenceCount == 0) enet_packet_destroy(p);
        outQueue.clear();
        outMessages.clear();
        outBytes.clear();
        // The outbox of a big pass (a crowd joining and publishing its cars) is not kept
        // for good: its size was the burst's, not what a steady pass needs.
        releaseIfLarge(outQueue, kKeptOutboxBytes);
        releaseIfLarge(outMessages, kKeptOutboxBytes);
        releaseIfLarge(outBytes, kKeptOutboxBytes);
        releaseIfLarge(sharedPackets, kKeptOutboxBytes);
    }

    static constexpr std::size_t kKeptOutboxBytes = 32 * 1024;
    // Swapping with an empty vector gives the memory back, which clear() does not do. On a 64-bit
    // system a Queued takes 16 bytes, so outQueue is released when its capacity passes 2048
    // entries.
    template <class T>
    static void releaseIfLarge(std::vector<T>& v, std::size_t bytes) {
        if (v.capacity() * sizeof(T) > bytes) std::vector<T>().swap(v);
    }

    // Sends one client's entries from..to-1 of the sorted outbox, packing neighbours together as
    // long as they fit into kBatchBytes. Order is kept, as a message that does not fit begins the
    // next packet.
    void sendQueued(Conn* c, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to;) {
            std::span<const std::uint8_t> first = queuedBytes(outQueue[i].message);
            // A batch is one type byte, then each message behind its length. For messages of 300,
            // 500 and 600 bytes the total runs 303, 805, and would be 1407: the first two form a
            // batch of 805 bytes and the third goes alone.
            std::size_t total = 1 + varintSize(first.size()) + first.size(), k = i + 1;
            for (; k < to; ++k) {
                std::size_t n = queuedBytes(outQueue[k].message).size();
                if (total + varintSize(n) + n > kBatchBytes) break;
                total += varintSize(n) + n;
            }
            // A message on its own is sent without the batch wrapping, which is what lets its
            // packet be shared between clients. One that is too large for a batch ends up here
            // too.
            if (k == i + 1) {
                sendAlone(c, outQueue[i].message);
            } else {
                beginBatch(batchBytes);
                for (std::size_t j = i; j < k; ++j) appendToBatch(batchBytes, queuedBytes(outQueue[j].message));
                if (!c->peer) {
                    sendOffline(batchBytes);
                } else {
                    ENetPacket* p = enet_packet_create(batchBytes.data(), batchBytes.size(), ENET_PACKET_FLAG_RELIABLE);
                    // A batch is built for one client, so a failed send leaves it without an owner
                    // and it is destroyed at once.
                    if (enet_peer_send(c->peer, kChannelReliable, p) < 0) enet_packet_destroy(p);
                }
            }
            i = k;
        }
    }

    void sendAlone(Conn* c, std::uint32_t message) {
        std::span<const std::uint8_t> bytes = queuedBytes(message);
        if (!c->peer) return sendOffline(bytes);
        // A reference to the slot, so that the packet made for the first recipient is found by the
        // next. The result of the send needs no check here: flushReliable destroys a packet that
        // no peer took.
        ENetPacket*& p = sharedPackets[message];
        if (!p) p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        enet_peer_send(c->peer, kChannelReliable, p);
    }

    // Answers a well-formed request that cannot be met, such as joining a full room. Unlike
    // violation it does not count towards disconnecting the client.
    void fail(Conn* c, Operation op, std::int16_t code, std::string message) {
        Log::debug("tolvane-rooms: " + who(*c) + ": operation failed (" + std::to_string(code) + "): " + printable(message));
        send(c, Msg::OperationFailed{op, code, std::move(message)});
    }

    // ---- violations ----

    void violation(Conn* c, std::string_view what, std::uint8_t type) {
        // Records a message that a proper client would not have sent. It may end the connection
        // through drop, which takes the client out of its room and may free that room, so callers
        // return right after it or check first.
        statDropped.fetch_add(1, std::memory_order_relaxed);
        std::uint64_t now = nowMs();
        // The count belongs to a window that starts with a violation and restarts with the first
        // one after it has run out. With maxViolations at 10, the tenth within a window
        // disconnects, while one that comes after a long pause counts as 1 again.
        if (now - c->violationWindowStart > cfg.limits.violationWindowMs) {
            c->violationWindowStart = now;
            c->violations = 0;
        }
        ++c->violations;
        Log::warning("tolvane-rooms: dropped " + std::string(messageTypeName(type)) + " from " + who(*c) + ": " +
                     printable(what));
        if (c->violations >= cfg.limits.maxViolations && !c->closing) {
            Log::warning("tolvane-rooms: disconnecting " + who(*c) + " after " + std::to_string(c->violations) +
                         " dropped messages");
            statKicked.fetch_add(1, std::memory_order_relaxed);
            drop(c, DisconnectCause::ProtocolViolation);
        }
    }

    // Ends a connection from the server's side; the player keeps its place for the
    // room's time to live. Afterwards the client is out of its room (which may be
    // gone): a handler that caused this must not touch either again.
    void drop(Conn* c, DisconnectCause cause) {
        // Makes a second call harmless, so that a client is detached once and queued in
        // offlineClosing once.
        if (c->closing) return;
        // Comes before closing is set, because a closing client may not be in a room any more;
        // consistency() checks this.
        if (c->room) detach(c, c->room->options.playerTtlMs > 0);
        c->closing = true;
        // ENet discards the peer's queued packets here and reports the disconnect later, which is
        // when closeConn frees the Conn. An offline client gets the same delay through
        // offlineClosing, so the handler that is running keeps a valid pointer.
        if (c->peer) enet_peer_disconnect(c->peer, static_cast<std::uint32_t>(cause));
        else offlineClosing.push_back(c->id);
    }

    // Turns a client away with a message that says why. Unlike drop it lets queued data out first,
    // and it leaves no room because both callers act before the client can have entered one.
    void refuse(Conn* c, DisconnectCause cause, std::string reason) {
        Log::info("tolvane-rooms: refused client " + std::to_string(c->id) + ": " + printable(reason));
        // What the client was sent before goes first; the refusal itself travels alone
        // (a client of any protocol version reads it).
        flushReliable();
        statOut.fetch_add(1, std::memory_order_relaxed);
        if (!c->peer) {
            encodeInto(Msg::RefusedMsg{static_cast<std::uint16_t>(cause), std::move(reason)}, scratch);
            sendOffline(scratch);
        } else {
            ENetPacket* p = packetOf(Msg::RefusedMsg{static_cast<std::uint16_t>(cause), std::move(reason)}, ENET_PACKET_FLAG_RELIABLE);
            if (enet_peer_send(c->peer, kChannelReliable, p) < 0) enet_packet_destroy(p);
        }
        c->closing = true;
        // Waits for the queued packets to be delivered before disconnecting; a plain disconnect
        // would throw the refusal away.
        if (c->peer) enet_peer_disconnect_later(c->peer, static_cast<std::uint32_t>(cause));
        else offlineClosing.push_back(c->id);
    }

    // ---- rooms ----

    void updateCounts() {
        // Has to run after each change to the rooms or their active lists, since stats() reads
        // only these stored numbers and not the maps.
        statRooms.store(rooms.size(), std::memory_order_relaxed);
        std::uint64_t n = 0;
        for (auto& [k, r] : rooms) n += r->active.size();
        statPlayers.store(n, std::memory_order_relaxed);
    }

    // Refuses (and says why) when the client or the server has too many rooms.
    bool roomAllowed(Conn* c, Operation op) {
        // Must pass before createRoom, which itself checks no limit.
        if (rooms.size() >= cfg.limits.maxRooms) {
            Log::warning("tolvane-rooms: " + who(*c) + " may not create a room: the server has " +
                         std::to_string(rooms.size()) + " rooms, the most it keeps");
            fail(c, op, ErrorCode::OperationNotAllowed, "the server has too many rooms");
            return false;
        }
        // Counts the existing rooms this connection created, whether or not it is still in them,
        // so creating and leaving rooms in turn does not get round the limit.
        std::size_t mine = 0;
        for (auto& [k, r] : rooms) mine += r->creatorConn == c->id;
        if (mine >= cfg.limits.maxRoomsPerClient) {
            Log::warning("tolvane-rooms: " + who(*c) + " may not create a room: it has created " +
                         std::to_string(mine) + " rooms that still exist");
            fail(c, op, ErrorCode::OperationNotAllowed, "too many rooms created by this client");
            return false;
        }
        return true;
    }

    // Registers an empty room under both its key and its lobby and leaves entering it to the
    // caller. The key must not be in use: lobbies gets the pointer first, and it has to be the
    // room that the map then owns.
    Room* createRoom(Conn* c, std::string name, RoomOptions options) {
        auto room = std::make_unique<Room>();
        room->creatorConn = c->id;
        room->name = std::move(name);
        room->gameVersion = c->gameVersion;
        room->key = conditionKey(c->gameVersion, room->name);
        room->lobby = c->lobby;
        room->lobbyKey = conditionKey(c->gameVersion, c->lobby);
        // The times come from the client and are capped, as each inactive place and each empty
        // room holds memory for that long.
        options.playerTtlMs = std::min(options.playerTtlMs, cfg.limits.maxPlayerTtlMs);
        options.emptyRoomTtlMs = std::min(options.emptyRoomTtlMs, cfg.limits.maxEmptyRoomTtlMs);
        room->options = options;
        // The live flags are kept apart from the options, which go on holding the values from the
        // creation.
        room->open = options.isOpen;
        room->visible = options.isVisible;
        Room* r = room.get();
        lobbies[r->lobbyKey].push_back(r);
        rooms.emplace(r->key, std::move(room));
        Log::debug("tolvane-rooms: room " + printable(r->name) + " created in lobby \"" + printable(r->lobby) + "\"");
        return r;
    }

    // Erases the pointers in timedRooms and lobbies first, as erasing from rooms frees the object.
    // r is invalid afterwards.
    void removeRoom(Room* r) {
        Log::debug("tolvane-rooms: room " + printable(r->name) + " closed");
        timedRooms.erase(r);
        auto it = lobbies.find(r->lobbyKey);
        if (it != lobbies.end()) {
            std::erase(it->second, r);
            if (it->second.empty()) lobbies.erase(it);
        }
        rooms.erase(r->key);
        roomsRemoved = true;
    }
    bool roomsRemoved = false; // memory to give back to the system after this sweep

    // Counts on until a name is free: with "room-1" taken by a client, a new server gives
    // "room-2". Names are compared across all game versions, so the result is free under any
    // version's key.
    std::string freshRoomName() {
        for (;;) {
            std::string name = "room-" + std::to_string(++roomCounter);
            bool taken = false;
            for (auto& [k, r] : rooms) taken = taken || r->name == name;
            if (!taken) return name;
        }
    }

    // Everything a client needs on entering: options, players with their properties, objects, and
    // the owners that differ from what the objects already tell. It is taken after the client was
    // added, so the client's own entry is in it.
    Msg::JoinedRoom snapshot(Room* r, std::uint16_t actor, bool created) {
        Msg::JoinedRoom j;
        j.name = r->name;
        j.lobby = r->lobby;
        j.options = r->options;
        // The options still carry the values from the creation, so the current flags are written
        // over them.
        j.options.isOpen = r->open;
        j.options.isVisible = r->visible;
        j.created = created;
        j.localActor = actor;
        j.master = r->master;
        j.serverTime = wireTime();
        for (const auto& p : r->players)
            j.players.push_back(PlayerState{p.actor, p.nickname, p.userId, !p.active(), p.table()});
        j.objects = r->objects;
        // An object's views belong to its creator unless stated, so only views that changed hands
        // are listed. Owned scene views have no object to imply an owner and are all listed.
        for (const auto& [id, v] : r->views)
            if (v.owner != v.creator) j.owners.push_back({id, v.owner});
        for (const auto& [id, owner] : r->sceneOwners)
            if (owner != 0) j.owners.push_back({id, owner});
        return j;
    }

    // The inactive place this client may take back: same user id and the token it
    // was given with that place. A user id alone is public (every player sees it).
    Player* placeOf(Room* r, Conn* c) {
        // An empty user id or token on the client's side matches nothing, so two blanks cannot
        // count as a proof. Active places are skipped: a second connection cannot take over a
        // player that is still connected.
        for (auto& q : r->players)
            if (!q.active() && !c->userId.empty() && q.userId == c->userId && !c->token.empty() && q.token == c->token)
                return &q;
        return nullptr;
    }

    // The next free player number: counting up from the last one given, past 65535
    // back to 1, skipping every number a player of the room (active or inactive)
    // holds. A room has at most 255 players, so a free number is always found.
    std::uint16_t nextActorNumber(Room* r) {
        for (;;) {
            std::uint32_t n = r->nextActor;
            // setNextActorNumber stores any 32-bit value, and 0 must not be given out since it
            // means no player. With nextActor at 65535 and both ends free, this call gives 65535
            // and the next one gives 1.
            if (n == 0 || n > 0xFFFF) n = 1;
            r->nextActor = n == 0xFFFF ? 1 : n + 1;
            if (!r->player(static_cast<std::uint16_t>(n))) return static_cast<std::uint16_t>(n);
        }
    }

    // Puts a client into a room, either into its old inactive place or a new one. Callers have
    // checked open and space already; a rejoin needs neither, as its place is counted in players.
    void enter(Conn* c, Room* r, bool created) {
        Player* p = placeOf(r, c);
        bool rejoin = false;
        if (!p) {
            for (const auto& q : r->players)
                if (!q.active() && q.userId == c->userId)
                    Log::warning("tolvane-rooms: " + who(*c) + " has the user id of inactive player " +
                                 std::to_string(q.actor) + " of room " + printable(r->name) +
                                 " but not its rejoin token: it joins as a new player");
        }
        // A rejoining player keeps its number and properties but takes the nickname of the new
        // connection, since it may have changed in the meantime.
        if (p) {
            rejoin = true;
            p->conn = c;
            p->inactiveUntil = 0;
            p->nickname = c->nickname;
        } else {
            Player np;
            np.actor = nextActorNumber(r);
            np.nickname = c->nickname;
            np.userId = c->userId;
            np.token = c->token;
            np.conn = c;
            r->players.push_back(std::move(np));
            // Taken after push_back, which may have moved the whole vector; nothing below adds a
            // player, so p stays valid.
            p = &r->players.back();
        }
        c->room = r;
        c->actor = p->actor;
        c->inLobby = false;
        r->active.push_back(c);
        r->emptySince = 0;
        // Happens before the snapshot, so that the first player learns from it that it is the
        // master.
        if (r->master == 0) r->master = p->actor;
        // The newcomer gets the full state and the others get only the newcomer, which is why the
        // broadcast leaves it out. Changes queued later follow the snapshot in the newcomer's
        // outbox.
        send(c, snapshot(r, p->actor, created));
        broadcast(r, Msg::PlayerEntered{PlayerState{p->actor, p->nickname, p->userId, false, p->table()}}, c);
        Log::debug("tolvane-rooms: " + who(*c) + (rejoin ? " rejoined as " : " joined as ") +
                   std::to_string(p->actor));
        refreshTimed(r);
        updateCounts();
    }

    // Puts the room into the sweep's set or takes it out, depending on whether anything in it can
    // run out. It is needed after each change in who is active.
    void refreshTimed(Room* r) {
        bool timed = r->active.empty();
        for (const auto& p : r->players) timed = timed || !p.active();
        if (timed) timedRooms.insert(r);
        else timedRooms.erase(r);
    }

    // Takes a client out of its room: inactive (its place kept) or for good.
    void detach(Conn* c, bool inactive) {
        // A client without a room is left as it is. Once this returns, the room may have been
        // freed, namely when its last player left for good and it keeps no time to live.
        Room* r = c->room;
        if (!r) return;
        std::uint16_t actor = c->actor;
        // Removed first, so the departing client does not receive the broadcasts about its own
        // departure.
        std::erase(r->active, c);
        c->room = nullptr;
        c->actor = 0;
        Player* p = r->player(actor);
        if (p) {
            // An inactive player stays in players and so goes on taking up a place. Its objects
            // and views stay too until it returns or expire removes it.
            if (inactive) {
                p->conn = nullptr;
                p->inactiveUntil = nowMs() + r->options.playerTtlMs;
            } else {
                std::erase_if(r->players, [&](const Player& q) { return q.actor == actor; });
            }
        }
        // Comes before the broadcast, which tells the new master along with the departure. If
        // master 2 leaves active players 5 and 7, it becomes 5; with nobody left it becomes 0.
        if (r->master == actor) r->master = r->lowestActive();
        broadcast(r, Msg::PlayerLeft{actor, inactive, r->master});
        // Follows PlayerLeft, so clients hear of the departure before the destroyed objects and
        // returned views that result from it.
        if (!inactive) cleanupPlayer(r, actor);
        Log::debug("tolvane-rooms: player " + std::to_string(actor) + " left room " + printable(r->name) +
                   (inactive ? " (inactive)" : ""));
        if (r->active.empty() && r->emptySince == 0) r->emptySince = std::max<std::uint64_t>(nowMs(), 1);
        // Players must be empty as well: inactive places alone keep a room alive until they run
        // out, whatever its empty time to live.
        if (r->players.empty() && r->options.emptyRoomTtlMs == 0) removeRoom(r); // nothing to keep it for
        else refreshTimed(r);
        updateCounts();
    }

    // The player has left for good: its objects go, views it owned go back.
    void cleanupPlayer(Room* r, std::uint16_t actor) {
        // Goes first so that the loop below meets only views of other creators' objects; a view
        // both created and owned by this player is gone by then.
        destroyObjectsOf(r, actor, nullptr);
        for (auto& [id, v] : r->views) {
            if (v.owner == actor) {
                // Back to the creator, who is still a place in the room, or to 0 for a room
                // object, which puts it under the master's control.
                v.owner = v.creator;
                broadcast(r, Msg::OwnershipTransferred{id, v.creator, actor});
            }
        }
        // Scene views it held are free again.
        for (auto it = r->sceneOwners.begin(); it != r->sceneOwners.end();) {
            if (it->second == actor) {
                broadcast(r, Msg::OwnershipTransferred{it->first, 0, actor});
                it = r->sceneOwners.erase(it);
            } else {
                ++it;
            }
        }
    }

    void destroyObjectsOf(Room* r, std::uint16_t creator, Conn* except) {
        // The ids are collected first because destroyObject erases from r->objects, which would
        // upset a loop over it.
        std::vector<std::uint32_t> ids;
        for (const auto& o : r->objects)
            if (o.creator == creator) ids.push_back(o.viewIds.front());
        for (auto id : ids) destroyObject(r, id, except);
    }

    // Removes an object with all its views, found by its first view id. An unknown id is ignored
    // without a broadcast.
    void destroyObject(Room* r, std::uint32_t objectId, Conn* except) {
        auto it = std::find_if(r->objects.begin(), r->objects.end(),
                               [&](const ObjectInfo& o) { return o.viewIds.front() == objectId; });
        if (it == r->objects.end()) return;
        // All views go together with the object, which frees their ids for a later instantiate.
        for (auto id : it->viewIds) r->views.erase(id);
        r->objects.erase(it);
        broadcast(r, Msg::ObjectDestroyed{objectId}, except);
    }

    // Removes the inactive places whose time is up, then the room itself if nobody is left and its
    // own time has passed. r may be freed on return.
    void expire(Room* r, std::uint64_t now) {
        std::vector<std::uint16_t> gone;
        // Numbers are collected instead of pointers, as each removal below shifts the players
        // vector.
        for (const auto& p : r->players)
            if (!p.active() && p.inactiveUntil <= now) gone.push_back(p.actor);
        for (auto actor : gone) {
            std::erase_if(r->players, [&](const Player& q) { return q.actor == actor; });
            broadcast(r, Msg::PlayerRemoved{actor});
            cleanupPlayer(r, actor);
            Log::debug("tolvane-rooms: player " + std::to_string(actor) + " of room " + printable(r->name) +
                       " timed out of the room");
        }
        // The empty time counts from when the last active player left, not from when the last
        // place ran out. Left at 1000 with a player limit of 5000 and a room limit of 3000, the
        // room goes at 6000 together with that place.
        if (r->active.empty() && r->players.empty() && r->emptySince != 0 &&
            now >= r->emptySince + r->options.emptyRoomTtlMs) {
            removeRoom(r);
            updateCounts();
            return;
        }
        refreshTimed(r);
    }

    // ---- message handlers ----

    bool needRoom(Conn* c, std::uint8_t type) {
        // Handlers that need a room begin with this and return on false, as the violation may have
        // disconnected the client.
        if (c->room) return true;
        violation(c, "not in a room", type);
        return false;
    }

    // Lengths are in bytes, so a UTF-8 name of 20 characters can count for more than 20. On false
    // the violation is already recorded and the caller just returns.
    bool checkString(Conn* c, const std::string& s, std::size_t max, const char* what, std::uint8_t type) {
        if (s.size() <= max) return true;
        violation(c, std::string(what) + " longer than " + std::to_string(max) + " bytes", type);
        return false;
    }

    // Checks the number of values before looking at any, then the length of those that are
    // strings.
    bool checkValues(Conn* c, const ValueList& values, std::uint8_t type) {
        if (values.size() > cfg.limits.maxValuesPerMessage) {
            violation(c, std::to_string(values.size()) + " values, more than " +
                             std::to_string(cfg.limits.maxValuesPerMessage),
                      type);
            return false;
        }
        for (const auto& v : values)
            if (auto s = v.getIf<std::string>(); s && !checkString(c, *s, cfg.limits.maxStringLength, "string value", type))
                return false;
        return true;
    }

    // Admits a client or refuses it with a reason. Nothing is stored until the checks have passed,
    // and welcomed is what opens the other messages in onMessage.
    void onHello(Conn* c, Msg::Hello& m) {
        if (c->welcomed) return violation(c, "second hello", static_cast<std::uint8_t>(Msg::Type::Hello));
        // onConnect has checked the version for socket clients already, but an offline client does
        // not come through there, so this is its only check.
        if (m.protocol != kProtocolVersion)
            return refuse(c, DisconnectCause::VersionMismatch,
                          "protocol version " + std::to_string(m.protocol) + " is not supported (server speaks " +
                              std::to_string(kProtocolVersion) + ")");
        if (m.appId != cfg.appId)
            return refuse(c, DisconnectCause::InvalidAppId,
                          "application id \"" + printable(m.appId) + "\" is not served here (expected \"" + cfg.appId + "\")");
        // An empty version in the configuration accepts any; conditionKey then still keeps the
        // rooms of different versions apart.
        if (!cfg.gameVersion.empty() && m.gameVersion != cfg.gameVersion)
            return refuse(c, DisconnectCause::VersionMismatch,
                          "game version \"" + printable(m.gameVersion) + "\" does not match the server's \"" + cfg.gameVersion +
                              "\"");
        if (m.nickname.size() > cfg.limits.maxNameLength || m.userId.size() > cfg.limits.maxNameLength)
            return refuse(c, DisconnectCause::ProtocolViolation, "nickname or user id too long");
        c->welcomed = true;
        c->gameVersion = m.gameVersion;
        c->nickname = m.nickname;
        c->userId = m.userId.empty() ? "user-" + std::to_string(c->id) : m.userId;
        // A client coming back presents the token of its earlier welcome and keeps
        // it; anyone else gets a fresh one. Only a token given with a place takes
        // that place back, so presenting a made-up one wins nothing.
        c->token = m.rejoinToken.size() >= 16 ? m.rejoinToken : freshToken();
        send(c, Msg::Welcome{wireTime(), cfg.serverName, c->token});
        Log::debug("tolvane-rooms: client " + std::to_string(c->id) + " connected as \"" + printable(c->nickname) + "\"");
    }

    void onJoinLobby(Conn* c, Msg::JoinLobby& m) {
        if (!checkString(c, m.lobby, cfg.limits.maxNameLength, "lobby name", static_cast<std::uint8_t>(Msg::Type::JoinLobby)))
            return;
        if (c->room) return fail(c, Operation::JoinLobby, ErrorCode::OperationNotAllowed, "already in a room");
        // Stored for later: createRoom files new rooms under this lobby and onJoinRandom searches
        // it.
        c->lobby = m.lobby;
        c->inLobby = true;
        send(c, Msg::JoinedLobby{m.lobby});
    }

    void onJoinRandom(Conn* c) {
        if (c->room) return fail(c, Operation::JoinRandomRoom, ErrorCode::OperationNotAllowed, "already in a room");
        auto it = lobbies.find(conditionKey(c->gameVersion, c->lobby));
        if (it != lobbies.end()) {
            for (Room* r : it->second) {
                // Rooms are tried in the order they were created, so early ones fill up before
                // later ones are used. Full, closed and hidden rooms are passed over.
                if (r->open && r->visible && r->hasSpace()) return enter(c, r, false);
            }
        }
        fail(c, Operation::JoinRandomRoom, ErrorCode::NoRandomMatchFound, "No match found");
    }

    bool roomNameOk(Conn* c, const std::string& name, std::uint8_t type) {
        return checkString(c, name, cfg.limits.maxNameLength, "room name", type);
    }

    void onCreateRoom(Conn* c, Msg::CreateRoom& m) {
        if (!roomNameOk(c, m.name, static_cast<std::uint8_t>(Msg::Type::CreateRoom))) return;
        if (c->room) return fail(c, Operation::CreateRoom, ErrorCode::OperationNotAllowed, "already in a room");
        std::string name = m.name.empty() ? freshRoomName() : m.name;
        // Has to precede createRoom, which relies on a free key. The lobby plays no part in it, so
        // a name is unique across the lobbies of one game version.
        if (rooms.count(conditionKey(c->gameVersion, name)))
            return fail(c, Operation::CreateRoom, ErrorCode::GameIdAlreadyExists,
                        "A game with the name \"" + name + "\" already exists");
        if (!roomAllowed(c, Operation::CreateRoom)) return;
        enter(c, createRoom(c, name, m.options), true);
    }

    // Joins by name, optionally creating the room. A hidden room can be joined this way, as
    // visible matters only for random matching.
    void onJoinRoom(Conn* c, Msg::JoinRoom& m) {
        if (!roomNameOk(c, m.name, static_cast<std::uint8_t>(Msg::Type::JoinRoom))) return;
        if (c->room) return fail(c, Operation::JoinRoom, ErrorCode::OperationNotAllowed, "already in a room");
        auto it = rooms.find(conditionKey(c->gameVersion, m.name));
        if (it == rooms.end()) {
            if (!m.createIfMissing) return fail(c, Operation::JoinRoom, ErrorCode::GameDoesNotExist, "Game does not exist");
            if (!roomAllowed(c, Operation::JoinRoom)) return;
            return enter(c, createRoom(c, m.name, m.options), true);
        }
        Room* r = it->second.get();
        // Checked before open and full: the place is counted already, so a returning player gets
        // into a room that is closed or full to others.
        if (placeOf(r, c)) return enter(c, r, false); // a rejoin keeps its place
        if (!r->open) return fail(c, Operation::JoinRoom, ErrorCode::GameClosed, "Game closed");
        if (!r->hasSpace()) return fail(c, Operation::JoinRoom, ErrorCode::GameFull, "Game full");
        enter(c, r, false);
    }

    void onLeaveRoom(Conn* c, Msg::LeaveRoom& m) {
        if (!c->room) return fail(c, Operation::LeaveRoom, ErrorCode::OperationNotAllowed, "not in a room");
        // The time to live is read before detach runs, as the room may be gone afterwards. A
        // client may ask to stay inactive, but without a time to live there is nothing to wait for
        // and it leaves for good.
        detach(c, m.becomeInactive && c->room->options.playerTtlMs > 0);
        send(c, Msg::LeftRoom{});
    }

    // Changes a player's table, its own or another's. The changes are tried on a copy, and the
    // real table is touched only when all checks have passed, so a refused message leaves no
    // partial change.
    void onSetProperties(Conn* c, Msg::SetProperties& m) {
        auto type = static_cast<std::uint8_t>(Msg::Type::SetProperties);
        if (!needRoom(c, type)) return;
        Room* r = c->room;
        Player* target = r->player(m.target);
        if (!target) return violation(c, "no player " + std::to_string(m.target) + " in the room", type);
        if (m.changes.size() > cfg.limits.maxPropertiesPerPlayer)
            return violation(c, std::to_string(m.changes.size()) + " property changes, more than " +
                                    std::to_string(cfg.limits.maxPropertiesPerPlayer), type);
        PropertyTable trial = target->table();
        std::vector<std::string> added;
        for (const auto& [key, value] : m.changes) {
            if (!checkString(c, key, cfg.limits.maxKeyLength, "property key", type)) return;
            if (auto s = value.getIf<std::string>(); s && !checkString(c, *s, cfg.limits.maxStringLength, "property value", type))
                return;
            bool had = trial.contains(key);
            trial.set(key, value);
            // Notes only keys that are new and still there after the set. Overwriting an existing
            // key is thus free of any quota, and a change that leaves no key behind is not counted
            // as an addition.
            if (!had && trial.contains(key)) added.push_back(key);
        }
        // Counts the keys of p that others added and that are still in the given table, for one
        // writer or, with writer 0, for all of them. The table is passed in so that the trial can
        // be counted before it is stored.
        auto foreignIn = [](const Player& p, const PropertyTable& table, std::uint16_t writer) {
            std::size_t n = 0;
            for (const auto& [key, who] : p.foreignKeys) n += (writer == 0 || who == writer) && table.contains(key);
            return n;
        };
        // The owner's own keys and the keys others add are counted apart, so that
        // nobody can fill a table up for its owner; a full table refuses the write.
        std::string full;
        bool own = m.target == c->actor;
        if (own) {
            // With 12 keys in the trial, 3 of them added by others, the owner is charged for 9.
            std::size_t ownKeys = trial.size() - foreignIn(*target, trial, 0);
            if (ownKeys > cfg.limits.maxPropertiesPerPlayer)
                full = "player " + std::to_string(m.target) + " would have " + std::to_string(ownKeys) +
                       " properties of its own, more than " + std::to_string(cfg.limits.maxPropertiesPerPlayer);
        } else if (!added.empty()) {
            // Two limits apply: what this writer has added over all tables of the room, and what
            // all writers together have added to this one. With a limit of 10, a writer with 6
            // keys elsewhere and 2 here may add 2 more.
            std::size_t mine = added.size();
            for (const auto& p : r->players) {
                // The target is counted on the trial, where this message may have removed some of
                // the writer's keys. The other tables have to be unpacked for it, so those without
                // foreign keys are skipped.
                if (p.actor == target->actor) mine += foreignIn(p, trial, c->actor);
                else if (!p.foreignKeys.empty()) mine += foreignIn(p, p.table(), c->actor);
            }
            std::size_t others = foreignIn(*target, trial, 0) + added.size();
            if (mine > cfg.limits.maxForeignProperties || others > cfg.limits.maxForeignProperties)
                full = "player " + std::to_string(c->actor) + " may add at most " +
                       std::to_string(cfg.limits.maxForeignProperties) + " properties to other players' tables";
        }
        if (!full.empty()) {
            Log::info("tolvane-rooms: refused properties from " + who(*c) + ": " + full);
            // A full table can happen to a well-behaved client, so this is a failure it is told
            // about and not a violation.
            return fail(c, Operation::Other, ErrorCode::OperationNotAllowed, "property table full: " + full);
        }
        // Forgets keys the change removed, so they free the writer's quota; if the owner sets such
        // a key again later, it counts as the owner's.
        std::erase_if(target->foreignKeys, [&](const auto& k) { return !trial.contains(k.first); });
        packProperties(trial, scratch);
        // A table grows in 64-byte steps (a few hundred bytes in all), so a player's
        // first updates do not each leave a freed block of another size behind.
        std::vector<std::uint8_t>& kept = target->properties;
        // Reallocates when the data does not fit or when more than 128 bytes would lie idle. A
        // packed table of 200 bytes gets a block of 256, and stays in it until it grows past 256
        // or shrinks below 128.
        if (scratch.size() > kept.capacity() || kept.capacity() > scratch.size() + 128) {
            std::vector<std::uint8_t> sized;
            sized.reserve((scratch.size() + 63) / 64 * 64);
            kept.swap(sized);
        }
        // The copy has to be made before the broadcast below, which encodes into the same scratch
        // buffer.
        kept.assign(scratch.begin(), scratch.end());
        if (!own)
            for (auto& key : added) target->foreignKeys.emplace_back(std::move(key), c->actor);
        // Goes to the sender as well, unlike a nickname change. m.changes is moved from here and
        // must not be read after this.
        broadcast(r, Msg::PropertiesChanged{m.target, c->actor, std::move(m.changes)});
    }

    void onSetNickname(Conn* c, Msg::SetNickname& m) {
        if (!checkString(c, m.nickname, cfg.limits.maxNameLength, "nickname", static_cast<std::uint8_t>(Msg::Type::SetNickname)))
            return;
        // Kept on the connection even outside a room, so that the next room entered gets the new
        // name; inside one, the Player's copy has to follow.
        c->nickname = m.nickname;
        if (!c->room) return;
        if (Player* p = c->room->player(c->actor)) p->nickname = m.nickname;
        broadcast(c->room, Msg::NicknameChanged{c->actor, m.nickname}, c);
    }

    void onSetRoomFlags(Conn* c, Msg::SetRoomFlags& m) {
        if (!needRoom(c, static_cast<std::uint8_t>(Msg::Type::SetRoomFlags))) return;
        Room* r = c->room;
        // Each flag changes only if the message says so, and the broadcast carries both current
        // values, so a receiver need not know which one was set.
        if (m.setOpen) r->open = m.open;
        if (m.setVisible) r->visible = m.visible;
        broadcast(r, Msg::RoomFlagsChanged{r->open, r->visible, c->actor});
    }

    void onSetMaster(Conn* c, Msg::SetMaster& m) {
        auto type = static_cast<std::uint8_t>(Msg::Type::SetMaster);
        if (!needRoom(c, type)) return;
        Room* r = c->room;
        if (r->master != c->actor) return violation(c, "only the master client can hand over the master role", type);
        Player* p = r->player(m.actor);
        // An inactive player cannot become master: nobody would then control the views without an
        // owner.
        if (!p || !p->active()) return violation(c, "no active player " + std::to_string(m.actor), type);
        std::uint16_t previous = r->master;
        r->master = m.actor;
        broadcast(r, Msg::MasterChanged{m.actor, previous});
    }

    // Scene views do not count: the master's room objects take their ids over.
    bool viewIdInUse(Room* r, std::uint32_t id) { return r->views.count(id) != 0; }

    // Registers a new object and announces it to the others. All checks run before the first
    // change, so a rejected object leaves the room as it was.
    void onInstantiate(Conn* c, Msg::Instantiate& m) {
        auto type = static_cast<std::uint8_t>(Msg::Type::Instantiate);
        if (!needRoom(c, type)) return;
        Room* r = c->room;
        ObjectInfo& o = m.object;
        bool roomObject = o.creator == 0;
        std::uint32_t first = o.viewIds.empty() ? 0 : o.viewIds.front();
        // Counts a violation and also tells the client which object was refused. The send stays
        // valid if the violation disconnected the client, because the Conn is freed later; the
        // flush then skips a closing peer.
        auto reject = [&](std::string why) {
            violation(c, "object " + o.prefab + ": " + why, type);
            send(c, Msg::ObjectRejected{first, std::move(why)});
        };
        if (!checkString(c, o.prefab, cfg.limits.maxNameLength * 2, "prefab name", type)) return;
        if (!checkValues(c, o.data, type)) return;
        if (roomObject && r->master != c->actor) return reject("only the master client creates room objects");
        std::uint32_t owner = roomObject ? 0 : c->actor;
        std::size_t mine = 0;
        // Counts objects of the same creator. Room objects are held only to the limit of the whole
        // room, as the check below leaves them out.
        for (const auto& x : r->objects) mine += x.creator == owner;
        if (r->objects.size() >= cfg.limits.maxRoomObjects) return reject("too many objects in the room");
        if (!roomObject && mine >= cfg.limits.maxObjectsPerPlayer) return reject("too many objects of one player");
        for (std::size_t i = 0; i < o.viewIds.size(); ++i) {
            std::uint32_t id = o.viewIds[i];
            // View ids are divided into blocks: player 3 may use 3 * kViewsPerPlayer + 1 up to 4 *
            // kViewsPerPlayer - 1, and room objects the block from 1. The owner can thus be
            // checked by division, and players cannot collide when they pick ids on their own.
            if (id / kViewsPerPlayer != owner || id % kViewsPerPlayer == 0)
                return reject("view id " + std::to_string(id) + " is outside the creator's range");
            if (viewIdInUse(r, id)) return reject("view id " + std::to_string(id) + " is in use");
            for (std::size_t k = 0; k < i; ++k)
                if (o.viewIds[k] == id) return reject("view id " + std::to_string(id) + " twice");
        }
        // The sender's real number replaces whatever non-zero creator the message named, so an
        // object cannot be created in another player's name.
        o.creator = static_cast<std::uint16_t>(owner);
        o.serverTime = wireTime();
        // Only room objects can find anything here, since held scene views lie in the lowest id
        // block. The old owner is cleared and announced before the object, so the view starts out
        // under the master's control.
        for (auto id : o.viewIds) {
            auto held = r->sceneOwners.find(id);
            if (held == r->sceneOwners.end()) continue;
            std::uint16_t previous = held->second;
            r->sceneOwners.erase(held);
            Log::info("tolvane-rooms: room object takes view " + std::to_string(id) + " back from player " +
                      std::to_string(previous) + " in room " + printable(r->name));
            broadcast(r, Msg::OwnershipTransferred{id, 0, previous});
        }
        for (auto id : o.viewIds) r->views[id] = View{o.creator, o.creator, first};
        // Stored as a copy first, as the next line moves the original into the broadcast.
        r->objects.push_back(o);
        broadcast(r, Msg::ObjectCreated{std::move(o)}, c);
    }

    // Destroys the object that a view belongs to, whichever of its views was named. The others are
    // told, but not the client that asked.
    void onDestroy(Conn* c, Msg::Destroy& m) {
        auto type = static_cast<std::uint8_t>(Msg::Type::Destroy);
        if (!needRoom(c, type)) return;
        Room* r = c->room;
        auto it = r->views.find(m.viewId);
        if (it == r->views.end()) return violation(c, "no view " + std::to_string(m.viewId), type);
        std::uint32_t objectId = it->second.objectId;
        auto firstIt = r->views.find(objectId);
        if (firstIt == r->views.end()) return violation(c, "no object " + std::to_string(objectId), type);
        // Rights go by the object's first view: its creator, its present owner or the master may
        // destroy it. Owning one of the other views alone is not enough.
        const View& first = firstIt->second;
        if (c->actor != first.creator && c->actor != first.owner && c->actor != r->master)
            return violation(c, "view " + std::to_string(m.viewId) + " belongs to another player", type);
        destroyObject(r, objectId, c);
    }

    // A player may remove its own objects and the master anyone's. Since room objects have creator
    // 0, the master can clear them all by naming player 0.
    void onDestroyPlayerObjects(Conn* c, Msg::DestroyPlayerObjects& m) {
        auto type = static_cast<std::uint8_t>(Msg::Type::DestroyPlayerObjects);
        if (!needRoom(c, type)) return;
        if (m.actor != c->actor && c->room->master != c->actor)
            return violation(c, "only the player itself or the master removes a player's objects", type);
        destroyObjectsOf(c->room, m.actor, c);
    }

    // The owner of a view (object or scene view); false when the id names neither.
    bool ownerOf(Room* r, std::uint32_t viewId, std::uint16_t& owner) {
        // Object views are looked up first because room objects share the lowest id block with
        // scene views.
        auto it = r->views.find(viewId);
        if (it != r->views.end()) {
            owner = it->second.owner;
            return true;
        }
        // The server keeps no list of the scene views that exist, so any id in this block counts
        // as one, with owner 0 while nobody holds it. Higher ids belong to objects and must be
        // registered.
        if (viewId >= static_cast<std::uint32_t>(kViewsPerPlayer)) return false;
        auto s = r->sceneOwners.find(viewId);
        owner = s == r->sceneOwners.end() ? 0 : s->second;
        return true;
    }

    // Relays a call to the other active players, or to the master alone. The owner looked up here
    // serves only to tell that the view exists: a call may be made on a view that belongs to
    // someone else.
    void onRemoteCall(Conn* c, Msg::RemoteCall& m) {
        auto type = static_cast<std::uint8_t>(Msg::Type::RemoteCall);
        if (!needRoom(c, type)) return;
        Room* r = c->room;
        std::uint16_t owner = 0;
        if (!ownerOf(r, m.viewId, owner)) return violation(c, "remote call \"" + m.name + "\" for unknown view " + std::to_string(m.viewId), type);
        std::string problem = remoteCallProblem(m.name, m.args, cfg.limits.maxKeyLength,
                                                cfg.limits.maxValuesPerMessage, cfg.limits.maxStringLength);
        if (!problem.empty()) return violation(c, problem, type);
        Msg::RemoteCallRelay relay{c->actor, wireTime(), m.viewId, m.target, std::move(m.name), std::move(m.args)};
        if (m.target == RpcTarget::MasterClient) {
            if (r->master == c->actor) return; // the master ran it itself
            for (Conn* x : r->active)
                if (x->actor == r->master) send(x, relay);
            return;
        }
        broadcast(r, relay, c);
    }

    // Relays a stream message with the entries that pass, leaving out the bad ones. It is sent at
    // once rather than queued, so it can overtake reliable messages of the same pass.
    void onStream(Conn* c, Msg::StreamData& m) {
        auto type = static_cast<std::uint8_t>(Msg::Type::StreamData);
        if (!needRoom(c, type)) return;
        Room* r = c->room;
        // The hot path: the relay is written straight from the checked entries.
        scratch.clear();
        ByteWriter w(scratch);
        w.u8(static_cast<std::uint8_t>(Msg::Type::StreamRelay));
        w.u16(c->actor);
        w.u32(wireTime());
        std::size_t countAt = scratch.size();
        w.u8(0); // entry count, patched below (at most 255 fit one varint byte here)
        std::uint32_t accepted = 0;
        for (const auto& e : m.entries) {
            std::uint16_t owner = 0;
            std::string bad;
            // Only the controller may drive a view: its owner, or the master if it has none. After
            // a transfer, late records from the old owner count as violations.
            if (!ownerOf(r, e.viewId, owner)) bad = "stream for unknown view " + std::to_string(e.viewId);
            else if (r->controller(owner) != c->actor)
                bad = "stream for view " + std::to_string(e.viewId) + " that it does not control";
            if (!bad.empty()) {
                violation(c, bad, type);
                // The violation may have cost the connection: the client is then out
                // of the room, the room perhaps freed, and nothing of it is relayed.
                if (c->closing || c->room != r) return;
                continue;
            }
            // 127 is the largest count that fits one varint byte, and one byte was set aside for
            // it. Entries after that are left out without a violation.
            if (accepted == 127) break;
            ++accepted;
            w.varU32(e.viewId);
            w.varU32(static_cast<std::uint32_t>(e.record.size()));
            w.bytes(e.record);
        }
        // Nothing valid, or nobody else to send it to; the bytes in scratch are simply overwritten
        // next time.
        if (accepted == 0 || r->active.size() < 2) return;
        scratch[countAt] = static_cast<std::uint8_t>(accepted);
        if (tracing) pendingTrace.emplace_back(Clock::now(), threadCpuNs());
        // One datagram per recipient: three relays in a room of 9 make 24. service() compares this
        // sum with kRelayFlushDatagrams to decide on an early flush.
        relaysPending += r->active.size() - 1;
        if (!relayPending) {
            relayPending = true;
            relayPendingSince = Clock::now();
        }
        // Flags of 0 make it an unreliable packet: a lost record is not repeated, and ENet drops
        // one that arrives after a newer one.
        sendPacketTo(r->active, c, enet_packet_create(scratch.data(), scratch.size(), 0), kChannelStream);
    }

    // Announces a request for a view. If somebody owns it, that is all, and ownership changes only
    // through onTransferOwnership; a free scene view is given out here.
    void onRequestOwnership(Conn* c, Msg::RequestOwnership& m) {
        auto type = static_cast<std::uint8_t>(Msg::Type::RequestOwnership);
        if (!needRoom(c, type)) return;
        Room* r = c->room;
        std::uint16_t owner = 0;
        if (!ownerOf(r, m.viewId, owner)) return violation(c, "ownership request for unknown view " + std::to_string(m.viewId), type);
        bool sceneView = !r->views.count(m.viewId);
        // The limit covers only free scene views, because no other request changes an owner here.
        if (sceneView && owner == 0) {
            std::size_t held = 0;
            for (const auto& [id, o] : r->sceneOwners) held += o == c->actor;
            if (held >= cfg.limits.maxSceneViewsPerPlayer)
                return violation(c, "holds " + std::to_string(held) + " scene views, the most one player may", type);
        }
        broadcast(r, Msg::OwnershipRequested{m.viewId, c->actor, owner});
        // A scene view without an owner goes to the first client that asks; the
        // server decides, so two requests at once cannot both win.
        if (sceneView && owner == 0) {
            r->sceneOwners[m.viewId] = c->actor;
            broadcast(r, Msg::OwnershipTransferred{m.viewId, c->actor, 0});
        }
    }

    void onTransferOwnership(Conn* c, Msg::TransferOwnership& m) {
        auto type = static_cast<std::uint8_t>(Msg::Type::TransferOwnership);
        if (!needRoom(c, type)) return;
        Room* r = c->room;
        std::uint16_t owner = 0;
        if (!ownerOf(r, m.viewId, owner)) return violation(c, "ownership transfer of unknown view " + std::to_string(m.viewId), type);
        Player* current = owner ? r->player(owner) : nullptr;
        // The owner may give its view away. The master may do so only if there is no owner or the
        // owner is inactive or gone, so a view is not stuck with a player who is away.
        bool mayGive = c->actor == owner || ((owner == 0 || !current || !current->active()) && c->actor == r->master);
        if (!mayGive) return violation(c, "view " + std::to_string(m.viewId) + " is not its to give", type);
        // A new owner of 0 is allowed and releases the view. An inactive player is accepted too,
        // as it still has a place in the room.
        if (m.newOwner != 0 && !r->player(m.newOwner))
            return violation(c, "no player " + std::to_string(m.newOwner) + " to own view " + std::to_string(m.viewId), type);
        auto it = r->views.find(m.viewId);
        // Object views keep their entry with an owner of 0, while a scene view is erased when
        // released, to keep sceneOwners free of zero entries.
        if (it != r->views.end()) it->second.owner = m.newOwner;
        else if (m.newOwner == 0) r->sceneOwners.erase(m.viewId);
        else r->sceneOwners[m.viewId] = m.newOwner;
        broadcast(r, Msg::OwnershipTransferred{m.viewId, m.newOwner, owner});
    }

    // ---- events ----

    Conn* newConn(ENetPeer* peer) {
        // Registers a client with a full message allowance and all its timers set to now. A null
        // peer makes it an offline client.
        auto conn = std::make_unique<Conn>();
        Conn* c = conn.get();
        c->peer = peer;
        c->id = nextConnId++;
        c->tokens = cfg.limits.messageBurst;
        c->refillMs = c->lastHeardMs = c->connectedMs = nowMs();
        conns.emplace(c->id, std::move(conn));
        statClients.store(conns.size(), std::memory_order_relaxed);
        return c;
    }

    // A finished ENet handshake. The Conn is created even for a client that is then refused, as
    // the refusal and the later disconnect both need one.
    void onConnect(ENetPeer* peer, std::uint32_t data) {
        Conn* c = newConn(peer);
        peer->data = c;
        std::uint32_t idle = cfg.clientIdleTimeoutMs;
        // ENet's limits are set wider than the server's own idle limit, so that sweepConnections
        // normally acts first and can give a cause. An idle limit of 10000 ms gives 12000 and
        // 25000 here.
        enet_peer_timeout(peer, 0, idle + 2000, idle * 2 + 5000);
        statClients.store(conns.size(), std::memory_order_relaxed);
        // The connect data carries a fixed mark in its upper 16 bits and the protocol version in
        // the lower 16. Both must match before any message is read.
        if ((data & 0xFFFF0000u) != kProtocolMagic || (data & 0xFFFFu) != kProtocolVersion) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%08x", data);
            return refuse(c, DisconnectCause::VersionMismatch,
                          std::string("protocol ") + buf + " is not supported (server speaks version " +
                              std::to_string(kProtocolVersion) + ")");
        }
        // The new connection is counted already, so exactly maxClients pass. start() reserves some
        // slots beyond that, which lets the surplus client connect and hear the reason.
        if (static_cast<int>(conns.size()) > cfg.maxClients)
            return refuse(c, DisconnectCause::ServerFull, "the server is full");
    }

    // ENet reports this for drops and refusals by the server as well as for clients that left, so
    // all socket connections are freed through here while the server runs.
    void onDisconnect(ENetPeer* peer) {
        auto* c = static_cast<Conn*>(peer->data);
        peer->data = nullptr;
        if (c) closeConn(c);
    }

    void closeConn(Conn* c) {
        if (c->room) detach(c, c->room->options.playerTtlMs > 0);
        // The outbox holds plain pointers, and flushReliable would follow them into freed memory.
        // This comes before the erase from conns, which frees c.
        std::erase_if(outQueue, [c](const Queued& q) { return q.to == c; });
        Log::debug("tolvane-rooms: client " + std::to_string(c->id) + " disconnected");
        conns.erase(c->id);
        statClients.store(conns.size(), std::memory_order_relaxed);
    }

    void onReceive(ENetPeer* peer, std::uint8_t channel, ENetPacket* packet) {
        auto* c = static_cast<Conn*>(peer->data);
        // The pointer is null when the Conn has already been let go. The span is valid only during
        // this call, as handle() destroys the packet right after.
        if (c) onMessage(c, channel, {packet->data, packet->dataLength});
    }

    // The way in for each client message, online or offline. The cheap checks come first (rate,
    // then size, then decoding), so a flood costs little work per message.
    void onMessage(Conn* c, std::uint8_t channel, std::span<const std::uint8_t> bytes) {
        if (c->closing) return;
        statIn.fetch_add(1, std::memory_order_relaxed);
        statBytesIn.fetch_add(bytes.size(), std::memory_order_relaxed);
        std::uint64_t now = nowMs();
        c->lastHeardMs = now;
        std::uint8_t type = messageType(bytes);
        // Refills by the time passed, up to the burst size. At 100 messages a second a gap of 50
        // ms earns 5, and a client that has been quiet for long can send one full burst and no
        // more.
        c->tokens = std::min(cfg.limits.messageBurst,
                             c->tokens + static_cast<double>(now - c->refillMs) * cfg.limits.messagesPerSecond / 1000.0);
        c->refillMs = now;
        // Over the limit the message is dropped undecoded and counts as a violation, so going on
        // at that rate ends in a disconnect.
        if (c->tokens < 1.0) return violation(c, "message rate over the limit", type);
        c->tokens -= 1.0;
        if (bytes.size() > cfg.limits.maxMessageBytes)
            return violation(c, std::to_string(bytes.size()) + " bytes, more than " +
                                    std::to_string(cfg.limits.maxMessageBytes),
                             type);
        auto decoded = decodeClientMessage(bytes);
        if (!decoded) return violation(c, "malformed: " + decoded.error, type);
        bool isStream = std::holds_alternative<Msg::StreamData>(*decoded.message);
        // Works both ways: streams only on the stream channel, all else only on the others. A
        // reliable request can therefore not arrive with the stream channel's weaker guarantees.
        if (isStream != (channel == kChannelStream)) return violation(c, "sent on the wrong channel", type);
        if (!c->welcomed && !std::holds_alternative<Msg::Hello>(*decoded.message))
            return violation(c, "sent before the hello", type);
        // Handlers get the decoded message by reference and may move parts out of it, as it is not
        // used afterwards. A handler may also have closed the connection by the time it returns.
        std::visit(Overloaded{
                       [&](Msg::Hello& m) { onHello(c, m); },
                       [&](Msg::Ping& m) { send(c, Msg::Pong{m.clientTime, wireTime()}); },
                       [&](Msg::JoinLobby& m) { onJoinLobby(c, m); },
                       [&](Msg::LeaveLobby&) {
                           c->inLobby = false;
                           send(c, Msg::LeftLobby{});
                       },
                       [&](Msg::JoinRandomRoom&) { onJoinRandom(c); },
                       [&](Msg::CreateRoom& m) { onCreateRoom(c, m); },
                       [&](Msg::JoinRoom& m) { onJoinRoom(c, m); },
                       [&](Msg::LeaveRoom& m) { onLeaveRoom(c, m); },
                       [&](Msg::SetProperties& m) { onSetProperties(c, m); },
                       [&](Msg::SetNickname& m) { onSetNickname(c, m); },
                       [&](Msg::SetRoomFlags& m) { onSetRoomFlags(c, m); },
                       [&](Msg::SetMaster& m) { onSetMaster(c, m); },
                       [&](Msg::Instantiate& m) { onInstantiate(c, m); },
                       [&](Msg::Destroy& m) { onDestroy(c, m); },
                       [&](Msg::DestroyPlayerObjects& m) { onDestroyPlayerObjects(c, m); },
                       [&](Msg::RemoteCall& m) { onRemoteCall(c, m); },
                       [&](Msg::StreamData& m) { onStream(c, m); },
                       [&](Msg::RequestOwnership& m) { onRequestOwnership(c, m); },
                       [&](Msg::TransferOwnership& m) { onTransferOwnership(c, m); },
                   },
                   *decoded.message);
    }

    // Sends what is queued (and notes, when tracing, how long the relays waited).
    void flush() {
        // The order matters: the first call only hands packets to ENet, and the host flush in the
        // second one puts them on the wire along with any waiting relays.
        flushReliable();
        flushRelays();
    }

    // Sends what ENet holds (relays, acknowledgements) and leaves the outbox of
    // reliable messages to the end of the pass, so that a relay sent in the middle of
    // a burst does not wait for the burst's batches to every client.
    void flushRelays() {
        if (host) enet_host_flush(host);
        relayPending = false;
        relaysPending = 0;
        if (pendingTrace.empty()) return;
        const auto now = Clock::now();
        const std::int64_t cpu = threadCpuNs();
        // Turns each relay's start marks into the time until this flush, in microseconds: elapsed
        // time first, then the CPU time the thread spent meanwhile.
        for (auto [t, c] : pendingTrace)
            delayTrace.push_back({static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(now - t).count()),
                                  static_cast<std::uint32_t>((cpu - c) / 1000)});
        pendingTrace.clear();
    }

    void handle(ENetEvent& ev) {
        switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT: onConnect(ev.peer, ev.data); break;
        case ENET_EVENT_TYPE_DISCONNECT: onDisconnect(ev.peer); break;
        case ENET_EVENT_TYPE_RECEIVE:
            onReceive(ev.peer, ev.channelID, ev.packet);
            // A received packet belongs to the receiver, so it has to be freed here whatever the
            // handlers did with its contents.
            enet_packet_destroy(ev.packet);
            break;
        default: break;
        }
    }

    // Bursts of joins and updates, and freed rooms, leave free heap pages that the
    // allocator keeps. Four times a second, after quiet traffic (fewer than five
    // messages a client a second) with more than 256 KB free in the heap, or when
    // rooms were removed, they go back to the system: an idle server holds little
    // more than its state a fraction of a second after a burst.
    std::uint64_t quietWindowStart = 0, quietWindowIn = 0;
    void giveBackMemory(std::uint64_t now) {
        constexpr std::uint64_t kWindowMs = 250;
        if (now - quietWindowStart < kWindowMs) return;
        const std::uint64_t in = statIn.load(std::memory_order_relaxed);
        const std::uint64_t window = now - quietWindowStart;
        // The division is multiplied out to stay in integers. With 10 clients over 250 ms the
        // right side is 12500, so 12 messages are quiet and 13 are not. Taking at least one client
        // lets an empty server count as quiet.
        const bool quiet = (in - quietWindowIn) * 1000 < 5 * window * std::max<std::uint64_t>(1, conns.size());
        quietWindowStart = now;
        quietWindowIn = in;
        // The heap is examined only after the traffic test has passed, which spares a busy server
        // that query.
        if (roomsRemoved || (quiet && mallinfo2().fordblks > 256 * 1024)) {
            roomsRemoved = false;
            malloc_trim(0);
        }
    }

    // The periodic work, run at most each 20 ms unless forced. It may queue messages and free
    // rooms and connections, so it must run between handlers and before the pass's last flush.
    void timers(bool force = false) {
        std::uint64_t now = nowMs();
        if (!force && now - lastSweepMs < 20) return;
        lastSweepMs = now;
        if (!timedRooms.empty()) {
            // A copy, because expire puts rooms in and out of timedRooms. It can free only the
            // room it is given, so the remaining pointers stay good.
            std::vector<Room*> timed(timedRooms.begin(), timedRooms.end());
            for (Room* r : timed) expire(r, now);
        }
        giveBackMemory(now);
        sweepConnections(now, force);
        sweepHandshakes(now);
        // Comes last, so that offline clients dropped by the sweep above are closed in the same
        // call.
        closeOffline();
    }

    // Clients that went silent or never said hello. Their limits are seconds, so a
    // tenth of a second is precise enough; visiting every client at each 20 ms sweep
    // showed as about a sixth of the busy server thread's own time in a profile.
    void sweepConnections(std::uint64_t now, bool force) {
        if (!force && now - lastConnSweepMs < 100) return;
        lastConnSweepMs = now;
        std::vector<Conn*> idle, silent;
        for (auto& [id, c] : conns) {
            if (c->closing) continue;
            // lastHeardMs moves only with messages that reach onMessage. ENet's own
            // acknowledgements do not count, so a client that answers at that level but sends
            // nothing is still timed out.
            if (now - c->lastHeardMs > cfg.clientIdleTimeoutMs) idle.push_back(c.get());
            else if (!c->welcomed && now - c->connectedMs > cfg.helloTimeoutMs) silent.push_back(c.get());
        }
        for (Conn* c : idle) {
            Log::info("tolvane-rooms: " + who(*c) + " timed out");
            // drop only marks the Conn as closing and leaves it in conns, so the pointers in both
            // lists stay valid through the loops.
            drop(c, DisconnectCause::ServerTimeout);
        }
        for (Conn* c : silent) {
            Log::warning("tolvane-rooms: disconnecting " + who(*c) + ": no hello within " +
                         std::to_string(cfg.helloTimeoutMs) + " ms");
            statKicked.fetch_add(1, std::memory_order_relaxed);
            drop(c, DisconnectCause::ProtocolViolation);
        }
    }

    // Peers whose handshake does not finish (a half-open flood) are reset after
    // handshakeTimeoutMs instead of holding their slot for ENet's own timeout.
    void sweepHandshakes(std::uint64_t now) {
        if (!host || now - lastHandshakeSweepMs < 100) return;
        lastHandshakeSweepMs = now;
        handshakeSince.resize(host->peerCount, 0);
        std::uint64_t open = 0, reset = 0;
        for (std::size_t i = 0; i < host->peerCount; ++i) {
            ENetPeer& peer = host->peers[i];
            // A slot with data has a Conn and is watched by sweepConnections. Clearing the time
            // for it and for idle slots gives the next handshake in the same slot a fresh start.
            if (!handshaking(peer) || peer.data) {
                handshakeSince[i] = 0;
                continue;
            }
            // The time runs from the first sweep that saw the handshake, so a reset can come about
            // one sweep interval later than the timeout says.
            if (handshakeSince[i] == 0) handshakeSince[i] = now;
            if (now - handshakeSince[i] >= cfg.handshakeTimeoutMs) {
                // Frees the slot at once without notifying the other side and without a disconnect
                // event, which is fine as no Conn exists for it.
                enet_peer_reset(&peer);
                handshakeSince[i] = 0;
                ++reset;
            } else {
                ++open;
            }
        }
        statHalfOpen.store(open, std::memory_order_relaxed);
        if (reset > 0)
            Log::warning("tolvane-rooms: dropped " + std::to_string(reset) + " connections whose handshake did not finish within " +
                         std::to_string(cfg.handshakeTimeoutMs) + " ms");
    }

    // Offline clients whose connection the server ended: their disconnect, as ENet
    // would report it.
    void closeOffline() {
        while (!offlineClosing.empty()) {
            std::uint32_t id = offlineClosing.back();
            offlineClosing.pop_back();
            auto it = conns.find(id);
            // An id may be gone already if the client was detached in the meantime, which is why
            // ids are kept here and not pointers.
            if (it != conns.end()) closeConn(it->second.get());
        }
    }

    // Checks the cross-links between clients, rooms and players and returns the first mismatch as
    // text, or an empty string if all hold. It compares each active entry with all clients, so it
    // is meant for tests and not for each pass.
    std::string consistency() const {
        std::unordered_set<const Room*> known;
        for (const auto& [key, r] : rooms) known.insert(r.get());
        for (const auto& [id, c] : conns) {
            if (c->room && !known.count(c->room)) return "client " + std::to_string(id) + " is in a room that is gone";
            if (c->room && c->closing) return "closing client " + std::to_string(id) + " is still in a room";
            if (c->room && std::find(c->room->active.begin(), c->room->active.end(), c.get()) == c->room->active.end())
                return "client " + std::to_string(id) + " is missing from its room's active list";
        }
        for (const auto& [key, r] : rooms) {
            std::unordered_set<std::uint16_t> actors;
            for (const auto& p : r->players) {
                if (p.actor == 0 || !actors.insert(p.actor).second)
                    return "room " + r->name + " has player number " + std::to_string(p.actor) + " twice or zero";
                if (p.conn && (p.conn->room != r.get() || p.conn->actor != p.actor))
                    return "player " + std::to_string(p.actor) + " of room " + r->name + " has a stale connection";
            }
            // Looked up by address among the live clients before it is followed, as a stale
            // pointer must not be read.
            for (const Conn* c : r->active) {
                bool found = false;
                for (const auto& [id, x] : conns) found = found || x.get() == c;
                if (!found) return "room " + r->name + " lists a connection that is gone";
                if (c->room != r.get()) return "room " + r->name + " lists a client of another room";
            }
            if (r->master != 0 && !actors.count(r->master)) return "room " + r->name + " has a master that is gone";
            for (const auto& [id, owner] : r->sceneOwners)
                if (owner == 0 || !actors.count(owner)) return "scene view " + std::to_string(id) + " is held by no player";
            for (const auto& o : r->objects)
                for (auto id : o.viewIds)
                    if (!r->views.count(id)) return "object view " + std::to_string(id) + " is not registered";
        }
        return {};
    }
};

RoomServer::RoomServer() : impl_(std::make_unique<Impl>()) {}

RoomServer::~RoomServer() { stop(); }

// Opens the socket and starts the clock. On failure it returns false, logs the reason and, if
// asked, stores it in error; host stays null, so the call can be repeated.
bool RoomServer::start(const ServerConfig& config, std::string* error) {
    auto failWith = [&](std::string why) {
        Log::error("tolvane-rooms: " + why);
        if (error) *error = why;
        return false;
    };
    if (impl_->host || impl_->offline) return failWith("already running");
    if (!ensureEnet()) return failWith("ENet could not be initialised");
    if (config.maxClients < 1 || config.maxClients > 4000) return failWith("max clients must be 1 to 4000");
    impl_->cfg = config;
    ENetAddress addr{};
    if (config.bindAddress.empty() || config.bindAddress == "0.0.0.0" || config.bindAddress == "*") {
        addr.host = ENET_HOST_ANY;
    } else if (enet_address_set_host_ip(&addr, config.bindAddress.c_str()) != 0) {
        return failWith("bad bind address \"" + config.bindAddress + "\"");
    }
    addr.port = config.port;
    // The 16 extra slots are for clients that will be told the server is full, and for handshakes
    // in progress. At most this comes to 4016, which ENet's limit of 4095 peers allows.
    std::size_t peers = std::min<std::size_t>(static_cast<std::size_t>(config.maxClients) + 16, ENET_PROTOCOL_MAXIMUM_PEER_ID);
    // The two zeros leave bandwidth in both directions unlimited.
    ENetHost* host = enet_host_create(&addr, peers, kChannelCount, 0, 0);
    if (!host)
        return failWith("cannot listen on " + config.bindAddress + ":" + std::to_string(config.port) +
                        " (address in use or not available)");
    // Caps what ENet will assemble for one packet and hold per peer, so that memory is bounded
    // before onMessage can apply its own limits.
    host->maximumPacketSize = 64 * 1024;
    host->maximumWaitingData = 1024 * 1024;
    host->duplicatePeers = static_cast<std::size_t>(std::clamp(config.maxPeersPerAddress, 1, static_cast<int>(ENET_PROTOCOL_MAXIMUM_PEER_ID)));
    ENetAddress bound{};
    // Asks the socket for its address, because with port 0 the system picks one and only the
    // socket knows which.
    enet_socket_get_address(host->socket, &bound);
    impl_->host = host;
    impl_->boundPort = bound.port;
    impl_->start = Clock::now();
    Log::info("tolvane-rooms: listening on " + config.bindAddress + ":" + std::to_string(impl_->boundPort));
    return true;
}

void RoomServer::service(std::uint32_t timeoutMs) {
    Impl& s = *impl_;
    // Offline clients deliver their messages by direct calls, so only the timers and what they
    // queued are left to do.
    if (s.offline) {
        s.timers();
        return s.flushReliable();
    }
    if (!s.host) return;
    ENetEvent ev;
    // One pass: ENet sends what is due, reads what arrived (or waits for it) and
    // gives the first event; the rest of what it read is taken without another
    // round of socket calls. What the pass relays goes out with the flush below.
    int r = enet_host_service(s.host, &ev, timeoutMs);
    // At most 256 events are handled per call, so that steady traffic cannot keep the timers and
    // the final flush from running.
    for (int budget = 256; r > 0;) {
        s.handle(ev);
        // A burst of property changes and calls costs far more per message than a stream
        // relay: a relay waiting behind one goes out after at most kRelayFlushUs.
        // A flush's cost is its send calls, one per client with something queued: more
        // than kRelayFlushDatagrams relays waiting go out at once, so that no relay waits
        // behind a flush to hundreds of clients.
        if (s.relayPending && (s.relaysPending >= kRelayFlushDatagrams ||
                               Clock::now() - s.relayPendingSince > std::chrono::microseconds(kRelayFlushUs)))
            s.flushRelays();
        if (--budget == 0) break; // the rest stays queued in ENet for the next call
        r = enet_host_check_events(s.host, &ev);
    }
    if (r < 0) Log::warning("tolvane-rooms: socket error while servicing");
    // The pass's relays go before its batch of reliable messages and the timers' work.
    if (s.relayPending && !s.outQueue.empty()) s.flushRelays();
    // Timers go before the flush, so that departures and disconnects they cause are sent in this
    // pass and not in the next.
    s.timers();
    s.flush();
}

// Switching on starts with an empty record; switching off keeps what was measured, so it can still
// be taken.
void RoomServer::traceRelayDelays(bool on) {
    impl_->tracing = on;
    if (on) impl_->delayTrace.clear();
}

std::vector<RoomServer::RelayDelay> RoomServer::takeRelayDelays() { return std::move(impl_->delayTrace); }

// Says goodbye to all clients, waits up to 300 ms for them and then frees everything. Calling it
// again or without a start does nothing, which lets the destructor call it in any case.
void RoomServer::stop() {
    Impl& s = *impl_;
    if (!s.host && !s.offline) return;
    // Pushes out queued messages first, while the clients are not yet marked as closing.
    s.flushReliable();
    for (auto& [id, c] : s.conns) {
        if (c->peer && c->peer->state == ENET_PEER_STATE_CONNECTED)
            enet_peer_disconnect(c->peer, static_cast<std::uint32_t>(DisconnectCause::ServerShutdown));
        c->closing = true;
    }
    // Give the goodbyes a moment to be acknowledged.
    auto until = Clock::now() + std::chrono::milliseconds(300);
    ENetEvent ev;
    // Ends early once each client has been confirmed gone. Messages that still arrive are freed
    // unread, and room handling is skipped, since all rooms are about to go.
    while (s.host && !s.conns.empty() && Clock::now() < until) {
        int r = enet_host_service(s.host, &ev, 10);
        if (r > 0 && ev.type == ENET_EVENT_TYPE_DISCONNECT) {
            if (auto* c = static_cast<Conn*>(ev.peer->data)) s.conns.erase(c->id);
            ev.peer->data = nullptr;
        } else if (r > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) {
            enet_packet_destroy(ev.packet);
        }
    }
    if (s.host) enet_host_flush(s.host);
    // The peers outlive the Conns until the host is destroyed, so their pointers are cleared
    // first.
    for (auto& [id, c] : s.conns)
        if (c->peer) c->peer->data = nullptr;
    s.conns.clear();
    // The sets of plain room pointers are emptied before the rooms they point to.
    s.timedRooms.clear();
    s.lobbies.clear();
    s.rooms.clear();
    s.offlineClosing.clear();
    if (s.host) enet_host_destroy(s.host);
    s.host = nullptr;
    s.offline = false;
    s.updateCounts();
    s.statClients.store(0);
    Log::info("tolvane-rooms: stopped");
}

bool RoomServer::running() const { return impl_->host != nullptr || impl_->offline; }
std::uint16_t RoomServer::port() const { return impl_->boundPort; }
const ServerConfig& RoomServer::config() const { return impl_->cfg; }
std::uint32_t RoomServer::timeMs() const { return impl_->wireTime(); }

// Reads only the atomic counters, so it needs no access to the maps and may run beside the
// server's thread.
ServerStats RoomServer::stats() const {
    const Impl& s = *impl_;
    ServerStats st;
    st.rooms = s.statRooms.load(std::memory_order_relaxed);
    st.clients = s.statClients.load(std::memory_order_relaxed);
    st.playersInRooms = s.statPlayers.load(std::memory_order_relaxed);
    st.messagesIn = s.statIn.load(std::memory_order_relaxed);
    st.messagesOut = s.statOut.load(std::memory_order_relaxed);
    st.bytesIn = s.statBytesIn.load(std::memory_order_relaxed);
    st.dropped = s.statDropped.load(std::memory_order_relaxed);
    st.kicked = s.statKicked.load(std::memory_order_relaxed);
    st.halfOpen = s.statHalfOpen.load(std::memory_order_relaxed);
    return st;
}

// Formats one line from two readings. Message rates and drops are differences between them, while
// rooms, players and clients are the latest values: 500 more messages in over 5 seconds show as
// 100 msg/s. A period of 0 gives rates of 0.
std::string RoomServer::statusLine(const ServerStats& now, const ServerStats& before, double seconds) {
    double in = seconds > 0 ? static_cast<double>(now.messagesIn - before.messagesIn) / seconds : 0;
    double out = seconds > 0 ? static_cast<double>(now.messagesOut - before.messagesOut) / seconds : 0;
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "tolvane-rooms: rooms %llu, players %llu, clients %llu, half-open %llu, in %.0f msg/s, out %.0f msg/s, "
                  "dropped %llu",
                  static_cast<unsigned long long>(now.rooms), static_cast<unsigned long long>(now.playersInRooms),
                  static_cast<unsigned long long>(now.clients), static_cast<unsigned long long>(now.halfOpen), in, out,
                  static_cast<unsigned long long>(now.dropped - before.dropped));
    return buf;
}

// ---- without a network ----

bool RoomServer::startOffline(const ServerConfig& config) {
    Impl& s = *impl_;
    // The two modes exclude each other; stop() ends either one.
    if (s.host || s.offline) return false;
    s.cfg = config;
    s.offline = true;
    s.start = Clock::now();
    return true;
}

// Adds a client without a peer, as onConnect does for a socket. It returns the number to use in
// the other offline calls, or 0 if the server is not in offline mode.
std::uint32_t RoomServer::attachOfflineClient() {
    Impl& s = *impl_;
    if (!s.offline) return 0;
    Conn* c = s.newConn(nullptr);
    if (static_cast<int>(s.conns.size()) > s.cfg.maxClients) s.refuse(c, DisconnectCause::ServerFull, "the server is full");
    s.closeOffline();
    s.flushReliable();
    return c->id;
}

// Feeds one message through the same path as a received packet and completes its effects before
// returning. An unknown client number is ignored, such as one whose connection the server has
// ended.
void RoomServer::deliverOffline(std::uint32_t client, std::uint8_t channel, std::span<const std::uint8_t> bytes) {
    Impl& s = *impl_;
    auto it = s.conns.find(client);
    if (!s.offline || it == s.conns.end()) return;
    s.onMessage(it->second.get(), channel, bytes);
    // Runs only once the handler has returned; freeing the Conn inside it would take away the
    // object it still works with.
    s.closeOffline();
    s.flushReliable();
}

// The offline form of a lost connection: the client's place stays for the room's time to live, as
// it would with a socket.
void RoomServer::detachOfflineClient(std::uint32_t client) {
    Impl& s = *impl_;
    auto it = s.conns.find(client);
    if (!s.offline || it == s.conns.end()) return;
    s.closeConn(it->second.get());
    s.flushReliable();
}

bool RoomServer::offlineClientConnected(std::uint32_t client) const { return impl_->conns.count(client) != 0; }

// Moves the server's clock forward and forces a sweep, so limits of minutes can be tested at once.
// Anything that ran out in between is handled in this one sweep.
void RoomServer::advanceClock(std::uint32_t ms) {
    impl_->clockOffsetMs += ms;
    impl_->timers(true);
    impl_->flushReliable();
}

// Takes the first room with this name in any game version; false means there is none. Setting
// 65535 makes the next newcomers get 65535 and then the lowest free number from 1, provided 65535
// is free.
bool RoomServer::setNextActorNumber(const std::string& room, std::uint32_t next) {
    for (auto& [key, r] : impl_->rooms) {
        if (r->name != room) continue;
        r->nextActor = next;
        return true;
    }
    return false;
}

std::string RoomServer::checkConsistency() const { return impl_->consistency(); }

} // namespace Tolvane::Platform::Net
