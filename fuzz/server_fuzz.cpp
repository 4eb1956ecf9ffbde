// Fuzz target of the room server core: an input is a script of steps by four
// clients (connect, disconnect, raw packets, protocol messages built from the
// following bytes, the clock moving on, the player-number counter set near its
// end), played against a server without a network. After every step the server's
// clients, rooms, players and views must still agree, and everything it sends
// must decode; a crash, a sanitizer report or a broken invariant is a finding.
//
// Step byte: client = bits 0-1, kind = bits 2-4:
//   0 connect, 1 disconnect, 2 raw packet (length, channel, bytes),
//   3, 6, 7 a message (type byte, then its fields), 4 clock (+50 ms per unit),
//   5 counter (room, offset below 65536).
// fuzz/make_server_seeds.py writes the seed corpus in this format.

#include "platform/base/Log.h"
#include "platform/net/NetStream.h"
#include "platform/net/RoomServer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

using namespace Tolvane::Platform;
using namespace Tolvane::Platform::Net;

namespace {

class Script {
public:
    Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    std::span<const std::uint8_t> take(std::size_t n) {
        n = std::min(n, size_ - at_);
        std::span<const std::uint8_t> s(data_ + at_, n);
        at_ += n;
        return s;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

const char* const kRooms[] = {"r0", "r1", ""};
const char* const kUsers[] = {"u0", "u1", "u2"};
const char* const kNicks[] = {"a", "b\n", ""};
const std::uint32_t kViews[] = {1, 2, 3, 999, 1001, 1002, 2001, 2002, 3001, 4001, 9999, 0};

std::uint32_t view(std::uint8_t b) { return kViews[b % (sizeof kViews / sizeof kViews[0])]; }

RoomOptions options(std::uint8_t b) {
    RoomOptions o;
    o.maxPlayers = static_cast<std::uint8_t>(b % 4);
    o.playerTtlMs = (b & 4) ? 2000 : 0;
    o.emptyRoomTtlMs = (b & 8) ? 2000 : 0;
    o.isOpen = !(b & 16);
    o.isVisible = !(b & 32);
    return o;
}

// A property value: none (a removal), a small int or a short string.
Value value(Script& s) {
    std::uint8_t kind = s.next() % 3;
    if (kind == 0) return Value{};
    std::uint8_t b = s.next();
    return kind == 1 ? Value(static_cast<std::int32_t>(b)) : Value(std::string(b % 8u, 'v'));
}

// A message and the channel it goes on.
std::pair<ClientMessage, std::uint8_t> message(Script& s) {
    switch (s.next() % 19) {
    case 0: {
        std::string user = kUsers[s.next() % 3], nick = kNicks[s.next() % 3];
        std::string token = (s.next() & 1) ? "0123456789abcdef0123" : "";
        return {Msg::Hello{kProtocolVersion, kDefaultAppId, "1", user, nick, token}, kChannelReliable};
    }
    case 1: return {Msg::Ping{s.next()}, kChannelReliable};
    case 2: return {Msg::JoinLobby{(s.next() & 1) ? "Online" : "Arena"}, kChannelReliable};
    case 3: return {Msg::LeaveLobby{}, kChannelReliable};
    case 4: return {Msg::JoinRandomRoom{}, kChannelReliable};
    case 5: {
        std::string room = kRooms[s.next() % 3];
        return {Msg::CreateRoom{room, options(s.next())}, kChannelReliable};
    }
    case 6: {
        std::string room = kRooms[s.next() % 3];
        bool create = s.next() & 1;
        return {Msg::JoinRoom{room, create, options(s.next())}, kChannelReliable};
    }
    case 7: return {Msg::LeaveRoom{static_cast<bool>(s.next() & 1)}, kChannelReliable};
    case 8: {
        Msg::SetProperties m;
        m.target = static_cast<std::uint16_t>(s.next() % 5);
        for (int n = s.next() % 6; n > 0; --n) {
            std::string key = "k" + std::to_string(s.next() % 8);
            m.changes.append(key, value(s));
        }
        return {m, kChannelReliable};
    }
    case 9: return {Msg::SetNickname{kNicks[s.next() % 3]}, kChannelReliable};
    case 10: {
        std::uint8_t b = s.next();
        return {Msg::SetRoomFlags{static_cast<bool>(b & 1), static_cast<bool>(b & 2), static_cast<bool>(b & 4),
                                  static_cast<bool>(b & 8)},
                kChannelReliable};
    }
    case 11: return {Msg::SetMaster{static_cast<std::uint16_t>(s.next() % 5)}, kChannelReliable};
    case 12: {
        ObjectInfo o;
        o.creator = static_cast<std::uint16_t>(s.next() % 5);
        o.prefab = "Vehicles/bot";
        for (int n = 1 + s.next() % 3; n > 0; --n) o.viewIds.push_back(view(s.next()));
        return {Msg::Instantiate{o}, kChannelReliable};
    }
    case 13: return {Msg::Destroy{view(s.next())}, kChannelReliable};
    case 14: return {Msg::DestroyPlayerObjects{static_cast<std::uint16_t>(s.next() % 5)}, kChannelReliable};
    case 15: {
        Msg::RemoteCall m;
        m.viewId = view(s.next());
        m.target = static_cast<RpcTarget>(s.next() % 3);
        m.name = (s.next() & 1) ? "doDeathRPC" : "x";
        m.args.resize(s.next() % 4u);
        for (std::size_t i = 0; i < m.args.size(); ++i) m.args[i] = static_cast<std::int32_t>(i);
        return {m, kChannelReliable};
    }
    case 16: {
        static const std::vector<std::uint8_t> record = [] {
            std::vector<std::uint8_t> r;
            encodeRecord({Value(1), Value(0.5f)}, r);
            return r;
        }();
        Msg::StreamData m;
        for (int n = 1 + s.next() % 4; n > 0; --n) m.entries.push_back({view(s.next()), record});
        return {m, kChannelStream};
    }
    case 17: return {Msg::RequestOwnership{view(s.next())}, kChannelReliable};
    default: {
        std::uint32_t id = view(s.next());
        return {Msg::TransferOwnership{id, static_cast<std::uint16_t>(s.next() % 5)}, kChannelReliable};
    }
    }
}

void check(const RoomServer& server) {
    std::string problem = server.checkConsistency();
    if (problem.empty()) return;
    std::fprintf(stderr, "server fuzz: %s\n", problem.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool quiet = (Log::consoleLevel(LogLevel::Error), true);
    (void)quiet;
    ServerConfig cfg;
    cfg.limits.maxRoomsPerClient = 2;
    cfg.limits.maxRooms = 4;
    cfg.limits.maxSceneViewsPerPlayer = 2;
    cfg.limits.maxPropertiesPerPlayer = 4;
    cfg.limits.maxForeignProperties = 2;
    cfg.limits.maxRoomObjects = 4;
    cfg.limits.maxObjectsPerPlayer = 2;
    RoomServer server;
    if (!server.startOffline(cfg)) std::abort();
    std::uint32_t clients[4] = {0, 0, 0, 0};
    std::vector<std::uint8_t> bytes;
    Script s(data, size);
    for (int steps = 0; !s.done() && steps < 2000; ++steps) {
        std::uint8_t op = s.next();
        std::uint32_t& c = clients[op & 3];
        if (c != 0 && !server.offlineClientConnected(c)) c = 0; // the server ended it
        switch ((op >> 2) & 7) {
        case 0:
            if (c == 0) c = server.attachOfflineClient();
            break;
        case 1:
            if (c != 0) server.detachOfflineClient(c);
            c = 0;
            break;
        case 2: {
            std::size_t length = s.next();
            std::uint8_t channel = s.next() & 1;
            auto raw = s.take(length);
            if (c != 0) server.deliverOffline(c, channel, raw);
            break;
        }
        case 4: server.advanceClock(50u * s.next()); break;
        case 5: {
            std::string room = kRooms[s.next() % 2];
            server.setNextActorNumber(room, 65536u - (s.next() % 4));
            break;
        }
        default: {
            auto [m, channel] = message(s);
            encodeInto(m, bytes);
            if (c != 0) server.deliverOffline(c, channel, bytes);
            break;
        }
        }
        check(server);
    }
    server.stop();
    return 0;
}
