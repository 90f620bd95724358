#!/usr/bin/env bash
# The real window on a virtual X screen against the virtual transmitter mapped to COM1, with a
# private session bus and accessibility bus, and a Python script that reads the window over that
# bus as a screen reader does and says what it heard:
#   tests/atspi.sh BINDIR SCRIPT   (BINDIR holds taven9 and taven9-sim)
# tests/lamp_atspi.py reads the automatic-send lamp in each of its states, tests/names_atspi.py
# the name of every control. Every wait has a deadline: the whole run ends within two minutes,
# whatever happens.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "$1")
script=$(realpath "$2")
# start_sim and stop_sim
. "$here/../scripts/setup.sh"

if [ -z "${TAVEN9_ATSPI_WORK:-}" ]; then
    for tool in dbus-run-session Xvfb /usr/bin/python3; do
        command -v "$tool" >/dev/null || {
            echo "$tool is missing (./test installs it)" >&2
            exit 1
        }
    done
    work=$(mktemp -d "${TMPDIR:-/tmp}/taven9-atspi.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    # The buses' sockets in a runtime directory of this run's own, not in one that another run,
    # or the desktop's own accessibility bus, uses.
    mkdir -m 700 "$work/runtime"
    rc=0
    TAVEN9_ATSPI_WORK=$work XDG_RUNTIME_DIR=$work/runtime \
        timeout -k 5 120 dbus-run-session -- "$0" "$@" || rc=$?
    [ "$rc" = 124 ] && echo "no result within two minutes" >&2
    exit "$rc"
fi

work=$TAVEN9_ATSPI_WORK
xvfb="" window=""
cleanup() {
    stop_sim
    for pid in $window $xvfb; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap cleanup EXIT

# within10s TEST...: true once TEST holds, false if it does not within 10 s.
within10s() {
    for _ in $(seq 200); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

# The screen picks a free display number itself and writes it down: no race with other screens.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
xvfb=$!
within10s test -s "$work/display" || {
    echo "the virtual screen did not start:" >&2
    cat "$work/xvfb.err" >&2
    exit 1
}
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

start_sim "$bin/taven9-sim" "$work/com1" "$work/sim.out" || exit 1

# Qt registers the window on the accessibility bus without a screen reader asking for it.
QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    TAVEN9_PORTS_DIR="$work" "$bin/taven9" 2>"$work/window.err" &
window=$!
rc=0
timeout 100 /usr/bin/python3 "$script" || rc=$?
if [ "$rc" != 0 ]; then
    echo "the window said:" >&2
    cat "$work/window.err" >&2
fi
exit "$rc"
