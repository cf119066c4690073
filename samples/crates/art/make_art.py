#!/usr/bin/env python3
# Writes the images of the Crates sample into res/ (a crate, a button face and its pressed face, the
# slider's bar, fill and knob, a spark for the particles, the ground's tile sheet) and the layer data
# of res/ground.tmx, with Python's own modules and samples/png_writer.py; run it again after a change.
import base64
import os
import re
import sys
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.join(HERE, "..", "res")
sys.path.insert(0, os.path.join(HERE, "..", ".."))
from png_writer import write_png  # noqa: E402


def png(name, width, height, pixel):
    write_png(os.path.join(RES, name), width, height, pixel)


def framed(width, height, inside, edge, border=2):
    def pixel(x, y):
        if x < border or y < border or x >= width - border or y >= height - border:
            return edge
        return inside
    return pixel


def crate(x, y):
    edge = (90, 50, 20, 255)
    if x < 3 or y < 3 or x > 28 or y > 28 or abs(x - y) < 2 or abs(x + y - 31) < 2:
        return edge
    return (200, 130, 50, 255)


def spark(x, y):
    # A soft white dot: the particles' colours tint it.
    d = ((x - 7.5) ** 2 + (y - 7.5) ** 2) ** 0.5
    alpha = max(0, min(255, int(255 * (1 - d / 8))))
    return (255, 255, 255, alpha)


def tiles(x, y):
    # Three 32 x 32 tiles side by side: grass over dirt, dirt, stone.
    tile, tx = divmod(x, 32)
    if tile == 0:
        return (70, 170, 60, 255) if y < 10 else (130, 85, 45, 255)
    if tile == 1:
        return (110, 70, 35, 255) if (tx * 7 + y * 5) % 23 == 0 else (130, 85, 45, 255)
    return (120, 120, 130, 255) if tx % 16 and y % 16 else (90, 90, 100, 255)


def knob(x, y):
    return (240, 240, 240, 255) if (x - 9.5) ** 2 + (y - 9.5) ** 2 < 90 else (0, 0, 0, 0)


# The ground: 30 x 3 tiles, grass along the top, dirt below with a few stones. GIDs count from 1.
GROUND = [
    "111111111111111111111111111111",
    "222232222222322222222223222222",
    "222222232222222223222222222322",
]


def layer_data(rows):
    cells = [int(c) for row in rows for c in row]
    return base64.b64encode(zlib.compress(struct.pack("<%dI" % len(cells), *cells), 9)).decode()


os.makedirs(RES, exist_ok=True)
png("crate.png", 32, 32, crate)
png("button.png", 120, 40, framed(120, 40, (60, 120, 220, 255), (230, 230, 250, 255)))
png("button_pressed.png", 120, 40, framed(120, 40, (40, 80, 160, 255), (230, 230, 250, 255)))
png("slider_bar.png", 120, 10, framed(120, 10, (50, 50, 70, 255), (200, 200, 220, 255), 1))
png("slider_fill.png", 120, 10, framed(120, 10, (240, 180, 40, 255), (200, 200, 220, 255), 1))
png("slider_knob.png", 20, 20, knob)
png("spark.png", 16, 16, spark)
png("tiles.png", 96, 32, tiles)

# The map itself is written by hand; only its layer data comes from here.
tmx = os.path.join(RES, "ground.tmx")
with open(tmx) as f:
    text = f.read()
text = re.sub(r'(<data encoding="base64" compression="zlib">\s*)[^\s<]*', lambda m: m.group(1) + layer_data(GROUND), text)
with open(tmx, "w") as f:
    f.write(text)
