#!/bin/sh
# Builds the fuzzers in their own clang tree, replays every input kept under
# tests/fuzz/regressions/, then fuzzes for a bounded time from the seed corpus: the road
# for three quarters of SECONDS, the PNG road alone for half, the reader of declarations
# for a quarter, the BDF reader, the unpack header and the readers of animations each for a
# quarter too.
#
#   sh tests/fuzz/run.sh [SECONDS]      (make fuzz; FUZZ_BUILD picks the tree, build-fuzz)
#
# A crash, a sanitizer report or a broken invariant fails the run, and the input that
# caused it stays in tests/fuzz/regressions/ as a regression case to commit once fixed.
set -eu
cd "$(dirname "$0")/../.."
seconds=${1:-120}
# Each target's share, at least a second: libFuzzer takes -max_total_time=0 for no limit.
share() { [ "$1" -gt 0 ] && echo "$1" || echo 1; }
most=$(share $((seconds * 3 / 4)))
half=$(share $((seconds / 2)))
quarter=$(share $((seconds / 4)))
build=${FUZZ_BUILD:-build-fuzz}
regressions=tests/fuzz/regressions
jobs=$(nproc)

CC=clang CXX=clang++ cmake -S tests/fuzz -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_road fuzz_pngroad fuzz_declarations fuzz_bdf \
    fuzz_unpack fuzz_frames

options="-rss_limit_mb=4096 -timeout=10 -print_final_stats=1"
log="$build/fuzz.log"

# The decoders complain about every broken file on stderr; only the end of the log is
# worth reading when something went wrong.
report() {
    grep -v -e '^libpng ' -e '^TIFF' -e '^Corrupt JPEG' -e '^Premature end of JPEG' \
        -e '^Unsupported marker' -e '^Invalid SOS' -e '^Bogus' "$log" | tail -n 80
}

set -- "$regressions"/*
if [ -e "$1" ]; then
    echo "Replaying $# kept input(s) from $regressions"
    # shellcheck disable=SC2086
    if ! "$build/fuzz_road" $options -artifact_prefix="$build/" "$@" >"$log" 2>&1; then
        report
        echo "A kept regression input fails again." >&2
        exit 1
    fi
fi

mkdir -p "$build/corpus" "$regressions"
echo "Fuzzing for $most seconds (log in $log)"
# New inputs go to the tree's own corpus; the committed seeds are only read.
# shellcheck disable=SC2086
if ! "$build/fuzz_road" $options -max_total_time="$most" -artifact_prefix="$regressions/" \
    "$build/corpus" tests/fuzz/corpus >"$log" 2>&1; then
    report
    echo "The fuzzer found a failing input; it is kept in $regressions/." >&2
    exit 1
fi
grep -e '^stat::' "$log"

# The PNG road alone (bytes and cells), from the same seeds.
mkdir -p "$build/pngcorpus"
echo "Fuzzing the PNG road for $half seconds (log in $log)"
# shellcheck disable=SC2086
if ! "$build/fuzz_pngroad" $options -max_total_time="$half" \
    -artifact_prefix="$regressions/" "$build/pngcorpus" tests/fuzz/corpus >"$log" 2>&1; then
    report
    echo "The PNG road fuzzer found a failing input; it is kept in $regressions/." >&2
    exit 1
fi
grep -e '^stat::' "$log"

# The reader of declarations, from its own corpus (texts are no pictures: no seeds).
mkdir -p "$build/declcorpus"
echo "Fuzzing the reader of declarations for $quarter seconds (log in $log)"
# shellcheck disable=SC2086
if ! "$build/fuzz_declarations" $options -max_total_time="$quarter" \
    -artifact_prefix="$regressions/declarations-" "$build/declcorpus" >"$log" 2>&1; then
    report
    echo "The declarations fuzzer found a failing input; it is kept in $regressions/." >&2
    exit 1
fi
grep -e '^stat::' "$log"

# The BDF reader from its own seeds, for a quarter as long.
mkdir -p "$build/bdfcorpus"
echo "Fuzzing the BDF reader for $quarter seconds (log in $log)"
# shellcheck disable=SC2086
if ! "$build/fuzz_bdf" $options -max_total_time="$quarter" \
    -artifact_prefix="$regressions/bdf-" "$build/bdfcorpus" tests/fuzz/bdfcorpus >"$log" 2>&1; then
    tail -n 80 "$log"
    echo "The BDF fuzzer found a failing input; it is kept in $regressions/." >&2
    exit 1
fi
grep -e '^stat::' "$log"

# The unpack header and the packing from their own seeds, for a quarter as long.
mkdir -p "$build/unpackcorpus"
echo "Fuzzing the unpack header for $quarter seconds (log in $log)"
# shellcheck disable=SC2086
if ! "$build/fuzz_unpack" $options -max_total_time="$quarter" \
    -artifact_prefix="$regressions/unpack-" "$build/unpackcorpus" tests/fuzz/unpackcorpus \
    >"$log" 2>&1; then
    tail -n 80 "$log"
    echo "The unpack fuzzer found a failing input; it is kept in $regressions/." >&2
    exit 1
fi
grep -e '^stat::' "$log"

# The readers of animations from their own seeds, for a quarter as long.
mkdir -p "$build/framescorpus"
echo "Fuzzing the readers of animations for $quarter seconds (log in $log)"
# shellcheck disable=SC2086
if ! "$build/fuzz_frames" $options -max_total_time="$quarter" \
    -artifact_prefix="$regressions/frames-" "$build/framescorpus" tests/fuzz/framescorpus \
    >"$log" 2>&1; then
    tail -n 80 "$log"
    echo "The animation fuzzer found a failing input; it is kept in $regressions/." >&2
    exit 1
fi
grep -e '^stat::' "$log"
