#!/usr/bin/env python3
"""Draws the Town sample's icons: the sprites of the mail list
(resources/icons/*.png), the emoji atlas of the mail previews
(resources/Other/Texture/Emoji/emoji_atlas.png) and the building icons of the town map
(resources/buildings/*.vtex, DXT1 as a device would take them, for the
texture combiner). Small flat shapes, so the package carries no outside art.
Run from samples/town."""
import os
import struct
import zlib

SIZE = 16


def png(path, pixel, size=SIZE):
    rows = b""
    for y in range(size):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(size))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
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


# The emoji atlas: 4 x 4 cells of 16 pixels; the emoji table (emoji_txt.txt)
# names the top row's cells by their bottom-left corner in texture
# coordinates (v up): smile (0, 0.75), cry (0.25, 0.75), heart (0.5, 0.75),
# sword (0.75, 0.75).
EMOJI_SIZE = 64


def face(x, y, skin, tear):
    d = (x - 7.5) ** 2 + (y - 7.5) ** 2
    if d > 49:
        return (0, 0, 0, 0)
    if y in (5, 6) and x in (5, 10):
        return (60, 40, 20, 255)
    if tear and x == 10 and 7 <= y <= 9:
        return (90, 170, 255, 255)
    if 10 <= y <= 11 and 4 <= x <= 11 and abs((y - 10.5) - (0.5 if tear else -0.5) * (abs(x - 7.5) > 2)) < 0.6:
        return (60, 40, 20, 255)
    return skin


