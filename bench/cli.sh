#!/usr/bin/env bash
# How long taven9-cli takes for one `read all` (seven requests) and for one commissioning script
# (six writes, each read back, then `read all`: seven programs in a row) against the virtual transmitter with
# --line-timing, at 9600 and at 115200 baud, next to the time the bytes need on the line (10 bits
# a byte) and to the program's own start (`taven9-cli --version`). Measured with hyperfine.
#   bench/cli.sh [runs [bin-dir]]   (default 20 runs each, build/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
ensure_packages hyperfine
runs=${1:-20}
use_programs "${2:-}"

work=$(mktemp -d)
trap 'stop_sim; rm -rf "$work"' EXIT
export TAVEN9_PORTS_DIR=$work CLI=$bin/taven9-cli

# The script sets what the factory set already, so every run finds the transmitter as the last
# one left it.
cat >"$work/commission.sh" <<'SCRIPT'
set -e
cli="$CLI --port COM1 --baud $RATE"
$cli set address 7
$cli --address 7 set interval 10
$cli --address 7 set autosend off
$cli --address 7 set protocol 1
$cli --address 7 set send-interval 10
$cli --address 7 set baud $RATE
$cli --address 7 read all >/dev/null
SCRIPT

# Bytes on the line: each request 8; the live temperatures' reply 11, every other read's 7; a
# write's echo 8, and the read back that follows it.
read_all_bytes=$((8 + 11 + 6 * (8 + 7)))
script_bytes=$((6 * (8 + 8 + 8 + 7) + read_all_bytes))

line_ms() { awk -v bytes="$1" -v rate="$2" 'BEGIN { printf "%.1f", bytes * 10 * 1000 / rate }'; }
# mean ± standard deviation in ms, from hyperfine's CSV (seconds)
figure() { awk -F, 'NR == 2 { printf "%.1f ± %.1f", $2 * 1000, $3 * 1000 }' "$1"; }

rows=()
for rate in 9600 115200; do
    start_sim "$bin/taven9-sim" "$work/com1" "$work/sim.out" --line-timing --baud "$rate"
    export RATE=$rate
    hyperfine -N -w 3 -r "$runs" --export-csv "$work/start.csv" "$CLI --version" >&2
    hyperfine -N -w 3 -r "$runs" --export-csv "$work/read.csv" \
        "$CLI --port COM1 --baud $rate read all" >&2
    hyperfine -w 1 -r "$runs" --export-csv "$work/script.csv" "sh $work/commission.sh" >&2
    rows+=("| $rate | $(figure "$work/start.csv") | $(figure "$work/read.csv") | $(line_ms "$read_all_bytes" "$rate") | $(figure "$work/script.csv") | $(line_ms "$script_bytes" "$rate") |")
    stop_sim
done

echo "| rate | taven9-cli --version (ms) | read all (ms) | its bytes on the line (ms) | commissioning script (ms) | its bytes on the line (ms) |"
echo "| ---: | ---: | ---: | ---: | ---: | ---: |"
printf '%s\n' "${rows[@]}"
echo
echo "read all: 7 requests, $read_all_bytes bytes. The script: 7 programs, 13 requests, $script_bytes bytes."
