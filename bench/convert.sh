#!/bin/sh
# Times whole processes on one 4096 x 4096 black-and-white PNG, made at run time:
# bitloom-convert image, ImageMagick's convert to XBM, the netpbm pipeline to XBM, and
# load_only, which only loads the PNG (the floor). bitloom-convert also runs once more with
# its output to /dev/null instead of -o, which shows what writing the file (through
# QSaveFile, which syncs it to disk before the rename) costs. Prints hyperfine's table and
# the ratios.
#   sh bench/convert.sh [BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

sh "$root/scripts/install-deps.sh" hyperfine imagemagick netpbm
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target bitloom-convert load_only >/dev/null

# Debian's ImageMagick by its own path: another "convert" may come first in PATH.
magick=/usr/bin/convert-im6.q16
[ -x "$magick" ] || magick=/usr/bin/convert

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
picture=$work/picture.png
# Blobs of 8 x 8 pixels from seeded noise: a 1-bit PNG that compresses like real art.
"$magick" -seed 1 -size 512x512 xc:gray +noise Random -channel G -separate +channel \
    -threshold 50% -scale 4096x4096 -type bilevel "PNG:$picture"

convert_cmd="$build/bin/bitloom-convert image -o $work/bitloom.h $picture"
magick_cmd="$magick $picture -threshold 50% $work/magick.xbm"
netpbm_cmd="pngtopnm $picture | ppmtopgm | pgmtopbm -threshold | pbmtoxbm > $work/netpbm.xbm"
stdout_cmd="$build/bin/bitloom-convert image $picture > /dev/null"
floor_cmd="$build/bin/load_only $picture"

hyperfine --warmup 3 --min-runs 20 --export-csv "$work/times.csv" \
    -n bitloom-convert "$convert_cmd" \
    -n imagemagick "$magick_cmd" \
    -n netpbm "$netpbm_cmd" \
    -n load_only "$floor_cmd" \
    -n bitloom-convert-stdout "$stdout_cmd"

# Mean times in seconds, by command name (first column), from hyperfine's CSV.
awk -F, 'NR > 1 { mean[$1] = $2 }
END {
    c = mean["bitloom-convert"]
    printf "\nmean times: bitloom-convert %.1f ms, imagemagick %.1f ms, netpbm %.1f ms, load_only %.1f ms\n",
        c * 1000, mean["imagemagick"] * 1000, mean["netpbm"] * 1000, mean["load_only"] * 1000
    printf "imagemagick / bitloom-convert: %.2f (target: above 1)\n", mean["imagemagick"] / c
    printf "netpbm / bitloom-convert:      %.2f (target: above 1)\n", mean["netpbm"] / c
    printf "bitloom-convert / load_only:   %.2f (target: at most 1.3)\n", c / mean["load_only"]
    printf "the same to /dev/null:         %.2f (%.1f ms)\n", mean["bitloom-convert-stdout"] / mean["load_only"],
        mean["bitloom-convert-stdout"] * 1000
}' "$work/times.csv"
