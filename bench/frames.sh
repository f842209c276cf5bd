#!/bin/sh
# Times --frames --mask on an animated GIF of 200 frames of 128 x 64 (thresholded noise,
# each frame kept: no disposal that the two readers compose differently) through two
# builds of bitloom-convert, such as one before core read GIFs and one after, and through
# the after build's picture reader alone; prints the ratios, the peak memory of each and
# the number of cores. The frames' arrays must be the same in all three.
#   sh bench/frames.sh BEFORE_BUILD_DIR [AFTER_BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
before=$1
after=${2:-$root/build}

sh "$root/scripts/install-deps.sh" hyperfine imagemagick
for build in "$before" "$after"; do
    [ -x "$build/bin/bitloom-convert" ] || { echo "frames.sh: $build/bin/bitloom-convert not built" >&2; exit 1; }
done
reader="$after/libexec/bitloom/bitloom-convert-qt"

# Debian's ImageMagick by its own path: another "convert" may come first in PATH.
magick=/usr/bin/convert-im6.q16
[ -x "$magick" ] || magick=/usr/bin/convert

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$magick" -seed 1 -size 128x12800 xc:gray +noise Random -colorspace gray -threshold 50% \
    -crop 128x64 +repage -set dispose none -delay 8 -loop 0 "$work/walk.gif"

run() { echo "$1 image --frames --mask -o $2 $work/walk.gif"; }
hyperfine --warmup 2 --min-runs 10 --export-csv "$work/frames.csv" \
    -n before "$(run "$before/bin/bitloom-convert" "$work/before.h")" \
    -n after "$(run "$after/bin/bitloom-convert" "$work/after.h")" \
    -n reader "$(run "$reader" "$work/reader.h")"

for name in before after reader; do
    grep -v '_durations\[' "$work/$name.h" >"$work/$name-frames"
done
cmp -s "$work/before-frames" "$work/after-frames" && cmp -s "$work/after-frames" "$work/reader-frames" ||
    { echo "frames.sh: the frames differ between the builds" >&2; exit 1; }

peak() { /usr/bin/time -f %M sh -c "$(run "$1" /dev/null)" 2>&1 >/dev/null | tail -n 1; }
awk -F, -v cores="$(nproc)" -v b="$(peak "$before/bin/bitloom-convert")" \
    -v a="$(peak "$after/bin/bitloom-convert")" -v r="$(peak "$reader")" 'NR > 1 { mean[$1] = $2 }
END {
    printf "before %.1f ms (peak %d KiB), after %.1f ms (peak %d KiB), picture reader %.1f ms (peak %d KiB)\n",
        mean["before"] * 1000, b, mean["after"] * 1000, a, mean["reader"] * 1000, r
    printf "after / before %.2f, reader / before %.2f, on %d cores\n",
        mean["after"] / mean["before"], mean["reader"] / mean["before"], cores
}' "$work/frames.csv"
