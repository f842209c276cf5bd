#!/bin/sh
# Runs every benchmark program of a build tree: make bench, or sh bench/run.sh BUILD_DIR.
set -eu
build=${1:-build}
for program in "$build"/bin/bench_*; do
    [ -x "$program" ] || continue
    echo "== $(basename "$program")"
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$program" --benchmark_min_time=0.2
done
