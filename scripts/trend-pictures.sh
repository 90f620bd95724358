#!/usr/bin/env bash
# Takes the README's pictures of the trend program, on a virtual 96 dpi screen, from a real watch
# of a bus of three virtual transmitters, one of which stops answering for a while (a gap):
#   docs/trend.png   the window following the log as the watch writes it
#   docs/trend.svg   the same log drawn by taven9-trend --output
#   scripts/trend-pictures.sh [bin-dir]   (default: builds and uses build/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
ensure_packages xvfb xauth x11-utils imagemagick openbox xdotool
use_programs "${1:-}"
mkdir -p docs
work=$(mktemp -d)
trap 'stop_sim; rm -rf "$work"' EXIT
docs=$PWD/docs

# Station 1 drifts as a room does, 2 and 3 hold still; station 2 hears nothing from 30 s to 50 s.
start_sim "$bin/taven9-sim" "$work/com1" "$work/sim.out" --stations 1,2,3 \
    --temps 2:28.0,28.0,28.6,29.1 --temps 3:18.2,18.2,18.9,19.5 --outage 2:30-50

cat >"$work/shot.sh" <<'SH'
set -eu
bin=$1 work=$2 docs=$3
openbox 2>/dev/null &
wm=$!
TAVEN9_PORTS_DIR=$work "$bin/taven9-cli" --port COM1 --address 1,2,3 --every 1 \
    watch --csv "$work/bus.csv" >/dev/null 2>&1 &
watch=$!
trap 'kill $watch $wm ${trend:-} 2>/dev/null || true' EXIT
sleep 3
LANGUAGE=zh_CN "$bin/taven9-trend" "$work/bus.csv" &
trend=$!
id=$(xdotool search --sync --onlyvisible --name "TAVEN9 " | head -1)
# Until station 2 has been answering again for a while after its gap.
sleep 85
import -frame -window "$id" "$docs/trend.png"
kill $watch
wait $watch 2>/dev/null || true
mkdir "$work/done"
cp "$work/bus.csv" "$work/done/bus.csv"
SH
xvfb-run -a -s "-screen 0 1400x900x24 -dpi 96" bash "$work/shot.sh" "$bin" "$work" "$docs"
LANGUAGE=zh_CN "$bin/taven9-trend" "$work/done/bus.csv" --output "$docs/trend.svg" --size 1000x500
echo "docs/trend.png docs/trend.svg" >&2
