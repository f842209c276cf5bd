#!/bin/sh
# Runs every benchmark program of a build tree: make bench, or sh bench/run.sh BUILD_DIR.
set -eu
build=${1:-build}
for program in "$build"/bin/bench_*; do
    [ -x "$program" ] || continue
    echo "== $(basename "$program")"
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$program" --benchmark_min_time=0.2
done
# The packed screens against zlib, from the pictures of the source tree.
if [ -x "$build/bin/compress_vs_zlib" ]; then
    echo "== compress_vs_zlib"
    "$build/bin/compress_vs_zlib" "$(cd "$(dirname "$0")/.." && pwd)"
fi
