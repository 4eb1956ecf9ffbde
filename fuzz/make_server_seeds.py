#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_server (fuzz/corpus-server/): scripts of steps
in the format described at the top of fuzz/server_fuzz.cpp. Run it again after
changing that format."""

from seeds import write_seeds

# message type numbers of the script (server_fuzz.cpp, message())
HELLO, PING, JOIN_LOBBY, LEAVE_LOBBY, JOIN_RANDOM, CREATE, JOIN, LEAVE, PROPS, NICK, FLAGS, MASTER, \
    INSTANTIATE, DESTROY, DESTROY_PLAYER, RPC, STREAM, REQUEST, TRANSFER = range(19)
# indexes into kViews
V = {1: 0, 2: 1, 3: 2, 999: 3, 1001: 4, 1002: 5, 2001: 6, 2002: 7, 3001: 8, 4001: 9, 9999: 10, 0: 11}
TTL, EMPTY_TTL = 4, 8


def connect(c): return [c | (0 << 2)]
def disconnect(c): return [c | (1 << 2)]
def raw(c, data, channel=0): return [c | (2 << 2), len(data), channel] + list(data)
def msg(c, *fields): return [c | (3 << 2)] + list(fields)
def clock(units): return [0 | (4 << 2), units]
def counter(room, below): return [0 | (5 << 2), room, below]


def hello(c, user=None, nick=0, token=0):
    return msg(c, HELLO, c % 3 if user is None else user, nick, token)


def into_room(c, room=0, create=True, opts=0):
    return connect(c) + hello(c) + msg(c, JOIN_LOBBY, 0) + msg(c, JOIN, room, 1 if create else 0, opts)


def stream(c, *views): return msg(c, STREAM, len(views) - 1, *[V[v] for v in views])
def instantiate(c, creator, *views): return msg(c, INSTANTIATE, creator, len(views) - 1, *[V[v] for v in views])
def props(c, target, *kv):  # kv: (key number, kind, byte)
    out = [PROPS, target, len(kv)]
    for key, kind, b in kv:
        out += [key, kind] + ([b] if kind else [])
    return msg(c, *out)


def garbage(c, n): return sum((raw(c, [0xEE, i]) for i in range(n)), [])


seeds = {
    "everything": into_room(0) + into_room(1) + props(0, 1, (0, 1, 5), (1, 2, 3)) + props(1, 1, (2, 0, 0))
    + instantiate(0, 1, 1001) + instantiate(1, 2, 2001, 2002) + stream(0, 1001) + stream(1, 2001, 2002)
    + msg(0, RPC, V[1001], 0, 1, 2) + msg(1, REQUEST, V[1001]) + msg(0, TRANSFER, V[1001], 2)
    + msg(1, DESTROY, V[2001]) + msg(0, NICK, 1) + msg(0, FLAGS, 0x0F) + msg(0, MASTER, 2)
    + msg(1, LEAVE, 0) + msg(0, PING, 7) + clock(10) + disconnect(0),
    "stream_violation_with_others": into_room(0) + into_room(1) + into_room(2) + instantiate(2, 3, 3001)
    + garbage(2, 19) + stream(2, 3001, 9999, 3001) + stream(0, 1001),
    "stream_violation_alone": into_room(0) + instantiate(0, 1, 1001) + garbage(0, 19) + stream(0, 1001, 9999, 1001)
    + into_room(1),
    "counter_wrap": into_room(0, opts=TTL) + into_room(1, create=False) + counter(0, 1) + into_room(2, create=False)
    + into_room(3, create=False) + msg(2, LEAVE, 0) + msg(1, LEAVE, 1) + counter(0, 3) + into_room(2, create=False)
    + clock(60) + disconnect(3),
    "scene_view_hoarding": into_room(0) + into_room(1) + msg(1, REQUEST, V[1]) + msg(1, REQUEST, V[2])
    + msg(1, REQUEST, V[3]) + msg(1, REQUEST, V[999]) + instantiate(0, 0, 1, 2) + disconnect(1)
    + instantiate(0, 0, 3) + msg(0, TRANSFER, V[999], 0),
    "property_filling": into_room(0) + into_room(1) + props(1, 1, (0, 1, 1), (1, 1, 1)) + props(1, 1, (2, 1, 1))
    + props(0, 1, (3, 1, 1), (4, 1, 1), (5, 1, 1), (6, 1, 1)) + props(0, 1, (7, 2, 4)) + props(1, 1, (0, 0, 0))
    + msg(1, LEAVE, 0),
    "rejoin_and_impersonation": into_room(0, opts=TTL) + into_room(1, create=False) + disconnect(1) + connect(2)
    + hello(2, user=1, token=1) + msg(2, JOIN_LOBBY, 0) + msg(2, JOIN, 0, 0, 0) + clock(50) + clock(50),
    "rooms_and_expiry": connect(0) + hello(0) + msg(0, JOIN_LOBBY, 0)
    + sum((msg(0, CREATE, r, EMPTY_TTL) + msg(0, LEAVE, 0) for r in (0, 1, 2)), []) + into_room(1, room=2)
    + msg(1, LEAVE, 0) + clock(100) + msg(0, CREATE, 0, 0) + msg(0, JOIN_RANDOM),
    "no_hello": connect(0) + raw(0, [0xEE]) + clock(20) + raw(0, [0xEE]) + clock(20) + raw(0, [0xEE]) + clock(100),
}

write_seeds("corpus-server", seeds)
