#!/bin/sh
# Runs one end-to-end case of tests/e2e/cases.py inside a private X session:
# a fresh Xvfb on a free display, a session bus and the accessibility bus on it.
#
#   run-e2e.sh BUILD_DIR SOURCE_DIR CASE
#
# Everything started here is stopped again on exit, whether the case passed or not.
set -u

if [ "$#" -ne 3 ]; then
    echo "usage: $0 BUILD_DIR SOURCE_DIR CASE" >&2
    exit 2
fi
build_dir=$1
source_dir=$2
case_name=$3
here=$(cd "$(dirname "$0")" && pwd)

# Tools this suite drives; scripts/install-deps.sh brings in the packages when missing.
need="Xvfb xdotool xclip convert import dbus-launch xprop xdpyinfo ps"
# Debian's own Python, which has the python3-pyatspi and python3-xlib modules.
python=/usr/bin/python3
lacking() {
    for tool in $need; do
        command -v "$tool" >/dev/null 2>&1 || { echo "$tool"; return; }
    done
    [ -x /usr/libexec/at-spi-bus-launcher ] || { echo at-spi-bus-launcher; return; }
    "$python" -c 'import pyatspi, Xlib' 2>/dev/null || echo "pyatspi or Xlib for $python"
}
if [ -n "$(lacking)" ]; then
    sh "$source_dir/scripts/install-deps.sh" test >&2
fi
missing=$(lacking)
if [ -n "$missing" ]; then
    echo "e2e: $missing is not available" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/bitloom-e2e.XXXXXX")
# Sockets of the session's buses live here and go away with it.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
xvfb_pid=""
bus_pid=""
atspi_pid=""
driver_pid=""

# Stops a process and every process below it, children first.
stop_tree() {
    for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
        stop_tree "$child"
    done
    kill "$1" 2>/dev/null
}

cleanup() {
    status=$?
    trap - EXIT INT TERM HUP
    [ -n "$driver_pid" ] && stop_tree "$driver_pid"
    [ -n "$atspi_pid" ] && stop_tree "$atspi_pid"
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Bounded wait: runs the command every 0.1 s until it succeeds or the seconds are up.
wait_for() {
    seconds=$1
    shift
    tries=$((seconds * 10))
    while [ "$tries" -gt 0 ]; do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
        tries=$((tries - 1))
    done
    return 1
}

# -displayfd lets the server pick a free display number and tell us which.
# Without -noreset the server resets when its last client leaves, and with it the
# root window property that announces the accessibility bus.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
if ! wait_for 20 grep -q '[0-9]' "$work/display"; then
    echo "e2e: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
DISPLAY=:$(tr -dc '0-9' <"$work/display")
export DISPLAY
wait_for 20 xdpyinfo || { echo "e2e: display $DISPLAY does not answer" >&2; exit 1; }

eval "$(dbus-launch --sh-syntax)"
bus_pid=$DBUS_SESSION_BUS_PID
export DBUS_SESSION_BUS_ADDRESS

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
atspi_pid=$!
has_atspi_bus() { xprop -root AT_SPI_BUS | grep -q 'unix:'; }
if ! wait_for 20 has_atspi_bus; then
    echo "e2e: the accessibility bus did not come up" >&2
    cat "$work/atspi.log" >&2
    exit 1
fi

export PYTHONDONTWRITEBYTECODE=1
unset QT_QPA_PLATFORM
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Bitloom draws no OpenGL. Qt's xcb plug-in would still load the GLX integration and with
# it the machine's GL driver (Mesa's libGLX_mesa.so leaks a block per window it is asked
# about), so the sanitizer tree would report the driver's leaks as Bitloom's. Without the
# integration the programs under test load no GL driver at all.
export QT_XCB_GL_INTEGRATION=none

"$python" "$here/cases.py" --build "$build_dir" --source "$source_dir" --work "$work" "$case_name" &
driver_pid=$!
wait "$driver_pid"
status=$?
driver_pid=""
exit "$status"
