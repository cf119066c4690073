#!/usr/bin/env python3
# Writes the starter game's tile map: res/meadow.png, a sheet of four 32-pixel tiles (grass, earth,
# stone, flower), and res/meadow.tmx, a 40 x 10 map with a gzip ground layer, a zlib layer of
# flowers, a map property and an object group. Only Python's own zlib, gzip and struct are used.
import base64
import gzip
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.join(HERE, "..", "res")
WIDTH, HEIGHT = 40, 10


def png(width, height, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def tile(x, y):
    kind, u, v = x // 32, x % 32, y
    if kind == 0:  # grass over earth
        return (70, 170, 60, 255) if v < 10 else (130, 90, 50, 255)
    if kind == 1:  # earth with pebbles
        return (150, 150, 140, 255) if (u * 7 + v * 3) % 23 == 0 else (130, 90, 50, 255)
    if kind == 2:  # stone bricks
        return (90, 90, 100, 255) if v % 16 == 0 or (u + (v // 16) * 16) % 32 == 0 else (150, 150, 160, 255)
    # a flower on a clear background
    d = (u - 16) ** 2 + (v - 12) ** 2
    if d < 20:
        return (240, 220, 60, 255) if d < 6 else (230, 80, 120, 255)
    if u in (15, 16) and v > 12:
        return (40, 130, 40, 255)
    return (0, 0, 0, 0)


def layer_data(gids, compress):
    raw = b"".join(struct.pack("<I", g) for g in gids)
    return base64.b64encode(compress(raw)).decode()


ground, flowers = [], []
for y in range(HEIGHT):
    for x in range(WIDTH):
        # Hills: the surface row rises and falls along the map.
        surface = 6 + (x // 5) % 3 - (1 if x % 10 == 7 else 0)
        if y == surface:
            ground.append(1)
        elif y > surface:
            ground.append(3 if (x + y) % 9 == 0 else 2)
        else:
            ground.append(0)
        flowers.append(4 if y == surface - 1 and x % 4 == 1 else 0)

os.makedirs(RES, exist_ok=True)
with open(os.path.join(RES, "meadow.png"), "wb") as f:
    f.write(png(128, 32, tile))
with open(os.path.join(RES, "meadow.tmx"), "w") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<map version="1.0" orientation="orthogonal" width="%d" height="%d" tilewidth="32" tileheight="32">\n'
            ' <properties>\n  <property name="name" value="meadow"/>\n </properties>\n'
            ' <tileset firstgid="1" name="meadow" tilewidth="32" tileheight="32">\n'
            '  <image source="meadow.png" width="128" height="32"/>\n </tileset>\n'
            ' <layer name="ground" width="%d" height="%d">\n  <data encoding="base64" compression="gzip">\n   %s\n'
            '  </data>\n </layer>\n'
            ' <layer name="flowers" width="%d" height="%d">\n  <data encoding="base64" compression="zlib">\n   %s\n'
            '  </data>\n </layer>\n'
            ' <objectgroup name="spots">\n  <object name="start" x="64" y="160"/>\n </objectgroup>\n'
            '</map>\n' % (WIDTH, HEIGHT, WIDTH, HEIGHT, layer_data(ground, lambda b: gzip.compress(b, mtime=0)),
                          WIDTH, HEIGHT, layer_data(flowers, zlib.compress)))
