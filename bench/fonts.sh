#!/bin/sh
# Times whole bitloom-convert processes on fonts, in one hyperfine run, against set cutting
# the same sheet: a 256-glyph sheet of 8 x 8 cells (font and set on the same picture), a
# 95-glyph BDF font of the same 8 x 8 glyphs, and DejaVu Sans at 12 pixels (print, drawn
# through FreeType in the Qt program bitloom-convert hands TrueType fonts to). The sheet and
# the BDF font are made at run time from seeded noise. Prints hyperfine's table, the ratios
# to set and the core count.
#   sh bench/fonts.sh [BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

sh "$root/scripts/install-deps.sh" hyperfine
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target bitloom-convert >/dev/null
dejavu=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[ -f "$dejavu" ] || { echo "fonts-dejavu-core is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Python writes the sheet (16 x 16 cells of 8 x 8, edge to edge, a 1-bit PNG) and the BDF
# font.
python3 - "$work" <<'PY'
import random, struct, sys, zlib
work = sys.argv[1]
random.seed(1)
glyphs = [[random.getrandbits(8) for _ in range(8)] for _ in range(256)]
# A 1-bit PNG of 128 x 128: glyph g at column g % 16, row g // 16; a set bit is black.
rows = []
for y in range(128):
    row = bytearray([0])
    for cx in range(16):
        row.append(~glyphs[y // 8 * 16 + cx][y % 8] & 0xff)
    rows.append(bytes(row))
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 128, 128, 1, 0, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(b''.join(rows), 9)) + chunk(b'IEND', b'')
open(work + '/sheet.png', 'wb').write(png)
# The 95 printable glyphs of the same cells as a BDF font, ascent 6 and descent 2.
with open(work + '/font.bdf', 'w') as bdf:
    bdf.write('STARTFONT 2.1\nFONT -bench-noise\nSIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 -2\n'
              'STARTPROPERTIES 2\nFONT_ASCENT 6\nFONT_DESCENT 2\nENDPROPERTIES\nCHARS 95\n')
    for code in range(0x20, 0x7f):
        bdf.write('STARTCHAR U%04X\nENCODING %d\nDWIDTH 8 0\nBBX 8 8 0 -2\nBITMAP\n' % (code, code))
        bdf.write(''.join('%02X\n' % b for b in glyphs[code - 0x20]))
        bdf.write('ENDCHAR\n')
    bdf.write('ENDFONT\n')
PY

convert=$build/bin/bitloom-convert
set_cmd="$convert set --size 8x8 --borders none -o $work/set.h $work/sheet.png"
sheet_cmd="$convert font --size 8x8 --borders none --charset 256chars -o $work/sheet.h $work/sheet.png"
bdf_cmd="$convert font -o $work/bdf.h $work/font.bdf"
dejavu_cmd="$convert font --pixel-size 12 -o $work/dejavu.h $dejavu"

# No shell between hyperfine and the programs: each run is a few milliseconds.
hyperfine -N --warmup 3 --min-runs 30 --export-csv "$work/times.csv" \
    -n set "$set_cmd" \
    -n font-sheet "$sheet_cmd" \
    -n font-bdf "$bdf_cmd" \
    -n font-dejavu "$dejavu_cmd"

for made in set sheet bdf dejavu; do
    [ -s "$work/$made.h" ] || { echo "no text made for $made" >&2; exit 1; }
done

awk -F, -v cores="$(nproc)" 'NR > 1 { mean[$1] = $2 }
END {
    s = mean["set"]
    printf "\nmean times: set %.2f ms, font of the sheet %.2f ms, BDF %.2f ms, DejaVu 12 px %.2f ms (%d cores)\n",
        s * 1000, mean["font-sheet"] * 1000, mean["font-bdf"] * 1000, mean["font-dejavu"] * 1000, cores
    printf "font of the sheet / set: %.2f (target: at most 1.5)\n", mean["font-sheet"] / s
    printf "95-glyph BDF / set:      %.2f\n", mean["font-bdf"] / s
    printf "DejaVu 12 px / set:      %.2f\n", mean["font-dejavu"] / s
}' "$work/times.csv"
