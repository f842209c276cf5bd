#!/usr/bin/env python3
"""Draws Bitloom's six icons and writes them as PNG files next to this script.

    python3 images/make_icons.py                 writes images/*.png
    python3 images/make_icons.py --preview DIR   also writes 8x enlargements on the
                                                 window's background colour to DIR

Only the Python standard library is used. Every picture is drawn at the size the
window shows it (33 x 29 for the mode buttons, 33 x 21 for the border layouts), so
nothing is ever scaled. Pixels are light on a transparent background, for a dark style.
"""

import os
import struct
import sys
import zlib

# Pixel codes of the drawings and their RGBA colours.
PALETTE = {
    ".": (0, 0, 0, 0),  # transparent
    "#": (0xE1, 0xE2, 0xE3, 0xFF),  # light: the picture itself
    "+": (0x81, 0x82, 0x83, 0xFF),  # grey: frames and border lines
}

PREVIEW_BACKGROUND = (0x2B, 0x2C, 0x2D)
PREVIEW_SCALE = 8

MODE_SIZE = (33, 29)
BORDER_SIZE = (33, 21)


class Canvas:
    """A grid of pixel codes, all transparent at first."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.rows = [["."] * width for _ in range(height)]

    def set(self, x, y, code="#"):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][x] = code

    def fill(self, x, y, width, height, code="#"):
        for row in range(y, y + height):
            for column in range(x, x + width):
                self.set(column, row, code)

    def outline(self, x, y, width, height, code="#"):
        for column in range(x, x + width):
            self.set(column, y, code)
            self.set(column, y + height - 1, code)
        for row in range(y, y + height):
            self.set(x, row, code)
            self.set(x + width - 1, row, code)

    def sprite(self, x, y, art, code="#"):
        """Stamps a drawing given as rows of '#' (set) and '.' (left alone)."""
        for row, line in enumerate(art):
            for column, char in enumerate(line):
                if char != ".":
                    self.set(x + column, y + row, code if char == "#" else char)

    def line(self, x0, y0, x1, y1, code="#"):
        """A straight line, horizontal or vertical."""
        for row in range(min(y0, y1), max(y0, y1) + 1):
            for column in range(min(x0, x1), max(x0, x1) + 1):
                self.set(column, row, code)


def sprites(block):
    """Splits a block of side-by-side drawings, separated by blank columns of spaces."""
    parts = [line.split() for line in block.strip("\n").split("\n")]
    return [[part[index] for part in parts] for index in range(len(parts[0]))]


# --- Image: a framed picture of mountains under the sun ------------------------------


def draw_image():
    canvas = Canvas(*MODE_SIZE)
    canvas.outline(0, 0, 33, 29, "+")
    canvas.outline(2, 2, 29, 25)
    # The sun, top right.
    canvas.sprite(
        21,
        5,
        [
            ".###.",
            "#####",
            "#####",
            "#####",
            ".###.",
        ],
    )
    # Two mountains standing on the bottom edge of the frame: the far one, in grey, on the
    # right behind the near one.
    for row in range(11):
        canvas.line(23 - row, 15 + row, min(29, 23 + row), 15 + row, "+")
    for row in range(13):
        canvas.line(max(3, 13 - row), 13 + row, 13 + row, 13 + row)
    return canvas


# --- Set: a tileset, nine different elements cut apart -------------------------------

SET_TILES = (
    sprites(
        """
######### .##...##. ....#....
#...#...# ######### ...###...
######### ######### ..#####..
..#...#.. ######### .#######.
######### .#######. ...###...
#...#...# ..#####.. ..#####..
######### ...###... .#######.
..#...#.. ....#.... ....#....
"""
    )
    + sprites(
        """
..#####.. ...###... ....#....
.#.....#. ...###... ...###...
#..#.#..# ....#.... ..##.##..
#.......# .#######. .##...##.
#.#...#.# ....#.... ##.....##
#..###..# ...#.#... .##...##.
.#.....#. ..#...#.. ..##.##..
..#####.. .#.....#. ...###...
"""
    )
    + sprites(
        """