def heart(x, y):
    u, v = (x - 7.5) / 6.5, (7 - y) / 6.5
    if (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0:
        return (225, 40, 70, 255)
    return (0, 0, 0, 0)


def sword(x, y):
    if x + y == 15 or x + y == 14:
        if x >= 4:
            return (200, 205, 215, 255)
    if abs(x - y) <= 1 and 2 <= x <= 5:
        return (150, 100, 40, 255)
    return (0, 0, 0, 0)


def emoji_atlas(x, y):
    column, row = x // 16, y // 16
    cx, cy = x % 16, y % 16
    if row != 0:
        return (0, 0, 0, 0)
    if column == 0:
        return face(cx, cy, (255, 205, 40, 255), False)
    if column == 1:
        return face(cx, cy, (120, 185, 255, 255), True)
    if column == 2:
        return heart(cx, cy)
    return sword(cx, cy)


BUILDING_SIZE = 32


def rgb565(color):
    r, g, b = color[:3]
    return ((r * 31 + 127) // 255) << 11 | ((g * 63 + 127) // 255) << 5 | ((b * 31 + 127) // 255)


def unpack565(value):
    r, g, b = value >> 11 & 31, value >> 5 & 63, value & 31
    return ((r * 255 + 15) // 31, (g * 255 + 31) // 63, (b * 255 + 15) // 31)


def dxt1_block(texels):
    """One 4x4 block: the two most distant colours as ends, each texel to the
    nearest of the palette; blocks with clear texels use the 3-colour mode
    and index 3 for them."""
    opaque = [t for t in texels if t[3] >= 128]
    if not opaque:
        return struct.pack("<HHI", 0, 0xFFFF, 0xFFFFFFFF)
    ends = max(((a, b) for a in opaque for b in opaque),
               key=lambda pair: sum((x - y) ** 2 for x, y in zip(pair[0][:3], pair[1][:3])))
    c0, c1 = rgb565(ends[0]), rgb565(ends[1])
    clear = len(opaque) < len(texels)
    if clear:
        c0, c1 = min(c0, c1), max(c0, c1)
    else:
        if c0 == c1:
            c1 = c1 - 1 if c1 > 0 else c1 + 1
        c0, c1 = max(c0, c1), min(c0, c1)
    p0, p1 = unpack565(c0), unpack565(c1)
    if clear:
        palette = [p0, p1, tuple((x + y) // 2 for x, y in zip(p0, p1))]
    else:
        palette = [p0, p1, tuple((2 * x + y) // 3 for x, y in zip(p0, p1)),
                   tuple((x + 2 * y) // 3 for x, y in zip(p0, p1))]
    bits = 0
    for i, texel in enumerate(texels):
        if texel[3] < 128:
            index = 3
        else:
            index = min(range(len(palette)),
                        key=lambda k: sum((x - y) ** 2 for x, y in zip(texel[:3], palette[k])))
        bits |= index << (2 * i)
    return struct.pack("<HHI", c0, c1, bits)


def vtex(path, pixel):
    """A DXT1 raw texture: block rows from the bottom up, and in a block its
    texel rows from the bottom up too, as the texture's rows are kept."""
    data = b""
    for by in range(BUILDING_SIZE // 4):
        for bx in range(BUILDING_SIZE // 4):
            texels = [pixel(bx * 4 + i, BUILDING_SIZE - 1 - (by * 4 + j)) for j in range(4) for i in range(4)]
            data += dxt1_block(texels)
    header = b"VTEX" + struct.pack("<7I", 1, 10, BUILDING_SIZE, BUILDING_SIZE, 1, 0, len(data))
    with open(path, "wb") as out:
        out.write(header + data)


# Building icons; (x, y) from the top left of a 32x32 picture.

def hall(x, y):
    # A hall with a red gable roof, pale walls and a dark door.
    if 4 <= y < 14 and abs(x - 15.5) <= (y - 3) * 1.3:
        return (190, 50, 40, 255)
    if 14 <= y < 29 and 5 <= x < 27:
        if 20 <= y and 13 <= x < 19:
            return (70, 45, 30, 255)
        return (235, 220, 185, 255)
    return (0, 0, 0, 0)


def farm(x, y):
    # A field of wheat rows on brown soil.
    if not (3 <= x < 29 and 6 <= y < 28):
        return (0, 0, 0, 0)
    return (230, 190, 60, 255) if (x // 3) % 2 == 0 else (130, 85, 40, 255)


def quarry(x, y):
    # Grey blocks of cut stone.
    if not (4 <= x < 28 and 8 <= y < 28):
        return (0, 0, 0, 0)
    if y % 7 == 0 or (x + (y // 7) * 4) % 9 == 0:
        return (80, 80, 85, 255)
    return (165, 165, 170, 255)


def sawmill(x, y):
    # Logs stacked in a pyramid, their cut ends light.
    for cx, cy in ((10, 23), (22, 23), (16, 13)):
        d = (x - cx) ** 2 + (y - cy) ** 2
        if d <= 16:
            return (225, 185, 120, 255)
        if d <= 36:
            return (120, 70, 35, 255)
    return (0, 0, 0, 0)


def mine(x, y):
    # A dark tunnel mouth in a grey rock.
    if abs(x - 15.5) + max(0, 16 - y) * 0.9 > 14 or y >= 29:
        return (0, 0, 0, 0)
    if y >= 16 and abs(x - 15.5) < 6:
        return (25, 20, 20, 255)
    return (120, 115, 105, 255)


BUILDINGS = {"hall": hall, "farm": farm, "quarry": quarry, "sawmill": sawmill, "mine": mine}


if __name__ == "__main__":
    folder = os.path.join("package", "resources", "icons")
    os.makedirs(folder, exist_ok=True)
    png(os.path.join(folder, "gem.png"), gem)
    png(os.path.join(folder, "mail.png"), mail)
    emoji = os.path.join("package", "resources", "Other", "Texture", "Emoji")
    os.makedirs(emoji, exist_ok=True)
    png(os.path.join(emoji, "emoji_atlas.png"), emoji_atlas, EMOJI_SIZE)
    buildings = os.path.join("package", "resources", "buildings")
    os.makedirs(buildings, exist_ok=True)
    for name, pixel in BUILDINGS.items():
        vtex(os.path.join(buildings, name + ".vtex"), pixel)
