#!/bin/sh
# Checks that bitloom-convert starts like a small C program: it needs no Qt library and no
# FreeType, (when linked statically, BITLOOM_STATIC_CONVERT) no libstdc++, never loads a
# library by hand, and converting PNG files (an image to standard output, named to a file or
# with its mask, a set, a map, a manifest, decode, preview and tiles), its help and a usage
# error open no Qt library and start no other program.
#   sh tests/convert/linkage.sh PROGRAM STATIC PICTURE.png
set -eu
program=$1
static=$2
picture=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "linkage: $*" >&2
    exit 1
}

readelf -d "$program" >"$work/dynamic" || fail "readelf cannot read $program"
grep -q '(NEEDED)' "$work/dynamic" || fail "no NEEDED entries: not a dynamic program?"
if grep '(NEEDED)' "$work/dynamic" | grep -Eq 'libQt[56]'; then
    fail "links Qt: $(grep '(NEEDED)' "$work/dynamic" | tr -s ' ')"
fi
# TrueType fonts are drawn by the Qt program alone: this one declines them.
if grep '(NEEDED)' "$work/dynamic" | grep -q 'libfreetype'; then
    fail "links FreeType: $(grep '(NEEDED)' "$work/dynamic" | tr -s ' ')"
fi
case $static in
ON | on | TRUE | true | 1 | YES | yes)
    if grep '(NEEDED)' "$work/dynamic" | grep -q 'libstdc++'; then
        fail "links libstdc++ dynamically"
    fi
    ;;
esac

nm -D "$program" >"$work/symbols" || fail "nm cannot read $program"
grep -q ' U ' "$work/symbols" || fail "no undefined dynamic symbols: nm read nothing?"
if grep -Eq ' (dlopen|dlmopen)(@|$)' "$work/symbols"; then
    fail "calls dlopen"
fi

# LeakSanitizer, in the sanitizer tree, cannot run under ptrace.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
export ASAN_OPTIONS
strace -f -o "$work/trace" -e trace=openat,execve "$program" image "$picture" >"$work/out" ||
    fail "image $picture failed"
grep -q 'static const unsigned char image\[' "$work/out" || fail "no array written"
grep -q "openat(.*$(basename "$picture")" "$work/trace" || fail "strace saw no file opened"
if grep -Eq 'libQt[56]' "$work/trace"; then
    fail "opened Qt: $(grep 'libQt[56]' "$work/trace" | head -n 3)"
fi
[ "$(grep -c 'execve(' "$work/trace")" -eq 1 ] ||
    fail "handed the PNG image on: $(grep 'execve(' "$work/trace")"
# Each of these is answered without the picture reader: one execve, no Qt opened.
alone() {
    what=$1
    expected=$2
    shift 2
    status=0
    strace -f -o "$work/trace" -e trace=openat,execve "$program" "$@" >"$work/out" 2>"$work/err" ||
        status=$?
    [ "$status" -eq "$expected" ] || fail "$what: exit $status, not $expected: $(cat "$work/err")"
    if grep -Eq 'libQt[56]' "$work/trace"; then
        fail "$what opened Qt: $(grep 'libQt[56]' "$work/trace" | head -n 3)"
    fi
    [ "$(grep -c 'execve(' "$work/trace")" -eq 1 ] ||
        fail "$what handed on: $(grep 'execve(' "$work/trace")"
}
alone "image --name s -o FILE" 0 image "$picture" --name s -o "$work/named.h"
grep -q 'static const unsigned char s\[' "$work/named.h" || fail "no named array written"
alone "image --mask -o FILE" 0 image --mask -o "$work/masked.h" "$picture"
grep -q 'static const unsigned char image_mask\[' "$work/masked.h" || fail "no mask written"
# The picture as a tileset of single pixels and as a map of them.
alone "set" 0 set --size 1x1 --borders none "$picture"
grep -q 'static const unsigned char set\[' "$work/out" || fail "no set written"
alone "map" 0 map --size 1x1 --borders none --tileset "$picture" "$picture"
grep -q 'static const unsigned char map\[' "$work/out" || fail "no map written"
cp "$picture" "$work/sprite.png"
printf 'assets:\n  - file: sprite.png\n  - file: sprite.png\n    kind: set\n    size: 1x1\n    borders: none\n    name: pixels\n' >"$work/assets.yaml"
alone "manifest" 0 manifest -o "$work/assets.h" "$work/assets.yaml"
grep -q 'static const unsigned char pixels\[' "$work/assets.h" || fail "no manifest's header written"
# A level picture's entry is cut on core too; only a Tiled map's entry needs the reader.
printf 'assets:\n  - file: sprite.png\n    kind: tiles\n    size: 1x1\n    tileset-out: cut.png\n' >"$work/level.yaml"
alone "manifest of a level picture" 0 manifest -o "$work/level.h" "$work/level.yaml"
[ -s "$work/cut.png" ] || fail "no tileset picture of the manifest's level written"
alone "image --help" 0 image --help
grep -q 'bitloom-convert' "$work/out" || fail "no help printed"
alone "a usage error" 64 image --reverse "$picture"
grep -q '^bitloom-convert: ' "$work/err" || fail "no usage error told"

# The commands of one file on PNG files: answered alone, they open no Qt library either.
own() {
    what=$1
    shift
    strace -f -o "$work/trace" -e trace=openat,execve "$program" "$@" >"$work/out" 2>"$work/err" ||
        fail "$what failed: $(cat "$work/err")"
    if grep -q 'libQt[56]' "$work/trace"; then
        fail "$what opened Qt: $(grep 'libQt[56]' "$work/trace" | head -n 3)"
    fi
    # The one execve is the program's own start.
    [ "$(grep -c 'execve(' "$work/trace")" -eq 1 ] ||
        fail "$what started another program: $(grep 'execve(' "$work/trace")"
}
png_signature=$(printf '\211PNG' | od -An -tx1)
is_png() {
    [ "$(head -c 4 "$1" | od -An -tx1)" = "$png_signature" ] || fail "$2: $1 is no PNG file"
}
"$program" image "$picture" --constants -o "$work/declared.h" || fail "no declaration to decode"
own "decode" decode "$work/declared.h" -o "$work/decoded.png"
is_png "$work/decoded.png" decode
own "preview" preview "$picture"
grep -q '[▀▄█]' "$work/out" || fail "preview drew no half block"
own "preview -o" preview "$picture" -o "$work/preview.png" --scale 2
is_png "$work/preview.png" "preview -o"
own "tiles" tiles "$picture" --size 1x2 --tileset-out "$work/tileset.png" -o "$work/level.h"
is_png "$work/tileset.png" tiles
grep -q 'static const unsigned char level\[' "$work/level.h" || fail "tiles wrote no map"
echo "linkage: ok"
