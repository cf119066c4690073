#!/usr/bin/env python3
# Writes the images of the starter game's leaf widgets into res/: a button face (48 x 20, a framed
# orange bar), a check box (20 x 20, a frame) and its cross (20 x 20), a slider bar and its progress
# (120 x 8) and a thumb (14 x 14 dot). Only Python's own zlib and struct are used.
import os
import struct
import zlib

RES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res")


def write_png(name, width, height, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    with open(os.path.join(RES, name), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def framed(width, height, inside, edge=(250, 250, 250, 255)):
    return lambda x, y: edge if x in (0, width - 1) or y in (0, height - 1) else inside


def cross(x, y):
    return (250, 250, 250, 255) if abs(x - y) < 2 or abs(x + y - 19) < 2 else (0, 0, 0, 0)


def dot(x, y):
    return (250, 220, 80, 255) if (x - 6.5) ** 2 + (y - 6.5) ** 2 < 42 else (0, 0, 0, 0)


os.makedirs(RES, exist_ok=True)
write_png("widget_button.png", 48, 20, framed(48, 20, (220, 120, 40, 255)))
write_png("widget_box.png", 20, 20, framed(20, 20, (40, 40, 60, 255)))
write_png("widget_cross.png", 20, 20, cross)
write_png("widget_bar.png", 120, 8, framed(120, 8, (60, 60, 80, 255)))
write_png("widget_progress.png", 120, 8, framed(120, 8, (80, 200, 120, 255)))
write_png("widget_thumb.png", 14, 14, dot)
