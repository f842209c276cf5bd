#!/usr/bin/env python3
"""Draws Bitloom's application icon, the one desktop menus show, as bitloom.png here.

    python3 packaging/make_icon.py

Only the Python standard library is used. The icon is 48 x 48: a calculator screen,
dark with a light frame, on which a picture is woven from big square pixels, the way
Bitloom turns pictures into bits.
"""

import os
import struct
import zlib

SIZE = 48
TRANSPARENT = (0, 0, 0, 0)
CASE = (0x2B, 0x2C, 0x2D, 0xFF)
FRAME = (0x81, 0x82, 0x83, 0xFF)
SCREEN = (0x21, 0x22, 0x23, 0xFF)
BIT = (0xE1, 0xE2, 0xE3, 0xFF)

# Eight by six screen pixels, each drawn as a 4 x 4 block: a woven "B".
WEAVE = [
    "######..",
    "##...##.",
    "######..",
    "##...##.",
    "######.#",
    "......##",
]


def draw():
    pixels = [[TRANSPARENT] * SIZE for _ in range(SIZE)]

    def fill(x, y, width, height, colour):
        for row in range(y, y + height):
            for column in range(x, x + width):
                pixels[row][column] = colour

    # The case, with its corners cut, then the frame and the screen inside it.
    fill(2, 4, 44, 40, CASE)
    for corner_x, corner_y in ((2, 4), (45, 4), (2, 43), (45, 43)):
        pixels[corner_y][corner_x] = TRANSPARENT
    fill(5, 7, 38, 34, FRAME)
    fill(6, 8, 36, 32, SCREEN)
    for row, line in enumerate(WEAVE):
        for column, code in enumerate(line):
            if code == "#":
                fill(8 + 4 * column, 12 + 4 * row, 4, 4, BIT)
    return pixels


def png(pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    height = len(pixels)
    width = len(pixels[0])
    raw = b"".join(b"\0" + bytes(channel for pixel in row for channel in pixel)
                   for row in pixels)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bitloom.png")
    with open(path, "wb") as out:
        out.write(png(draw()))


if __name__ == "__main__":
    main()
