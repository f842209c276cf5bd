#!/bin/sh
# Times a manifest of 50 calculator screens (128 x 64) converted as they are against the
# same manifest packed with compress: auto (target: at most 1.5x the time), and prints the
# raw and packed sizes. The screens are made at run time from the pictures of images/:
# title-like screens (the tiles and sets scaled up and thresholded), threshold photos
# (smoothed noise) and Bayer-dithered gradients.
# Prints hyperfine's table, the ratio and the number of cores.
#   sh bench/packing.sh [BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

sh "$root/scripts/install-deps.sh" hyperfine imagemagick
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target bitloom-convert >/dev/null
convert=$build/bin/bitloom-convert
cores=$(nproc)

magick=/usr/bin/convert-im6.q16
[ -x "$magick" ] || magick=/usr/bin/convert

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/screens"
i=0
for picture in "$root"/images/*.png; do
    for shift in 0 17 41 73 97 113; do
        "$magick" "$picture" -resize 128x64^ -gravity center -extent 128x64 \
            -roll "+$shift+$((shift / 3))" -threshold 50% -type bilevel \
            "PNG:$work/screens/title-$(printf %03d $i).png"
        i=$((i + 1))
    done
done
for seed in $(seq 1 10); do
    "$magick" -seed "$seed" -size 32x16 xc:gray +noise Random -channel G -separate +channel \
        -resize 128x64 -blur 0x2 -threshold 50% -type bilevel \
        "PNG:$work/screens/photo-$(printf %03d "$seed").png"
done
for seed in $(seq 1 10); do
    "$magick" -size 128x64 "gradient:gray$((seed * 5))-gray$((100 - seed * 3))" \
        -ordered-dither o8x8 -type bilevel "PNG:$work/screens/bayer-$(printf %03d "$seed").png"
done
# Fifty screens: the titles made above may number more or fewer, by the pictures of images/.
ls "$work/screens"/*.png | tail -n +51 | xargs -r rm
count=$(ls "$work/screens" | wc -l)
[ "$count" -eq 50 ] || { echo "packing.sh: made $count screens, not 50" >&2; exit 1; }

printf 'assets:\n  - file: screens/*.png\n' >"$work/plain.yaml"
printf 'assets:\n  - file: screens/*.png\n    compress: auto\n' >"$work/packed.yaml"

hyperfine -N --warmup 5 --min-runs 50 --export-csv "$work/packing.csv" \
    -n plain "$convert manifest -o $work/plain.h $work/plain.yaml" \
    -n packed "$convert manifest -o $work/packed.h $work/packed.yaml" \
    -n plain-one-core "$convert manifest -j 1 -o $work/plain.h $work/plain.yaml" \
    -n packed-one-core "$convert manifest -j 1 -o $work/packed.h $work/packed.yaml"

"$convert" manifest -o "$work/packed.h" --report "$work/packed.yaml" 2>"$work/report.txt"
awk -F, -v cores="$cores" '
FNR == 1 { next }
{ mean[$1] = $2 }
END {
    printf "\ncores: %d\n", cores
    printf "50 screens: plain %.1f ms, compress auto %.1f ms: %.2fx (target at most 1.5x)\n",
        mean["plain"] * 1000, mean["packed"] * 1000, mean["packed"] / mean["plain"]
    printf "on one core (-j 1): plain %.1f ms, compress auto %.1f ms: %.2fx\n",
        mean["plain-one-core"] * 1000, mean["packed-one-core"] * 1000,
        mean["packed-one-core"] / mean["plain-one-core"]
}' "$work/packing.csv"
awk '/bytes, packed/ { raw += $2; packed += $5; n++ }
     / not packed/ { raw += $2; packed += $2; n++ }
     END { printf "sizes: %d arrays, %d bytes raw, %d packed (%.0f%%)\n", n, raw, packed,
               100 * packed / raw }' "$work/report.txt"
