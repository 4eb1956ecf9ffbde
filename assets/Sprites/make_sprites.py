#!/usr/bin/env python3
"""Draws the small pictures of the game's menus and writes them as PNG files next to
this script: the free-driving world cards (Sprites/Worlds/<world>.png) and the
intro's loading spinner (Sprites/Intro/Spinner.png). Run it again after changing a
picture here; the PNG files are committed with it."""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            r, g, b, a = pixel(x, y)
            rows += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def world_card(sky_top, sky_bottom, ground, hills, sun):
    """A landscape card: sky gradient, a sun, a range of hills and the ground."""
    w, h = 128, 72

    def pixel(x, y):
        horizon = 0.62 * h
        ridge = horizon - hills[0] * h * (0.5 + 0.5 * math.sin(x / w * math.pi * hills[1] + hills[2]))
        if y >= horizon:
            t = (y - horizon) / (h - horizon)
            return mix(ground, tuple(c // 2 for c in ground), t) + (255,)
        if y >= ridge:
            return mix(tuple(c * 3 // 4 for c in ground), ground, (y - ridge) / max(1.0, horizon - ridge)) + (255,)
        sx, sy, sr = sun
        if (x - sx) ** 2 + (y - sy) ** 2 <= sr * sr:
            return (255, 236, 170, 255)
        return mix(sky_top, sky_bottom, y / horizon) + (255,)

    return w, h, pixel


WORLDS = {
    # world: sky top, sky bottom, ground, (hill height, waves, phase), (sun x, y, radius)
    "UrgburgCity": ((40, 70, 120), (170, 190, 220), (90, 90, 100), (0.22, 9.0, 0.0), (100, 14, 7)),
    "TheLightHighland": ((90, 160, 230), (200, 230, 250), (70, 140, 60), (0.30, 2.5, 1.0), (30, 12, 8)),
    "DosserdWest": ((230, 120, 60), (250, 210, 140), (190, 140, 80), (0.12, 1.5, 2.0), (64, 30, 10)),
    "RuzozUvar": ((20, 30, 60), (80, 90, 140), (50, 70, 60), (0.26, 4.0, 0.5), (20, 10, 5)),
}


def spinner():
    w = h = 64

    def pixel(x, y):
        dx, dy = x - 31.5, y - 31.5
        r = math.hypot(dx, dy)
        if 20 <= r <= 29:
            angle = (math.atan2(dy, dx) + math.pi) / (2 * math.pi)
            return (255, 255, 255, int(40 + 215 * angle))
        return (0, 0, 0, 0)

    return w, h, pixel


def main():
    for name, look in WORLDS.items():
        write_png(os.path.join(HERE, "Worlds", name + ".png"), *world_card(*look))
    write_png(os.path.join(HERE, "Intro", "Spinner.png"), *spinner())


if __name__ == "__main__":
    main()
