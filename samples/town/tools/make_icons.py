#!/usr/bin/env python3
"""Draws the Town sample's icon sprites (resources/icons/*.png): small flat
shapes, so the package carries no outside art. Run from samples/town."""
import os
import struct
import zlib

SIZE = 16


def png(path, pixel):
    rows = b""
    for y in range(SIZE):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(SIZE))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
                  chunk(b"IEND", b""))


def gem(x, y):
    # A cut stone: a diamond, lighter in its upper half.
    cx, cy = 7.5, 7.5
    if abs(x - cx) + abs(y - cy) > 7.5:
        return (0, 0, 0, 0)
    return (120, 230, 255, 255) if y < 7 else (30, 160, 220, 255)


def mail(x, y):
    # An envelope: a pale card with its flap drawn as a V.
    if y < 3 or y > 12 or x < 1 or x > 14:
        return (0, 0, 0, 0)
    flap = 3 + (7 - abs(x - 7.5)) * 0.7
    if abs(y - flap) < 0.6:
        return (150, 110, 40, 255)
    return (250, 220, 130, 255)


if __name__ == "__main__":
    folder = os.path.join("package", "resources", "icons")
    os.makedirs(folder, exist_ok=True)
    png(os.path.join(folder, "gem.png"), gem)
    png(os.path.join(folder, "mail.png"), mail)