.##...##. .#######. #.#.#.#.#
#..###..# ##.....## .#.#.#.#.
......... #.......# #.#.#.#.#
.##...##. #.......# .#.#.#.#.
#..###..# #.....#.# #.#.#.#.#
......... #.......# .#.#.#.#.
.##...##. #.......# #.#.#.#.#
#..###..# ######### .#.#.#.#.
"""
    )
)


def draw_set():
    canvas = Canvas(*MODE_SIZE)
    # Three rows of three 9 x 8 elements, three pixels apart across and two down.
    for index, tile in enumerate(SET_TILES):
        column, row = index % 3, index // 3
        canvas.sprite(column * 12, 1 + row * 10, tile)
    return canvas


# --- Map: a maze of wall cells with the way through it -------------------------------

# '#' wall, '.' floor, 'o' floor on the way through (one unbroken chain of cells).
MAZE = [
    "###########",
    "ooooo#....#",
    "###.o#.##.#",
    "#...o#..#.#",
    "#.##ooo.#.#",
    "#..#.#o##.#",
    "#.##.#ooo.#",
    "#....#.#ooo",
    "###########",
]


def draw_map():
    canvas = Canvas(*MODE_SIZE)
    # Cells of 3 x 3 pixels, one pixel row spare above and below: walls in grey, and the
    # way through as a light line along the middle of its cells, in at the left, out at
    # the right.
    path = []
    for row, line in enumerate(MAZE):
        for column, char in enumerate(line):
            if char == "#":
                canvas.fill(column * 3, 1 + row * 3, 3, 3, "+")
            elif char == "o":
                path.append((column, row))
    route = [path.pop(0)]
    while path:
        column, row = route[-1]
        near = [cell for cell in path if abs(cell[0] - column) + abs(cell[1] - row) == 1]
        route.append(near[0])
        path.remove(near[0])
    for (column0, row0), (column1, row1) in zip(route, route[1:]):
        canvas.line(column0 * 3 + 1, row0 * 3 + 2, column1 * 3 + 1, row1 * 3 + 2)
    (first, first_row), (last, last_row) = route[0], route[-1]
    canvas.line(0, first_row * 3 + 2, first * 3 + 1, first_row * 3 + 2)
    canvas.line(last * 3 + 1, last_row * 3 + 2, MODE_SIZE[0] - 1, last_row * 3 + 2)
    return canvas


# --- Border layouts: the same 5 x 3 elements with no, inner and all border lines ------

BORDER_TILES = [
    [
        "#####",
        "#####",
        "#####",
        "#####",
        "#####",
    ],
    [
        ".....",
        ".###.",
        ".#.#.",
        ".###.",
        ".....",
    ],
]


def draw_borders(inner, outer):
    columns, rows, side = 5, 3, 5
    line = 1 if inner else 0
    frame = 1 if outer else 0
    width = columns * side + (columns - 1) * line + 2 * frame
    height = rows * side + (rows - 1) * line + 2 * frame
    canvas = Canvas(*BORDER_SIZE)
    left = (BORDER_SIZE[0] - width) // 2
    top = (BORDER_SIZE[1] - height) // 2
    if outer:
        canvas.outline(left, top, width, height, "+")
    for row in range(rows):
        for column in range(columns):
            x = left + frame + column * (side + line)
            y = top + frame + row * (side + line)
            canvas.sprite(x, y, BORDER_TILES[(row + column) % 2])
            if inner and column > 0:
                canvas.line(x - 1, top + frame, x - 1, top + height - frame - 1, "+")
        if inner and row > 0:
            y = top + frame + row * (side + line) - 1
            canvas.line(left + frame, y, left + width - frame - 1, y, "+")
    return canvas


ICONS = {
    "image.png": draw_image,
    "set.png": draw_set,
    "map.png": draw_map,
    "tiles0.png": lambda: draw_borders(inner=False, outer=False),
    "tiles1.png": lambda: draw_borders(inner=True, outer=False),
    "tiles2.png": lambda: draw_borders(inner=True, outer=True),
}


# --- PNG output ----------------------------------------------------------------------


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png_bytes(width, height, pixels):
    """Encodes rows of RGBA tuples as an 8-bit RGBA PNG file."""
    raw = b"".join(b"\x00" + b"".join(bytes(pixel) for pixel in row) for row in pixels)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + png_chunk(b"IHDR", header)
        + png_chunk(b"IDAT", zlib.compress(raw, 9))
        + png_chunk(b"IEND", b"")
    )


def rgba_rows(canvas):
    return [[PALETTE[code] for code in row] for row in canvas.rows]


def preview_rows(canvas):
    """The picture enlarged and laid on the window's background, for a look at it."""
    rows = []
    for row in canvas.rows:
        pixels = []
        for code in row:
            red, green, blue, alpha = PALETTE[code]
            colour = (red, green, blue, 0xFF) if alpha else PREVIEW_BACKGROUND + (0xFF,)
            pixels += [colour] * PREVIEW_SCALE
        rows += [pixels] * PREVIEW_SCALE
    return rows


def main(arguments):
    preview = None
    if arguments[:1] == ["--preview"] and len(arguments) == 2:
        preview = arguments[1]
    elif arguments:
        sys.stderr.write(__doc__)
        return 2
    here = os.path.dirname(os.path.abspath(__file__))
    for name, draw in ICONS.items():
        canvas = draw()
        with open(os.path.join(here, name), "wb") as out:
            out.write(png_bytes(canvas.width, canvas.height, rgba_rows(canvas)))
        if preview:
            os.makedirs(preview, exist_ok=True)
            big = preview_rows(canvas)
            with open(os.path.join(preview, name), "wb") as out:
                out.write(png_bytes(len(big[0]), len(big), big))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
