#!/usr/bin/env python3
# Writes the colour picker's sprite sheet: extensions/LKControlColourPickerSpriteSheet.png and its
# frames file (format 2). Six frames: the panel, the hue ring (radius 59 to 80 around the panel's
# point (-10, 0)), the saturation-brightness square's base, overlay and shadow, and the dragger.
# Only Python's own zlib and struct are used.
import colorsys
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "extensions")
SIZE = 512

# name: (x, y, width, height) in the sheet
FRAMES = {
    "menuColourPanelBackground.png": (0, 0, 196, 176),
    "huePickerBackground.png": (200, 0, 160, 160),
    "colourPickerBackground.png": (364, 0, 120, 120),
    "colourPickerOverlay.png": (0, 180, 120, 120),
    "colourPickerShadow.png": (124, 180, 120, 120),
    "colourPicker.png": (248, 180, 16, 16),
}


def panel(u, v, w, h):
    edge = min(u, v, w - 1 - u, h - 1 - v)
    return (40, 40, 48, 255) if edge > 2 else (120, 120, 130, 255)


def hue_ring(u, v, w, h):
    # Picture rows run downwards; the hue grows anticlockwise from the left (180 degrees off atan2).
    dx, dy = u + 0.5 - w / 2, (h - v - 0.5) - h / 2
    d = math.hypot(dx, dy)
    if d < 60 or d > 79:
        return (0, 0, 0, 0)
    hue = (math.degrees(math.atan2(dy, dx)) + 180) % 360
    r, g, b = colorsys.hsv_to_rgb(hue / 360, 1, 1)
    return (int(r * 255), int(g * 255), int(b * 255), 255)


def in_circle(u, v, w, h):
    return math.hypot(u + 0.5 - w / 2, v + 0.5 - h / 2) <= w / 2


def square_base(u, v, w, h):
    return (255, 255, 255, 255) if in_circle(u, v, w, h) else (0, 0, 0, 0)


def overlay(u, v, w, h):
    # White growing to the right: saturation 1 at the left edge, 0 at the right.
    if not in_circle(u, v, w, h):
        return (0, 0, 0, 0)
    return (255, 255, 255, min(255, int(255 * u / (w - 1))))


def shadow(u, v, w, h):
    # Black growing downwards: brightness 1 at the top, 0 at the bottom.
    if not in_circle(u, v, w, h):
        return (0, 0, 0, 0)
    return (0, 0, 0, min(255, int(255 * v / (h - 1))))


def dragger(u, v, w, h):
    d = math.hypot(u + 0.5 - w / 2, v + 0.5 - h / 2)
    if 5 <= d <= 7.5:
        return (255, 255, 255, 255)
    if 4 <= d < 5 or 7.5 < d <= 8:
        return (0, 0, 0, 255)
    return (0, 0, 0, 0)


PAINTERS = {
    "menuColourPanelBackground.png": panel,
    "huePickerBackground.png": hue_ring,
    "colourPickerBackground.png": square_base,
    "colourPickerOverlay.png": overlay,
    "colourPickerShadow.png": shadow,
    "colourPicker.png": dragger,
}


def sheet_pixel(x, y):
    for name, (fx, fy, fw, fh) in FRAMES.items():
        if fx <= x < fx + fw and fy <= y < fy + fh:
            return PAINTERS[name](x - fx, y - fy, fw, fh)
    return (0, 0, 0, 0)


def png(width, height, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def plist():
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
           '<plist version="1.0">', "<dict>", "\t<key>frames</key>", "\t<dict>"]
    for name, (x, y, w, h) in FRAMES.items():
        out += ["\t\t<key>%s</key>" % name, "\t\t<dict>",
                "\t\t\t<key>frame</key>", "\t\t\t<string>{{%d,%d},{%d,%d}}</string>" % (x, y, w, h),
                "\t\t\t<key>offset</key>", "\t\t\t<string>{0,0}</string>",
                "\t\t\t<key>rotated</key>", "\t\t\t<false/>",
                "\t\t\t<key>sourceColorRect</key>", "\t\t\t<string>{{0,0},{%d,%d}}</string>" % (w, h),
                "\t\t\t<key>sourceSize</key>", "\t\t\t<string>{%d,%d}</string>" % (w, h), "\t\t</dict>"]
    out += ["\t</dict>", "\t<key>metadata</key>", "\t<dict>", "\t\t<key>format</key>", "\t\t<integer>2</integer>",
            "\t\t<key>textureFileName</key>", "\t\t<string>LKControlColourPickerSpriteSheet.png</string>",
            "\t\t<key>size</key>", "\t\t<string>{%d,%d}</string>" % (SIZE, SIZE), "\t</dict>", "</dict>", "</plist>", ""]
    return "\n".join(out)


os.makedirs(OUT, exist_ok=True)
with open(os.path.join(OUT, "LKControlColourPickerSpriteSheet.png"), "wb") as f:
    f.write(png(SIZE, SIZE, sheet_pixel))
with open(os.path.join(OUT, "LKControlColourPickerSpriteSheet.plist"), "w") as f:
    f.write(plist())
