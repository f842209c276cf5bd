#!/bin/sh
# Builds the example game's code with Make through a toolchain file like a calculator SDK's:
# the SuperH compiler in big-endian mode where gcc-sh4-linux-gnu is installed (host gcc
# otherwise), a static library as its try-compile target, and find_package confined to
# CMAKE_FIND_ROOT_PATH. The installed package is found by Bitloom_DIR, as BitloomConfig.cmake
# says, and the game also compiles the installed unpack header through Bitloom::unpack. Then
# checks Make's rebuilds: nothing converted after nothing changed; a tileset saved again with
# the same pixels converted once and nothing compiled; a changed bitloom-convert or picture
# reader converts once more; a changed tileset rebuilds the header and the code using it.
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
# The game as a calculator add-in is built: a static library of freestanding code (no C
# library for the calculator) that reads every asset, the decoder's code in a file of its own.
cat >"$work/example/CMakeLists.txt" <<'PROJECT'
cmake_minimum_required(VERSION 3.20)
project(CalculatorGame C)

find_package(Bitloom REQUIRED)

add_library(game STATIC game.c unpack.c)
bitloom_add_assets(game MANIFEST assets.yaml)
target_link_libraries(game PRIVATE Bitloom::unpack)

set_target_properties(game PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(game PRIVATE -Wall -Wextra -pedantic -Werror)
PROJECT
printf '#define BITLOOM_UNPACK_IMPLEMENTATION\n#include <bitloom/unpack.h>\n' \
    >"$work/example/unpack.c"
cat >"$work/example/game.c" <<'GAME'
#include "assets.h"

#include <bitloom/unpack.h>

int game_sum(void);

int game_sum(void)
{
    int sum = TILES_COUNT + LEVEL_WIDTH * LEVEL_HEIGHT;
    unsigned i;
    for (i = 0; i < sizeof player; ++i)
        sum += player[i];
    for (i = 0; i < sizeof heart; ++i)
        sum += heart[i];
    for (i = 0; i < sizeof tiles; ++i)
        sum += tiles[i / sizeof tiles[0]][i % sizeof tiles[0]];
    for (i = 0; i < sizeof level; ++i)
        sum += level[i];
    return sum;
}
GAME

compiler=$(command -v sh4-linux-gnu-gcc || true)
flags="-mb -ffreestanding"
if [ -z "$compiler" ]; then
    compiler=gcc
    flags=
fi
mkdir -p "$work/sysroot/usr/include"
cat >"$work/calculator.cmake" <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR sh3)
set(CMAKE_C_COMPILER "$compiler")
set(CMAKE_C_FLAGS_INIT "$flags")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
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
[ "$(compiled)" = 2 ] || fail "first build compiled $(compiled) files: $(cat "$work/log.txt")"
if [ "$compiler" != gcc ]; then
    object=$(find "$work/build" -name 'unpack.c.o' -o -name 'unpack.c.obj')
    sh4-linux-gnu-readelf -h "$object" | grep -q 'SuperH' || fail "unpack.c.o is no SuperH object"
    sh4-linux-gnu-readelf -h "$object" | grep -q 'big endian' || fail "unpack.c.o is not big-endian"
fi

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
[ "$(compiled)" = 1 ] || fail "changed tileset compiled $(compiled) files: $(cat "$work/log.txt")"
grep -q 'level\[8\] = { 1, 0, 1, 0, 0, 0, 0, 0 };' "$header" || fail "level not made again"
echo "run-cross-make: ok"
