#!/bin/sh
# Installs the Debian packages that building, running and testing Bitloom need,
# but only those that are missing. Uses sudo only when not run as root.
set -eu

packages="cmake g++ make pkg-config qtbase5-dev qt5-image-formats-plugins libdeflate-dev libbenchmark-dev fonts-dejavu-core xvfb xdotool xclip imagemagick x11-utils at-spi2-core python3-pyatspi python3-xlib dbus-x11 netpbm hyperfine desktop-file-utils procps clang libclang-rt-14-dev"
if [ "$#" -gt 0 ]; then
    packages="$packages $*"
fi

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=""
else
    as_root="sudo"
fi
echo "Installing:$missing"
$as_root apt-get update -qq
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq --no-install-recommends $missing
