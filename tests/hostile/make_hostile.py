#!/usr/bin/env python3
"""Writes pictures that are small on disk and costly to decode, one of each kind, and a
few legitimate ones built the same way, each beside a Tiled map (NAME.tmx) that takes it
as its tileset:

    make_hostile.py DIRECTORY [--full]

By default each is just large enough inside to trip the loader's guards and stays quick to
make; --full makes them at the scale that costs gigabytes or minutes when decoded unchecked
(for measuring, not for the tests). Every file is well formed apart from what makes it
hostile, so that only its cost gives it away.
"""

import os
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def deflate_zeros(count, level=9, fill=b"\0"):
    """Compresses count zero bytes (or fill bytes) without holding them all."""
    packer = zlib.compressobj(level)
    block = fill * (1 << 20)
    out = []
    while count > 0:
        step = min(count, len(block))
        out.append(packer.compress(block[:step]))
        count -= step
    out.append(packer.flush())
    return b"".join(out)


def png(width, height, depth=1, colour=0, extra=b"", idat=None):
    """A PNG of zero pixels; extra chunks go between IHDR and IDAT."""
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    row = 1 + (width * channels * depth + 7) // 8
    if idat is None:
        idat = deflate_zeros(row * height)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", idat)
            + chunk(b"IEND", b""))


def png_text_bomb(count, inflated):
    """A 1 x 1 PNG carrying count zTXt chunks that each inflate to inflated bytes."""
    inside = deflate_zeros(inflated, fill=b"A")
    text = b"".join(chunk(b"zTXt", b"Comment%d\x00\x00" % i + inside) for i in range(count))
    return png(1, 1, extra=text)


def ico(entries):
    """An icon file: entries are (directory width, directory height, embedded bytes)."""
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    body = b""
    for width, height, data in entries:
        out += struct.pack("<BBBBHHII", width & 255, height & 255, 0, 0, 1, 32, len(data),
                           offset + len(body))
        body += data
    return out + body


def icns(png_bytes):
    """An Apple icon file with one PNG-coded 1024 x 1024 entry (ic10)."""
    entry = b"ic10" + struct.pack(">I", 8 + len(png_bytes)) + png_bytes
    return b"icns" + struct.pack(">I", 8 + len(entry)) + entry


def mng(width, height):
    """A MNG whose frame and single embedded image are width x height."""
    mhdr = struct.pack(">IIIIIII", width, height, 1, 0, 0, 0, 0x41)
    inner = png(width, height, depth=8, colour=6)
    return (b"\x8aMNG\r\n\x1a\n" + chunk(b"MHDR", mhdr) + inner[8:] + chunk(b"MEND", b""))


def tiff_tiled(width, height, tile):
    """An 8-bit grey little-endian TIFF of width x height with one deflated tile x tile
    tile of zeros."""
    data = deflate_zeros(tile * tile)
    entries = [
        (256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, 8), (259, 3, 1, 8),
        (262, 3, 1, 1), (277, 3, 1, 1), (284, 3, 1, 1), (322, 4, 1, tile), (323, 4, 1, tile),
        (324, 4, 1, 0), (325, 4, 1, len(data)),
    ]
    ifd_at = 8
    data_at = ifd_at + 2 + 12 * len(entries) + 4
    entries[9] = (324, 4, 1, data_at)
    ifd = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        packed = struct.pack("<H", value) + b"\0\0" if kind == 3 else struct.pack("<I", value)
        ifd += struct.pack("<HHI", tag, kind, count) + packed
    ifd += struct.pack("<I", 0)
    return b"II*\x00" + struct.pack("<I", ifd_at) + ifd + data


class Bits:
    """Huffman bits, most significant first, with JPEG's stuffing of a zero after 0xff."""

    def __init__(self):
        self.out = bytearray()
        self.value = 0
        self.count = 0

    def put(self, value, width):
        for shift in range(width - 1, -1, -1):
            self.value = (self.value << 1) | ((value >> shift) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.value)
                if self.value == 0xFF:
                    self.out.append(0)
                self.value = 0
                self.count = 0

    def flush(self):
        if self.count:
            self.put((1 << (8 - self.count)) - 1, 8 - self.count)
        return bytes(self.out)


def segment(marker, data):
    return bytes([0xFF, marker]) + struct.pack(">H", len(data) + 2) + data


