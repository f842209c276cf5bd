#!/bin/sh
# Converts one table of pictures, in every format the picture reader takes, with the
# programs of two builds (one on Qt 5, one on Qt 6) and fails on any byte of difference:
# standard output, standard error, exit status and written files.
#   sh tests/qtbuilds/compare.sh SOURCE_DIR FIRST_BUILD SECOND_BUILD
# The picture reader (libexec/bitloom/bitloom-convert-qt) is run directly, so that PNG files
# too go through Qt's readers where the PNG road leaves them to Qt.
set -eu
source_dir=$(cd "$1" && pwd)
first=$(cd "$2" && pwd)
second=$(cd "$3" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "qtbuilds: $*" >&2
    exit 1
}

for build in "$first" "$second"; do
    [ -x "$build/libexec/bitloom/bitloom-convert-qt" ] || fail "no picture reader in $build"
done
command -v convert >/dev/null || fail "ImageMagick's convert is needed"

# The pictures: the hostile generator's legitimate and hostile files, the repository's own
# pictures, and each of a few of them in every other format.
pictures=$work/pictures
mkdir -p "$pictures"
python3 "$source_dir/tests/hostile/make_hostile.py" "$pictures/hostile" >/dev/null
cd "$source_dir"
git ls-files -- '*.png' '*.gif' '*.bmp' 2>/dev/null | while read -r file; do
    cp -- "$file" "$pictures/$(echo "$file" | tr '/ ' '__')"
done
cd "$work"
for file in "$source_dir/images/"*.png "$source_dir/tests/example/tiles.png"; do
    [ -f "$file" ] || continue
    base=$(basename "$file" .png)
    for format in bmp gif jpg tiff xbm xpm pbm pgm ppm webp; do
        convert "$file" "$pictures/$base.$format" 2>/dev/null || true
    done
    convert "$file" -depth 16 "PNG64:$pictures/$base-16.png" 2>/dev/null || true
    convert "$file" -colorspace Gray "PNG8:$pictures/$base-gray.png" 2>/dev/null || true
done

# Each request on each picture; "@" is the picture.
requests="image @
image --mask --hex @
image --dither floyd-steinberg --layout ml16 @
image --gray --layout xbm @
image --threshold 200 --invert --layout pages @
image --frames @
set --size 8x8 --borders none @
set --size 16x16 --borders full --variant @
map --size 8x8 --borders none --tileset @ @
tiles --size 8x8 --borders none @"

count=0
for picture in "$pictures"/* "$pictures"/hostile/*; do
    [ -f "$picture" ] || continue
    these=$requests
    case $picture in
    *.tmx) continue ;;
    # Qt 6's TIFF reader does not read a picture whose tile is larger than the picture
    # (Qt 5 does): the one picture known to differ, told apart in tst_hostilefiles.
    */hostile/common-tile.tiff) continue ;;
    # The guards refuse or let through the hostile files before any option plays a part.
    */hostile/*) these="image @" ;;
    esac
    echo "$these" | while read -r request; do
        side=0
        for build in "$first" "$second"; do
            # Both in the same folder, since messages name the files written.
            side=$((side + 1))
            out=$work/out
            rm -rf "$out" "$work/out-$side" && mkdir -p "$out"
            # shellcheck disable=SC2086
            set -- $(echo "$request" | sed "s|@|$picture|g")
            if [ "$1" = tiles ]; then
                set -- "$@" -o "$out/level.h" --tileset-out "$out/tiles.png"
            fi
            status=0
            (cd "$out" && "$build/libexec/bitloom/bitloom-convert-qt" "$@" >"$out/stdout" \
                2>"$out/stderr") || status=$?
            echo "$status" >"$out/status"
            mv "$out" "$work/out-$side"
        done
        if ! diff -r "$work/out-1" "$work/out-2" >"$work/diff" 2>&1; then
            fail "$request on $(basename "$picture") differs:
$(head -n 20 "$work/diff")"
        fi
    done
    count=$((count + 1))
done
[ "$count" -gt 20 ] || fail "only $count pictures were made"
echo "qtbuilds: $count pictures, every request the same in both builds"
