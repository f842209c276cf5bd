#!/bin/sh
# Times whole bitloom-convert processes on one 4095 x 4095 gray_alpha PNG (the largest
# picture gint's header holds), made at run time: image --target gint against the ML text of
# the same picture, the default (the PNG road) and --layout ml, each written to a file.
# Prints hyperfine's table, the ratios from this one run and the core count.
#   sh bench/gint_process.sh [BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

sh "$root/scripts/install-deps.sh" hyperfine imagemagick
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target bitloom-convert bitloom-convert-qt >/dev/null

# Debian's ImageMagick by its own path: another "convert" may come first in PATH.
magick=/usr/bin/convert-im6.q16
[ -x "$magick" ] || magick=/usr/bin/convert

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
picture=$work/picture.png
# Blobs of 4 x 4 pixels from seeded noise in the four greys, a fifth of them transparent:
# every shade and transparency, compressed like drawn art.
"$magick" -seed 1 -size 1024x1024 xc:gray +noise Random -colorspace gray -posterize 4 \
    \( -seed 2 -size 1024x1024 xc:gray +noise Random -colorspace gray -threshold 20% \) \
    -alpha off -compose CopyOpacity -composite -filter point -resize 4095x4095! \
    "PNG32:$picture"

convert=$build/bin/bitloom-convert
"$convert" image --target gint -o "$work/check.h" "$picture"
grep -q '\.gray = 1, \.profile = 3, \.width = 4095, \.height = 4095,' "$work/check.h" || {
    echo "gint_process: the picture is not a 4095 x 4095 gray_alpha image" >&2
    exit 1
}

hyperfine -N --warmup 3 --min-runs 20 --export-csv "$work/times.csv" \
    -n gint "$convert image --target gint -o $work/gint.h $picture" \
    -n ml "$convert image -o $work/ml.h $picture" \
    -n layout-ml "$convert image --layout ml -o $work/layout.h $picture"

# Mean and median times in seconds, by command name (first column), from hyperfine's CSV
# (command, mean, stddev, median, ...). On a machine shared with other work the median is the
# steadier of the two, and the ratios are taken from it.
awk -F, -v cores="$(nproc)" 'NR > 1 { mean[$1] = $2; median[$1] = $4 }
END {
    printf "\nmean times on %d cores: gint %.1f ms, ml %.1f ms, --layout ml %.1f ms\n",
        cores, mean["gint"] * 1000, mean["ml"] * 1000, mean["layout-ml"] * 1000
    printf "median times:          gint %.1f ms, ml %.1f ms, --layout ml %.1f ms\n",
        median["gint"] * 1000, median["ml"] * 1000, median["layout-ml"] * 1000
    printf "gint / ml:          %.2f (median)\n", median["gint"] / median["ml"]
    printf "gint / --layout ml: %.2f (median; target: at most 1.3)\n",
        median["gint"] / median["layout-ml"]
}' "$work/times.csv"
