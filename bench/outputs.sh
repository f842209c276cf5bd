#!/bin/sh
# Times a manifest run of 200 sprites of 16 x 16 with a depfile, one header and one header a
# sprite, with two builds of bitloom-convert: what the escaping of the depfile's names, the
# checks of every output against every input and the all-or-nothing writing cost (target:
# within 1.05x of the build before them). Each header is written anew every run (the old
# ones are removed first), so that the writing is timed, not only the unchanged check.
# Prints hyperfine's tables, the ratios of one run and the number of cores.
#   sh bench/outputs.sh BEFORE_BUILD_DIR [AFTER_BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
before=$1/bin/bitloom-convert
after=${2:-$root/build}/bin/bitloom-convert
[ -x "$before" ] && [ -x "$after" ] || { echo "outputs.sh: build both first" >&2; exit 1; }
cores=$(nproc)

magick=/usr/bin/convert-im6.q16
[ -x "$magick" ] || magick=/usr/bin/convert

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
game=$work/game
mkdir -p "$game/sprites"
"$magick" -seed 1 -size 160x80 xc:gray +noise Random -channel G -separate +channel \
    -threshold 50% -scale 320x160 -crop 16x16 +repage -type bilevel \
    "PNG:$game/sprites/sprite-%03d.png"
printf 'assets:\n  - file: sprites/*.png\n' >"$game/assets.yaml"
[ "$(ls "$game/sprites" | wc -l)" -eq 200 ] || { echo "outputs.sh: expected 200 sprites" >&2; exit 1; }

for build in before after; do
    eval program=\$$build
    mkdir -p "$work/$build"
    cat >"$work/$build-one.sh" <<SH
rm -f "$work/$build/assets.h" "$work/$build/assets.d"
"$program" manifest -o "$work/$build/assets.h" --depfile "$work/$build/assets.d" "$game/assets.yaml"
SH
    cat >"$work/$build-per.sh" <<SH
rm -rf "$work/$build/per"
"$program" manifest --output-dir "$work/$build/per" --depfile "$work/$build/per.d" "$game/assets.yaml"
SH
done

hyperfine --warmup 3 --min-runs 30 --export-csv "$work/outputs.csv" \
    -n before-one-header "sh $work/before-one.sh" -n after-one-header "sh $work/after-one.sh" \
    -n before-per-sprite "sh $work/before-per.sh" -n after-per-sprite "sh $work/after-per.sh"

cmp "$work/before/assets.h" "$work/after/assets.h" || { echo "outputs.sh: headers differ" >&2; exit 1; }
sed "s|$work/before/|$work/after/|" "$work/before/assets.d" | cmp - "$work/after/assets.d" ||
    { echo "outputs.sh: depfiles differ" >&2; exit 1; }
for header in "$work/before/per"/*.h; do
    cmp -s "$header" "$work/after/per/$(basename "$header")" ||
        { echo "outputs.sh: $header differs" >&2; exit 1; }
done

python3 - "$work/outputs.csv" "$cores" <<'PY'
import csv, sys
rows = {r["command"]: float(r["mean"]) for r in csv.DictReader(open(sys.argv[1]))}
for kind in ("one-header", "per-sprite"):
    b, a = rows["before-" + kind], rows["after-" + kind]
    print(f"{kind}: before {b * 1000:.2f} ms, after {a * 1000:.2f} ms, after/before {a / b:.3f}"
          f" (target within 1.05), {sys.argv[2]} cores")
PY
