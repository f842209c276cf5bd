#!/bin/sh
# Installs bitloom-convert and its CMake package from a build tree into a temporary prefix,
# builds the game of tests/assets/game with Make (strict C99), runs it (it unpacks every
# packed array through the installed bitloom/unpack.h and compares), and checks with nm
# that the title read by two C files is defined once, in the C file of the assets.
#   sh tests/assets/run-game.sh BUILD_DIR
set -eu
build=$1
here=$(cd "$(dirname "$0")" && pwd)/game
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "run-game: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$work/prefix" --component convert >/dev/null
cp -R "$here" "$work/game"
cmake -S "$work/game" -B "$work/build" -G "Unix Makefiles" -DCMAKE_C_COMPILER=gcc \
    -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/build" >"$work/log.txt" 2>&1 || {
    cat "$work/log.txt" >&2
    fail "build failed"
}
"$work/build/shared_game" >"$work/run.txt" || {
    cat "$work/run.txt" >&2
    fail "shared_game failed"
}
grep -q '^unpacked: ok$' "$work/run.txt" || fail "shared_game said: $(cat "$work/run.txt")"

header=$work/build/bitloom/assets.h
source=$work/build/bitloom/assets.c
grep -q '^extern const unsigned char title\[1024\];$' "$header" || fail "no extern title in $header"
grep -q 'static' "$header" && fail "a static array in $header"
grep -q '^const unsigned char title\[1024\] = {' "$source" || fail "no title defined in $source"
grep -q '^#define TITLE_LZSS_SIZE 1024$' "$header" || fail "no TITLE_LZSS_SIZE in $header"

# One title of 1024 bytes in the program, read by both files.
count=$(nm -S "$work/build/shared_game" | grep -c ' 0*400 [rR] title$' || true)
[ "$count" = 1 ] || fail "title defined $count times: $(nm -S "$work/build/shared_game" | grep title)"
for object in main menu; do
    file=$(find "$work/build" -name "$object.c.o")
    nm "$file" | grep -q ' U title$' || fail "$object.c.o does not read the shared title"
done

# Make converts an unchanged manifest once: nothing again on the next build.
cmake --build "$work/build" -- VERBOSE=1 >"$work/log.txt" 2>&1
grep -q 'bitloom-convert' "$work/log.txt" && fail "converted again with nothing changed"
echo "run-game: ok"
