#!/usr/bin/env bash
# A click storm on the real program: the window on a virtual X screen, COM1 mapped to a virtual
# transmitter that never answers (taven9-sim --silent), and an auto-clicker on the live
# temperatures' "读取" (xdotool click --repeat N --delay 0). Prints how fast the clicks were
# handled, how many requests reached the line, the window's peak memory and the main thread's
# stack before and after (the stack never shrinks, so the growth is what the deepest waits held),
# and how long the next click then takes to reach the line.
#   bench/clickstorm.sh [clicks [program]]   (default 20000 clicks, build/bin/taven9)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
ensure_packages xvfb xauth xdotool
clicks=${1:-20000}
if [ $# -gt 1 ]; then
    bin=$(realpath "$2")
else
    ensure_packages "${BUILD_PACKAGES[@]}"
    build_normal
    bin=$PWD/build/bin/taven9
fi
sim=$(dirname "$bin")/taven9-sim

storm='
clicks=$1 bin=$2 sim=$3
work=$(mktemp -d)
"$sim" --silent --link "$work/com1" --stats "$work/stats" >/dev/null &
simpid=$!
trap "kill $simpid 2>/dev/null; wait $simpid 2>/dev/null; rm -rf $work" EXIT
for _ in $(seq 1 100); do [ -L "$work/com1" ] && break; sleep 0.05; done
TAVEN9_PORTS_DIR=$work "$bin" 2>/dev/null &
app=$!
win=$(xdotool search --sync --name "^TAVEN ")
sleep 0.5
now() { date +%s.%N; }
cpu() { awk "{print \$14 + \$15}" /proc/$app/stat; }
kib() { awk "/^$1:/ {print \$2}" /proc/$app/status; }
# Bytes the transmitter has heard: 8 a request.
# Each report is a new file renamed into place: its return after removal says it is in (a
# modification time would not, as two reports in one clock tick carry the same).
heard() {
    rm -f "$work/stats"
    kill -USR1 $simpid
    for _ in $(seq 1 200); do
        [ -e "$work/stats" ] && break
        sleep 0.005
    done
    sed -n "s/^ignored_bytes=//p" "$work/stats"
}
# Frame "通迅口" at (16, 56), "打开" at (96, 40) in it, 39 x 23; frame "实时温度" at (16, 144),
# "读取" at (144, 24) in it, 57 x 25.
xdotool mousemove --window "$win" 131 107 click 1
sleep 0.5
hwm0=$(kib VmHWM) stk0=$(kib VmStk)
heard0=$(heard)
xdotool mousemove --window "$win" 188 180
start=$(now)
xdotool click --repeat "$clicks" --delay 0 1
sent=$(now)
# The storm is handled when the window has used no processor time for half a second.
last=$(cpu) lastchange=$(now) still=0
while [ $still -lt 5 ] && kill -0 $app 2>/dev/null; do
    sleep 0.1
    c=$(cpu 2>/dev/null || echo gone)
    if [ "$c" != "$last" ]; then last=$c lastchange=$(now) still=0; else still=$((still + 1)); fi
done
if ! kill -0 $app 2>/dev/null; then
    wait $app && status=0 || status=$?
    echo "the program ended during the storm (exit status $status)"
    exit 1
fi
hwm1=$(kib VmHWM) rss1=$(kib VmRSS) stk1=$(kib VmStk)
heard1=$(heard)
click=$(now)
xdotool click 1
for _ in $(seq 1 400); do
    [ "$(heard)" -gt "$heard1" ] && break
done
answered=$(now)
awk -v n="$clicks" -v s="$start" -v x="$sent" -v e="$lastchange" -v h0="$hwm0" -v h1="$hwm1" \
    -v r1="$rss1" -v k0="$stk0" -v k1="$stk1" -v b0="$heard0" -v b1="$heard1" -v c="$click" -v a="$answered" "BEGIN {
    printf \"clicks sent                 %d in %.2f s (%.0f a second)\n\", n, x - s, n / (x - s)
    printf \"clicks handled              %d in %.2f s (%.0f a second)\n\", n, e - s, n / (e - s)
    printf \"requests on the line        %d\n\", (b1 - b0) / 8
    printf \"peak RSS before, after      %d KiB, %d KiB (VmHWM; RSS after: %d KiB)\n\", h0, h1, r1
    printf \"main stack before, after    %d KiB, %d KiB (VmStk)\n\", k0, k1
    printf \"next click on the line after %.0f ms\n\", (a - c) * 1000
}"
kill $app
wait $app 2>/dev/null || true
'
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" bash -c "$storm" clickstorm "$clicks" "$bin" "$sim"
