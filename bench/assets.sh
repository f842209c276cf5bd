#!/bin/sh
# Times whole runs of bitloom-convert on a game's worth of pictures, made at run time:
#  1. 200 sprites of 16 x 16 and one 4096 x 4096 tileset (8 x 8 elements): one manifest run
#     against 201 separate bitloom-convert processes on the same files (target: 10x);
#  2. four pictures a core of 2048 x 2048, saved as 24-bit colour (as many editors save
#     black and white): the same manifest run on every core against one (-j 1) (target:
#     half as many times faster as there are cores).
# Prints hyperfine's tables, the ratios and the number of cores.
#   sh bench/assets.sh [BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

sh "$root/scripts/install-deps.sh" hyperfine imagemagick
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target bitloom-convert >/dev/null
convert=$build/bin/bitloom-convert
cores=$(nproc)

# Debian's ImageMagick by its own path: another "convert" may come first in PATH.
magick=/usr/bin/convert-im6.q16
[ -x "$magick" ] || magick=/usr/bin/convert

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
game=$work/game
mkdir -p "$game/sprites" "$work/separate"
# Blobs from seeded noise: 1-bit PNGs that compress like real art.
"$magick" -seed 1 -size 160x80 xc:gray +noise Random -channel G -separate +channel \
    -threshold 50% -scale 320x160 -crop 16x16 +repage -type bilevel \
    "PNG:$game/sprites/sprite-%03d.png"
"$magick" -seed 2 -size 512x512 xc:gray +noise Random -channel G -separate +channel \
    -threshold 50% -scale 4096x4096 -type bilevel "PNG:$game/tiles.png"
cat >"$game/assets.yaml" <<'YAML'
assets:
  - file: sprites/*.png
  - file: tiles.png
    kind: set
    size: 8x8
    borders: none
YAML
[ "$(ls "$game/sprites" | wc -l)" -eq 200 ] || { echo "assets.sh: expected 200 sprites" >&2; exit 1; }

# The same conversions one process each, each writing its own header.
cat >"$work/separate.sh" <<SH
for sprite in $game/sprites/*.png; do
    name=\$(basename "\$sprite" .png | tr - _)
    "$convert" image --constants --name "\$name" -o "$work/separate/\$name.h" "\$sprite"
done
"$convert" set --constants --size 8x8 --borders none --name tiles -o "$work/separate/tiles.h" \
    "$game/tiles.png"
SH

hyperfine --warmup 1 --min-runs 5 --export-csv "$work/game.csv" \
    -n manifest "$convert manifest -o $work/assets.h $game/assets.yaml" \
    -n separate "sh $work/separate.sh"

large=$work/large
mkdir -p "$large"
"$magick" -seed 3 -size 256x256 xc:gray +noise Random -channel G -separate +channel \
    -threshold 50% -scale 2048x2048 -type truecolor "PNG24:$large/picture-000.png"
pictures=$((4 * cores))
for i in $(seq 1 $((pictures - 1))); do
    "$magick" "$large/picture-000.png" -roll "+$((i * 37))+$((i * 11))" -type truecolor \
        "PNG24:$large/picture-$(printf %03d "$i").png" &
    [ $((i % cores)) -ne 0 ] || wait
done
wait
printf 'assets:\n  - file: picture-*.png\n' >"$large/assets.yaml"

hyperfine --warmup 1 --min-runs 5 --export-csv "$work/large.csv" \
    -n one-core "$convert manifest -j 1 --output-dir $work/one $large/assets.yaml" \
    -n all-cores "$convert manifest --output-dir $work/all $large/assets.yaml" \
    -n all-cores-one-header "$convert manifest -o $work/large.h $large/assets.yaml"

for header in "$work/one"/*.h; do
    cmp -s "$header" "$work/all/$(basename "$header")" ||
        { echo "assets.sh: $header differs between one core and all" >&2; exit 1; }
done

awk -F, -v cores="$cores" -v pictures="$pictures" '
FNR == 1 { next }
{ mean[$1] = $2 }
END {
    printf "\ncores: %d\n", cores
    printf "manifest run %.1f ms, 201 processes %.1f ms: %.1fx faster (target 10x)\n",
        mean["manifest"] * 1000, mean["separate"] * 1000, mean["separate"] / mean["manifest"]
    printf "%d large pictures: one core %.1f ms, all cores %.1f ms: %.1fx (target %.1fx)\n",
        pictures, mean["one-core"] * 1000, mean["all-cores"] * 1000, mean["one-core"] / mean["all-cores"],
        cores / 2
    printf "the same into one header: %.1f ms, %.1fx\n", mean["all-cores-one-header"] * 1000,
        mean["one-core"] / mean["all-cores-one-header"]
}' "$work/game.csv" "$work/large.csv"
