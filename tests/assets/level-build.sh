#!/bin/sh
# A game whose level is a Tiled map, built with Ninja through the installed package: the
# manifest's tiled entry becomes part of the header, and the header is made again when the
# map, its .tsx file or its tileset picture changes. A file saved again as it was converts
# again and compiles nothing; a changed .tsx or tileset picture rewrites the header and
# compiles the one source that includes it, and never the other.
#   sh tests/assets/level-build.sh BUILD_DIR LEVEL_PICTURE
set -eu
build=$1
picture=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "level-build: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$work/prefix" --component convert >/dev/null
convert=$work/prefix/bin/bitloom-convert
game=$work/game
mkdir -p "$game/art"
cp "$picture" "$game/art/level.png"
# The map as Tiled keeps it: the level, its tileset file and the tileset picture beside it.
"$convert" tiles --size 8x8 --borders none --tileset-out "$game/art/tiles.png" \
    --tiled "$game/art/level.tmx" "$game/art/level.png"
rm "$game/art/level.png"
cat >"$game/assets.yaml" <<'MANIFEST'
assets:
  - file: art/level.tmx
    kind: tiled
    tile-class: true
MANIFEST
cat >"$game/main.c" <<'SOURCE'
#include <stdio.h>

#include "assets.h"

int main(void)
{
    printf("%d %d %d %d\n", LEVEL_WIDTH, LEVEL_HEIGHT, LEVEL_TILES_COUNT, level_class[0]);
    return sizeof level == LEVEL_WIDTH * LEVEL_HEIGHT ? 0 : 1;
}
SOURCE
cat >"$game/other.c" <<'SOURCE'
int other(void);
int other(void)
{
    return 0;
}
SOURCE
cat >"$game/CMakeLists.txt" <<'PROJECT'
cmake_minimum_required(VERSION 3.20)
project(LevelGame C)
find_package(Bitloom REQUIRED)
add_executable(level_game main.c other.c)
bitloom_add_assets(level_game MANIFEST assets.yaml)
set_target_properties(level_game PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(level_game PRIVATE -Wall -Wextra -pedantic -Werror)
PROJECT

cmake -S "$game" -B "$work/build" -G Ninja -DCMAKE_C_COMPILER=gcc \
    -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/build" >/dev/null
[ "$("$work/build/level_game")" = "4 2 2 0" ] || fail "level_game read another level"
header=$work/build/bitloom/assets.h

again() {
    cmake --build "$work/build" -- -v >"$work/log.txt" 2>&1 || {
        cat "$work/log.txt" >&2
        fail "build failed"
    }
}
converted() {
    grep -q 'bitloom-convert manifest' "$work/log.txt" || fail "$1: not converted again"
}
compiled() {
    grep -q -- "-c [^ ]*$1\.c" "$work/log.txt"
}
again
grep -q 'no work to do' "$work/log.txt" || fail "rebuilt with nothing changed: $(cat "$work/log.txt")"

# Each file of the map saved again as it was: converted again, nothing compiled.
for file in level.tmx tiles.tsx tiles.png; do
    stamp=$(stat -c %Y.%y "$header")
    sleep 1
    touch "$game/art/$file"
    again
    converted "$file touched"
    if compiled main || compiled other; then
        cat "$work/log.txt" >&2
        fail "$file touched: compiled again"
    fi
    [ "$(stat -c %Y.%y "$header")" = "$stamp" ] || fail "$file touched: header rewritten"
done

# A class given to the first tile in the .tsx: the header changes, main.c alone is compiled.
sed 's|<image |<tile id="0" type="wall"/>\n <image |' "$game/art/tiles.tsx" >"$work/tiles.tsx"
cp "$work/tiles.tsx" "$game/art/tiles.tsx"
again
converted "changed tsx"
grep -q 'LEVEL_CLASS_WALL' "$header" || fail "changed tsx: no class in the header"
compiled main || fail "changed tsx: main.c not compiled"
if compiled other; then fail "changed tsx: other.c compiled"; fi

# The tileset picture's two tiles swapped: the level's elements change in the header.
before=$(grep 'level_tiles' -A3 "$header")
magick=/usr/bin/convert-im6.q16
[ -x "$magick" ] || magick=convert
"$magick" "$game/art/tiles.png" -flop -type truecolor "PNG24:$work/tiles.png"
cp "$work/tiles.png" "$game/art/tiles.png"
again
converted "changed tileset picture"
[ "$(grep 'level_tiles' -A3 "$header")" != "$before" ] || fail "changed tileset picture: same tiles"
compiled main || fail "changed tileset picture: main.c not compiled"
if compiled other; then fail "changed tileset picture: other.c compiled"; fi
# The first tile is now a wall: the game reads the class the .tsx gave it.
[ "$("$work/build/level_game")" = "4 2 2 1" ] || fail "level_game read another level after the changes"
echo "level-build: ok"
