#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_stream (fuzz/corpus-stream/): inputs in the
format described at the top of fuzz/stream_fuzz.cpp. Run it again after changing
that format or the vehicle record's order."""
import struct

from seeds import write_seeds

RAW, SEND, SET, DAMAGE, LOSE, KEYFRAME, RESET, SHAPE = range(8)
ONLINE, ARENA, ROBOT = range(3)
# value indexes in record order for a car of four wheels (the online car; one more
# for the arena kinds, whose health goes first)
GAS, GEAR, BIASED_TORQUE, TOTAL_GEARS, POSITION, ROTATION, VELOCITY = 0, 7, 22, 40, 54, 55, 56
ROBOT_TARGET_TAG = 67


def car(kind, wheels=4): return [kind + 3 * (wheels - 2)]
def step(s, arg=0): return [s | (arg << 3)]
def send(n=1, ticks=0): return step(SEND, ticks) * n
def lose(ticks=0): return step(LOSE, ticks)
def set_bits(index, bits): return step(SET) + [index] + list(struct.pack("<I", bits))
def set_float(index, f): return set_bits(index, struct.unpack("<I", struct.pack("<f", f))[0])
def damage(at, xor): return step(DAMAGE) + list(struct.pack("<H", at)) + [xor]
def raw(sender, data): return step(RAW, sender) + list(struct.pack("<H", len(data))) + list(data)


NAN, INF = float("nan"), float("inf")

seeds = {
    "cruise": car(ONLINE) + send(6) + lose() + send(6, ticks=2),
    "cruise_robot": car(ROBOT, 6) + send(12) + lose(3) + lose() + send(3),
    "not_finite": car(ONLINE) + send(2) + set_float(POSITION, NAN) + send(3) + set_float(VELOCITY, INF)
    + set_float(GAS, -INF) + send(4) + step(KEYFRAME, 1) + send(2),
    "arena_health_nan": car(ARENA) + send(2) + set_float(0, NAN) + send(3),
    "huge_numbers": car(ONLINE) + send(1) + set_float(BIASED_TORQUE, 3e9) + set_bits(TOTAL_GEARS, 0x7FFFFFFF)
    + set_float(POSITION, 5e5) + send(3),
    "rotation_not_unit": car(ONLINE) + send(1) + set_float(ROTATION, 0.9) + send(2) + set_float(ROTATION, 40.0)
    + send(2),
    "long_target_tag": car(ROBOT) + send(2) + set_bits(ROBOT_TARGET_TAG, 280) + send(4)
    + set_bits(ROBOT_TARGET_TAG, 255) + send(3),
    "damaged": car(ARENA) + send(3) + damage(0, 0x80) + damage(1, 0x01) + damage(5, 0xFF) + send(1)
    + damage(40, 0x10) + send(2),
    "other_senders": car(ONLINE) + send(2) + raw(1, [0x05, 0x01, 0x04, 0, 0, 0x80, 0x7F]) + raw(2, [0x85, 0x00])
    + send(2) + raw(3, []) + raw(2, [0x00, 0x00]) + send(3),
    "shape_change_and_reset": car(ONLINE) + send(2) + step(SHAPE, ROBOT) + send(3) + step(RESET) + send(2)
    + step(SHAPE, ONLINE) + send(3),
    "keyframe_every_record": car(ARENA, 2) + step(KEYFRAME, 0) + send(4) + lose() + send(2),
}

write_seeds("corpus-stream", seeds)
