#!/bin/sh
# Builds the example game with Make through a toolchain file like a calculator SDK's, which
# confines find_package to CMAKE_FIND_ROOT_PATH, finding the installed package by Bitloom_DIR
# as BitloomConfig.cmake says, then checks Make's rebuilds: nothing converted after nothing
# changed; a tileset saved again with the same pixels converted once and nothing compiled; a
# changed bitloom-convert or picture reader converts once more; a changed tileset rebuilds
# the header and the program.
#   sh tests/example/run-cross-make.sh BUILD_DIR
set -eu
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "run-cross-make: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$work/prefix" --component convert >/dev/null
package=$(dirname "$(find "$work/prefix" -name BitloomConfig.cmake)")
helper=$(find "$work/prefix" -path '*/bitloom/bitloom-convert-qt' -type f)
cp -R "$here" "$work/example"
mkdir -p "$work/sysroot/usr/include"
cat >"$work/calculator.cmake" <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR sh3)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_FIND_ROOT_PATH "$work/sysroot")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN

cmake -S "$work/example" -B "$work/build" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$work/calculator.cmake" -DBitloom_DIR="$package" \
    >"$work/log.txt" 2>&1 || {
    cat "$work/log.txt" >&2
    fail "configuring through the toolchain file failed"
}

again() {
    make -C "$work/build" >"$work/log.txt" 2>&1 || {
        cat "$work/log.txt" >&2
        fail "build failed"
    }
}
conversions() {
    grep -c 'Converting the pictures' "$work/log.txt" || true
}
compiled() {
    grep -c 'Building C object' "$work/log.txt" || true
}

again
[ "$(conversions)" = 1 ] || fail "first build converted $(conversions) times: $(cat "$work/log.txt")"
"$work/build/sprite_demo" >"$work/drawn.txt" || fail "sprite_demo failed"
diff -u "$here/expected.txt" "$work/drawn.txt" || fail "sprite_demo drew something else"

again
[ "$(conversions)" = 0 ] || fail "converted again with nothing changed: $(cat "$work/log.txt")"

header=$work/build/bitloom/assets.h
stamp=$(stat -c %Y.%y "$header")
sleep 1
touch "$work/example/tiles.png"
again
[ "$(conversions)" = 1 ] || fail "touched tileset converted $(conversions) times"
[ "$(compiled)" = 0 ] || fail "unchanged header compiled again: $(cat "$work/log.txt")"
[ "$(stat -c %Y.%y "$header")" = "$stamp" ] || fail "unchanged header rewritten"
again
[ "$(conversions)" = 0 ] || fail "touched tileset converted again in the next build"

for program in "$work/prefix/bin/bitloom-convert" "$helper"; do
    touch "$program"
    again
    [ "$(conversions)" = 1 ] || fail "a new $(basename "$program") converted $(conversions) times"
done

# The two tiles swapped: the level's indices change.
magick=/usr/bin/convert-im6.q16
[ -x "$magick" ] || magick=convert
"$magick" "$here/tiles.png" \( "$here/tiles.png" -crop 8x8+10+1 \) -geometry +1+1 -composite \
    \( "$here/tiles.png" -crop 8x8+1+1 \) -geometry +10+1 -composite \
    -type truecolor "PNG24:$work/example/tiles.png"
again
[ "$(conversions)" = 1 ] || fail "changed tileset converted $(conversions) times"
[ "$(compiled)" = 1 ] || fail "changed tileset did not rebuild the program"
grep -q 'level\[8\] = { 1, 0, 1, 0, 0, 0, 0, 0 };' "$header" || fail "level not made again"
echo "run-cross-make: ok"
