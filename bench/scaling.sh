#!/bin/sh
# Times how runs of bitloom-convert grow with the size of their input, made at run time,
# one run each:
#  1. manifests of 1,000, 10,000 and 100,000 entries, each entry one 8 x 8 sprite;
#  2. decode of texts of 4,000, 40,000 and 200,000 arrays named xN_mask;
#  3. tiled on maps of 1,600 and 16,000 tile layers of distinct names, and of one tile layer
#     beside an object layer of 1,600 and 16,000 objects.
# Prints the seconds and peak memory of each run, the time per entry (array, layer) and its
# ratio to the smallest run's: a ratio near 1 is linear, one that grows with the count is
# not. Also prints the number of cores (manifest runs use them all).
#   sh bench/scaling.sh [BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

sh "$root/scripts/install-deps.sh" imagemagick
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target bitloom-convert >/dev/null
convert=$build/bin/bitloom-convert

# Debian's ImageMagick by its own path: another "convert" may come first in PATH.
magick=/usr/bin/convert-im6.q16
[ -x "$magick" ] || magick=/usr/bin/convert

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "seconds peak-KB" of one run (the wall time to the nanosecond: GNU time's is in
# hundredths); a failed run stops the benchmark.
timed() {
    start=$(date +%s.%N)
    /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
        cat "$work/err" >&2
        echo "scaling.sh: failed: $*" >&2
        exit 1
    }
    end=$(date +%s.%N)
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }') $(cat "$work/time")"
}

# One table row: label, count, "seconds peak-KB", and the first row's seconds per item.
row() {
    awk -v label="$1" -v n="$2" -v t="$3" -v base="$4" 'BEGIN {
        split(t, f, " ")
        per = f[1] / n
        ratio = base > 0 ? per / base : 1
        printf "  %-28s %8d %9.2f s %8.0f MB %10.2f us %7.2fx\n", label, n, f[1], f[2] / 1024,
               per * 1e6, ratio
    }'
}
header() {
    printf '  %-28s %8s %11s %11s %13s %8s\n' "$1" count time peak "per item" ratio
}
per() { awk -v t="$1" -v n="$2" 'BEGIN { split(t, f, " "); print f[1] / n }'; }

echo "cores: $(nproc)"

# 1. Manifests: five distinct sprites, copied to as many files as the largest manifest lists.
game=$work/game
mkdir -p "$game/sprites"
"$magick" -seed 1 -size 40x8 xc:gray +noise Random -channel G -separate +channel \
    -threshold 50% -crop 8x8 +repage -type bilevel "PNG:$work/seed-%d.png"
python3 - "$work" 100000 <<'PY'
import sys
work, largest = sys.argv[1], int(sys.argv[2])
seeds = [open('%s/seed-%d.png' % (work, i), 'rb').read() for i in range(5)]
for i in range(largest):
    with open('%s/game/sprites/s%d.png' % (work, i), 'wb') as f:
        f.write(seeds[i % 5])
for n in (1000, 10000, 100000):
    with open('%s/game/m%d.yaml' % (work, n), 'w') as f:
        f.write('assets:\n' + ''.join('  - file: sprites/s%d.png\n' % i for i in range(n)))
PY
header "manifest, entries"
base=0
for n in 1000 10000 100000; do
    t=$(timed "$convert" manifest -o "$work/out.h" "$game/m$n.yaml")
    row "one header" "$n" "$t" "$base"
    [ "$base" != 0 ] || base=$(per "$t" "$n")
done
[ "$(grep -c '^static const unsigned char' "$work/out.h")" -eq 100000 ] ||
    { echo "scaling.sh: the header does not hold 100000 arrays" >&2; exit 1; }

# 2. decode: every array a mask of a picture that the text does not hold.
python3 - "$work" <<'PY'
import sys
for n in (4000, 40000, 200000):
    with open('%s/masks%d.h' % (sys.argv[1], n), 'w') as f:
        f.write('#define x0_mask_width 8\n#define x0_mask_height 1\n')
        f.write(''.join('const unsigned char x%d_mask[] = { %d };\n' % (i, i % 256)
                        for i in range(n)))
PY
header "decode, arrays xN_mask"
base=0
for n in 4000 40000 200000; do
    t=$(timed "$convert" decode -o "$work/out.png" "$work/masks$n.h")
    row "decode" "$n" "$t" "$base"
    [ "$base" != 0 ] || base=$(per "$t" "$n")
done

# 3. tiled: many tile layers (their names each checked against the others), and many objects.
"$magick" -size 16x8 xc:white -fill black -draw "rectangle 8,0 15,7" -type bilevel \
    "PNG:$work/tiles.png"
python3 - "$work" <<'PY'
import sys
for n in (1600, 16000):
    for kind in ('layers', 'objects'):
        with open('%s/%s%d.tmx' % (sys.argv[1], kind, n), 'w') as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<map version="1.10" '
                    'orientation="orthogonal" renderorder="right-down" width="2" height="1" '
                    'tilewidth="8" tileheight="8" infinite="0">\n <tileset firstgid="1" '
                    'name="tiles" tilewidth="8" tileheight="8" tilecount="2" columns="2">\n'
                    '  <image source="tiles.png" width="16" height="8"/>\n </tileset>\n')
            for i in range(n if kind == 'layers' else 1):
                f.write(' <layer id="%d" name="ground%d" width="2" height="1">\n  <data '
                        'encoding="csv">\n%d,%d\n</data>\n </layer>\n'
                        % (i + 1, i, 1 + i % 2, 2 - i % 2))
            if kind == 'objects':
                f.write(' <objectgroup id="2" name="spawns">\n')
                for i in range(n):
                    f.write('  <object id="%d" name="coin%d" type="coin" x="%d" y="4" '
                            'gid="%d"/>\n' % (i + 1, i, i % 16, 1 + i % 2))
                f.write(' </objectgroup>\n')
            f.write('</map>\n')
PY
header "tiled, layers"
base=0
for n in 1600 16000; do
    for kind in layers objects; do
        t=$(timed "$convert" tiled -o "$work/out.h" "$work/$kind$n.tmx")
        row "$kind" "$n" "$t" "$base"
        [ "$base" != 0 ] || base=$(per "$t" "$n")
    done
done
