#!/bin/sh
# Installs the Debian packages that Bitloom needs, but only those that are missing, and
# does nothing at all when none is (so an ordinary user without sudo can build and test
# on a machine where they are installed). Uses sudo only when not run as root.
#
#   sh scripts/install-deps.sh [GROUP|PACKAGE ...]
#
# Groups: build (the default: building and running Bitloom), test (what make test drives:
# Xvfb, the accessibility bus, ImageMagick, Ninja, Tiled...), fuzz (clang and its sanitizer
# runtime), bench (Google Benchmark, hyperfine, netpbm, libspng, GNU time), deb (what cpack
# needs for the Debian packages: dpkg-shlibdeps), qt6 (the build on Qt 6, beside the one on
# Qt 5). Any other word is a package.
set -eu

build="cmake g++ make pkg-config qtbase5-dev qt5-image-formats-plugins fonts-dejavu-core
       zlib1g-dev libzstd-dev libyaml-cpp-dev libdeflate-dev libpng-dev libfreetype-dev"
test="xvfb xdotool xclip imagemagick x11-utils at-spi2-core python3-pyatspi python3-xlib
      dbus-x11 desktop-file-utils procps util-linux tiled python3 ninja-build python3-pil strace
      gcc-sh4-linux-gnu zsh bash-completion man-db lintian"
fuzz="clang libclang-rt-14-dev"
bench="libbenchmark-dev hyperfine netpbm libspng-dev time"
deb="dpkg-dev"
qt6="qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins qt6-qpa-plugins libgl-dev"

[ "$#" -gt 0 ] || set -- build
packages=""
for word in "$@"; do
    case $word in
    build) packages="$packages $build" ;;
    test) packages="$packages $build $test" ;;
    fuzz) packages="$packages $build $fuzz" ;;
    bench) packages="$packages $build $bench" ;;
    deb) packages="$packages $build $deb" ;;
    qt6) packages="$packages $build $qt6" ;;
    *) packages="$packages $word" ;;
    esac
done

missing=""
for package in $packages; do
    case " $missing " in *" $package "*) continue ;; esac
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
else
    echo "install-deps: missing packages:$missing; install them as root (no sudo here)." >&2
    exit 1
fi
echo "Installing:$missing"
$as_root apt-get update -qq
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq --no-install-recommends $missing
