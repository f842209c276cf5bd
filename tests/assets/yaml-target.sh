#!/bin/sh
# Configures Bitloom against a yaml-cpp package shaped like 0.8's, which has only the target
# yaml-cpp::yaml-cpp, and checks that the manifest reader is compiled with that target's
# usage (a compile definition only it carries) rather than linked by the old bare name.
#   sh tests/assets/yaml-target.sh SOURCE_DIR
set -eu
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/yaml-cpp"
cat >"$work/yaml-cpp/yaml-cpp-config.cmake" <<'CONFIG'
find_library(YAML_CPP_LIBRARY_FOR_TEST NAMES yaml-cpp REQUIRED)
add_library(yaml-cpp::yaml-cpp INTERFACE IMPORTED)
set_target_properties(yaml-cpp::yaml-cpp PROPERTIES
    INTERFACE_LINK_LIBRARIES "${YAML_CPP_LIBRARY_FOR_TEST}"
    INTERFACE_COMPILE_DEFINITIONS YAML_CPP_TARGET_OF_0_8)
CONFIG
cmake -S "$source" -B "$work/build" -G Ninja -DBUILD_TESTING=OFF -DBITLOOM_BENCHMARKS=OFF \
    -Dyaml-cpp_DIR="$work/yaml-cpp" >"$work/log.txt" 2>&1 || {
    cat "$work/log.txt" >&2
    echo "yaml-target: configuring against the new target name failed" >&2
    exit 1
}
grep -A3 'assets/manifest\.cpp' "$work/build/build.ninja" | grep -q -- '-DYAML_CPP_TARGET_OF_0_8' || {
    echo "yaml-target: the manifest reader does not use yaml-cpp::yaml-cpp" >&2
    exit 1
}
echo "yaml-target: ok"
