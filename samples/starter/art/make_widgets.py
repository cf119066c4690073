#!/usr/bin/env python3
# Writes the images of the starter game's leaf widgets into res/: a button face (48 x 20, a framed
# orange bar), a check box (20 x 20, a frame) and its cross (20 x 20), a slider bar and its progress
# (120 x 8) and a thumb (14 x 14 dot), through samples/png_writer.py.
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.join(HERE, "..", "res")
sys.path.insert(0, os.path.join(HERE, "..", ".."))
from png_writer import write_png  # noqa: E402


def png(name, width, height, pixel):
    write_png(os.path.join(RES, name), width, height, pixel)


def framed(width, height, inside, edge=(250, 250, 250, 255)):
    return lambda x, y: edge if x in (0, width - 1) or y in (0, height - 1) else inside


def cross(x, y):
    return (250, 250, 250, 255) if abs(x - y) < 2 or abs(x + y - 19) < 2 else (0, 0, 0, 0)


def dot(x, y):
    return (250, 220, 80, 255) if (x - 6.5) ** 2 + (y - 6.5) ** 2 < 42 else (0, 0, 0, 0)


os.makedirs(RES, exist_ok=True)
png("widget_button.png", 48, 20, framed(48, 20, (220, 120, 40, 255)))
png("widget_box.png", 20, 20, framed(20, 20, (40, 40, 60, 255)))
png("widget_cross.png", 20, 20, cross)
png("widget_bar.png", 120, 8, framed(120, 8, (60, 60, 80, 255)))
png("widget_progress.png", 120, 8, framed(120, 8, (80, 200, 120, 255)))
png("widget_thumb.png", 14, 14, dot)
