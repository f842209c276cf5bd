#!/bin/sh
# Times one manifest run of 200 sprites with masks (13 x 11 with alpha, so that every row
# of the mask has padding bits) through two builds of bitloom-convert, such as one of the
# commit before a change to masks and one after it, and prints their ratio and the number
# of cores. The two headers must be the same but for the masks.
#   sh bench/masks.sh BEFORE_BUILD_DIR [AFTER_BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
before=$1
after=${2:-$root/build}

sh "$root/scripts/install-deps.sh" hyperfine imagemagick
for build in "$before" "$after"; do
    [ -x "$build/bin/bitloom-convert" ] || { echo "masks.sh: $build/bin/bitloom-convert not built" >&2; exit 1; }
done

# Debian's ImageMagick by its own path: another "convert" may come first in PATH.
magick=/usr/bin/convert-im6.q16
[ -x "$magick" ] || magick=/usr/bin/convert

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sprites" "$work/before" "$work/after"
# Seeded noise in colour and alpha, cut into 200 sprites of 13 x 11.
"$magick" -seed 1 -size 260x110 xc:gray +noise Random -alpha set -channel A -fx 'rand()' \
    +channel -crop 13x11 +repage "PNG32:$work/sprites/sprite-%03d.png"
[ "$(ls "$work/sprites" | wc -l)" -eq 200 ] || { echo "masks.sh: expected 200 sprites" >&2; exit 1; }
printf 'assets:\n  - file: sprites/*.png\n    mask: true\n' >"$work/assets.yaml"

hyperfine --warmup 2 --min-runs 10 --export-csv "$work/masks.csv" \
    -n before "$before/bin/bitloom-convert manifest -o $work/before/assets.h $work/assets.yaml" \
    -n after "$after/bin/bitloom-convert manifest -o $work/after/assets.h $work/assets.yaml"

grep -v '_mask\[' "$work/before/assets.h" >"$work/before-sprites"
grep -v '_mask\[' "$work/after/assets.h" >"$work/after-sprites"
cmp -s "$work/before-sprites" "$work/after-sprites" ||
    { echo "masks.sh: the sprites differ between the builds" >&2; exit 1; }

awk -F, -v cores="$(nproc)" 'NR > 1 { mean[$1] = $2 }
END {
    printf "\nmean times: before %.1f ms, after %.1f ms\n", mean["before"] * 1000, mean["after"] * 1000
    printf "after / before: %.3f (target: at most 1.05), %d cores\n", mean["after"] / mean["before"], cores
}' "$work/masks.csv"
