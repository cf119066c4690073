# Writes a PNG (8-bit RGBA, no interlace) from a function of the pixel's place, with Python's own zlib
# and struct only: the sample art scripts share it.
import struct
import zlib


def write_png(path, width, height, pixel):
    """pixel(x, y) gives (r, g, b, a), each 0 to 255, x and y from the top left."""
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
