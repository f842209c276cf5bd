#!/bin/sh
# Installs bitloom-convert and its CMake package from a build tree into a temporary prefix,
# builds this example game there with Ninja through find_package(Bitloom) and
# bitloom_add_assets(), runs it against the picture it should draw, then checks Ninja's
# rebuilds: nothing after nothing changed; a tileset saved again with the same pixels is
# converted again but nothing is compiled; a changed tileset rebuilds the header and the
# program.
#   sh tests/example/run-example.sh BUILD_DIR
set -eu
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "run-example: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$work/prefix" --component convert >/dev/null
# The component carries the picture reader that bitloom-convert hands manifests on to.
[ -n "$(find "$work/prefix" -path '*/bitloom/bitloom-convert-qt' -type f -perm -u+x)" ] ||
    fail "the convert component installed no bitloom-convert-qt"
# A copy of the sources, whose pictures the checks may change.
cp -R "$here" "$work/example"
cmake -S "$work/example" -B "$work/build" -G Ninja -DCMAKE_C_COMPILER=gcc \
    -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/build" >/dev/null
"$work/build/sprite_demo" >"$work/drawn.txt" || fail "sprite_demo failed"
diff -u "$here/expected.txt" "$work/drawn.txt" || fail "sprite_demo drew something else"
header=$work/build/bitloom/assets.h
grep -q '^#define TILES_COUNT 2$' "$header" || fail "no TILES_COUNT in $header"

again() {
    cmake --build "$work/build" -- -v >"$work/log.txt" 2>&1 || {
        cat "$work/log.txt" >&2
        fail "build failed"
    }
}
again
grep -q 'no work to do' "$work/log.txt" || fail "rebuilt with nothing changed: $(cat "$work/log.txt")"

stamp=$(stat -c %Y.%y "$header")
sleep 1
touch "$work/example/tiles.png"
again
grep -q 'bitloom-convert manifest' "$work/log.txt" || fail "touched tileset not converted again"
if grep -q -- "-c [^ ]*main\.c" "$work/log.txt"; then cat "$work/log.txt" >&2; fail "unchanged header compiled again"; fi
[ "$(stat -c %Y.%y "$header")" = "$stamp" ] || fail "unchanged header rewritten"

# The two tiles swapped: the level's indices change.
magick=/usr/bin/convert-im6.q16
[ -x "$magick" ] || magick=convert
"$magick" "$here/tiles.png" \( "$here/tiles.png" -crop 8x8+10+1 \) -geometry +1+1 -composite \
    \( "$here/tiles.png" -crop 8x8+1+1 \) -geometry +10+1 -composite \
    -type truecolor "PNG24:$work/example/tiles.png"
again
grep -q -- "-c [^ ]*main\.c" "$work/log.txt" || fail "changed tileset did not rebuild the program"
grep -q 'level\[8\] = { 1, 0, 1, 0, 0, 0, 0, 0 };' "$header" || fail "level not made again"
"$work/build/sprite_demo" >/dev/null || fail "sprite_demo failed after the change"
echo "run-example: ok"
