#!/usr/bin/env bash
# Takes the README's pictures of the real window on a virtual 96 dpi screen, against the virtual
# transmitter mapped to COM1:
#   docs/window.png   at start-up
#   docs/search.png   after "自动查找" has found a transmitter at 19200 baud
#   docs/reading.png  after reading every setting and the live temperatures
#   scripts/screenshot.sh [binary]   (default: builds and uses build/bin/taven9)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
ensure_packages xvfb xauth x11-utils imagemagick openbox xdotool
if [ $# -gt 0 ]; then
    bin=$(realpath "$1")
else
    ensure_packages "${BUILD_PACKAGES[@]}"
    build_normal
    bin=$PWD/build/bin/taven9
fi
sim=$(dirname "$bin")/taven9-sim
mkdir -p docs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The title bar shows the buttons the window asks for: icon, caption and close only.
cat >"$work/openbox.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme><titleLayout>NLC</titleLayout></theme>
</openbox_config>
XML

# Inside the virtual display: a window manager for the title bar; for each picture a
# transmitter, the window, the operator's clicks, and a grab of the window with its frame.
cat >"$work/shots.sh" <<'SH'
# Not pipefail: awk stops reading xwininfo as soon as it has found the window.
set -eu
bin=$1 sim=$2 docs=$3 work=$4
openbox --config-file "$work/openbox.xml" 2>/dev/null &
wm=$!
pid="" sim_pid=""
trap 'kill $pid $sim_pid $wm 2>/dev/null || true' EXIT
sleep 1

# Places and sizes in pixels within the window, of the controls the pictures need.
declare -A place=(
    [cmdOpenPort]="112 96 39 23" [Command1]="192 80 89 49" [addr]="408 104 65 27"
    [Command8]="160 168 57 25" [Command23]="384 168 57 25" [Command24]="400 232 49 25"
    [Command20]="160 298 57 25" [Command26]="392 296 57 25" [Command12]="160 362 57 25"
    [Command7]="401 360 49 25"
)

# A click in the middle of a control.
click() {
    local x y w h
    read -r x y w h <<<"${place[$1]}"
    xdotool mousemove --window "$id" $((x + w / 2)) $((y + h / 2)) click 1
    sleep 0.5
}

shot() {
    local name=$1
    shift
    "$sim" --link "$work/com1" "$@" >"$work/sim.out" 2>&1 &
    sim_pid=$!
    for _ in $(seq 1 100); do
        [ -L "$work/com1" ] && break
        sleep 0.05
    done
    TAVEN9_PORTS_DIR=$work "$bin" &
    pid=$!
    id=""
    for _ in $(seq 1 100); do
        id=$(xwininfo -root -tree | awk '/"TAVEN / {print $1; exit}')
        [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || { echo "the window did not appear" >&2; exit 1; }
    sleep 1 # let it paint
    "act_$name"
    import -frame -window "$id" "$docs/$name.png"
    kill "$pid" "$sim_pid"
    wait "$pid" "$sim_pid" 2>/dev/null || true
    pid="" sim_pid=""
}

act_window() { :; }

act_search() {
    click Command1 # 自动查找
    sleep 4        # 300 and 600 baud cannot answer in time; 19200 is the seventh rate
}

act_reading() {
    click cmdOpenPort
    click addr
    xdotool key ctrl+a type 1
    # Every setting's 读取, the live temperatures last, so the monitor shows their request.
    for button in Command20 Command12 Command7 Command23 Command24 Command26 Command8; do
        click "$button"
    done
}

shot window
shot search --baud 19200 --line-timing
shot reading --temps 25.0,23.5,-0.5,-204.8 --auto-send 255
SH
xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" bash "$work/shots.sh" "$bin" "$sim" "$PWD/docs" "$work"
echo "wrote docs/window.png docs/search.png docs/reading.png"
