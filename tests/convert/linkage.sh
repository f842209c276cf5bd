#!/bin/sh
# Checks that bitloom-convert starts like a small C program: it needs no Qt library and
# (when linked statically, BITLOOM_STATIC_CONVERT) no libstdc++, never loads a library by
# hand, and converting one PNG image (to standard output, or named to a file), its help and
# a usage error open no Qt library and start no other program.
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
alone "image --help" 0 image --help
grep -q 'bitloom-convert' "$work/out" || fail "no help printed"
alone "a usage error" 64 image --reverse "$picture"
grep -q '^bitloom-convert: ' "$work/err" || fail "no usage error told"
echo "linkage: ok"