def progressive_jpeg(side, scans):
    """A grey progressive JPEG of side x side (a multiple of 8): one DC scan of zero
    differences, then scans times the same AC scan, each one long run of empty blocks."""
    blocks = (side // 8) ** 2
    dqt = segment(0xDB, b"\x00" + bytes([1] * 64))
    sof = segment(0xC2, struct.pack(">BHHB", 8, side, side, 1) + b"\x01\x11\x00")
    # DC table: category 0 is "0". AC table: EOB14 (a run of 16384..32767 blocks) is "0",
    # EOB13 down to EOB0 are "10", "110", ..., so that any remainder can be written.
    dc = segment(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00")
    ac_lengths = [1] * 15 + [0]
    ac_symbols = bytes([n << 4 for n in range(14, -1, -1)])
    ac = segment(0xC4, b"\x10" + bytes(ac_lengths) + ac_symbols)
    codes = {}
    code, length, at = 0, 1, 0
    symbols = list(ac_symbols)
    for count in ac_lengths:
        for _ in range(count):
            codes[symbols[at]] = (code, length)
            code += 1
            at += 1
        code <<= 1
        length += 1

    dc_bits = Bits()
    for _ in range(blocks):
        dc_bits.put(0, 1)
    dc_scan = segment(0xDA, b"\x01\x01\x00\x00\x00\x00") + dc_bits.flush()

    ac_bits = Bits()
    left = blocks
    while left > 0:
        run = min(left, 32767)
        r = run.bit_length() - 1
        symbol = r << 4
        code, length = codes[symbol]
        ac_bits.put(code, length)
        ac_bits.put(run - (1 << r), r)
        left -= run
    ac_scan = segment(0xDA, b"\x01\x01\x00\x01\x3f\x00") + ac_bits.flush()
    return b"\xff\xd8" + dqt + sof + dc + ac + dc_scan + ac_scan * scans + b"\xff\xd9"


def xbm(width, height, data_bytes):
    """An XBM header of width x height followed by data_bytes zero bytes of its body."""
    head = b"#define huge_width %d\n#define huge_height %d\nstatic char huge_bits[] = {\n" % (
        width, height)
    line = b"0x00," * 16 + b"\n"
    return head + line * (data_bytes // 16) + b"0x00 };\n"


def tiled_map(picture):
    """A one-cell map of 1 x 1 tiles whose tileset is the named picture."""
    return (b'<?xml version="1.0" encoding="UTF-8"?>\n'
            b'<map version="1.8" orientation="orthogonal" width="1" height="1" tilewidth="1" '
            b'tileheight="1">\n'
            b' <tileset firstgid="1" name="t" tilewidth="1" tileheight="1">'
            b'<image source="%s"/></tileset>\n'
            b' <layer id="1" name="ground" width="1" height="1"><data encoding="csv">1</data>'
            b'</layer>\n</map>\n' % picture.encode())


def main():
    if len(sys.argv) not in (2, 3) or (len(sys.argv) == 3 and sys.argv[2] != "--full"):
        sys.stderr.write("usage: make_hostile.py DIRECTORY [--full]\n")
        return 2
    directory = sys.argv[1]
    full = len(sys.argv) == 3
    os.makedirs(directory, exist_ok=True)
    files = {
        # 140 x 7.9 MB of text in 1.1 MB (small: 40 x 1 MB).
        "text-bomb.png": png_text_bomb(140, 7900000) if full else png_text_bomb(40, 1000000),
        # The directory says 256 x 256, the embedded PNG 65535 x 65535 (small: its rows cut
        # short after 1 MB, so that only its header tells its size).
        "large-inside.ico": ico([(0, 0, png(65535, 65535) if full else
                                  png(65535, 65535, idat=deflate_zeros(1 << 20)))]),
        # A 16384 x 16384 RGBA PNG in an Apple icon (small: 1024 x 1024).
        "large-inside.icns": icns(png(16384 if full else 1024, 16384 if full else 1024,
                                      depth=8, colour=6)),
        # A MNG of one 23170 x 23170 RGBA frame (small: 512 x 512).
        "large.mng": mng(23170 if full else 512, 23170 if full else 512),
        # 16 x 16 pixels in one 46336 x 46336 tile (small: 4096 x 4096).
        "large-tile.tiff": tiff_tiled(16, 16, 46336 if full else 4096),
        # 8192 x 8192 in 2,000 scans (small: 512 x 512 in 1,000 scans).
        "many-scans.jpg": progressive_jpeg(8192, 2000) if full else progressive_jpeg(512, 1000),
        # A 30000 x 30000 XBM with 122 MB of body (small: 1 MB).
        "30000.xbm": xbm(30000, 30000, 24400000 if full else 200000),
    }
    # Their legitimate neighbours, which must still load: a tile the picture's size, a
    # common 256 x 256 tile over a smaller picture, and an ordinary number of scans.
    files.update({
        "own-tile.tiff": tiff_tiled(16, 16, 16),
        "common-tile.tiff": tiff_tiled(40, 24, 256),
        "few-scans.jpg": progressive_jpeg(512, 9),
    })
    for name, data in files.items():
        with open(os.path.join(directory, name), "wb") as out:
            out.write(data)
        # The road through a map: each picture as the tileset of a one-cell Tiled map, whose
        # reader learns the picture's size before any tile is cut.
        with open(os.path.join(directory, name + ".tmx"), "wb") as out:
            out.write(tiled_map(name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
