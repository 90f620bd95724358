#!/usr/bin/env bash
# How long `taven9-cli scan` takes over station addresses 1 to 247 of a bus of four virtual
# transmitters (stations 1, 2, 7 and 247, --line-timing) at 9600 and at 115200 baud, next to the
# time the line itself needs and to the same scan done with mbpoll, one run per address as a
# script would, with the shortest time-out that still finds the four stations here (0.05 s at
# 9600, 0.01 s at 115200, the least mbpoll takes). Beside the plain scan: the same bus answering
# 12 ms late (a slow adapter, played by the simulator's --delay) and the scan with --window 5.
#   bench/scan.sh [bin-dir]   (default: build/bin, built first)
#   SCAN_MBPOLL=0 bench/scan.sh   leaves mbpoll out
#
# The wire floor: every request (8 bytes) and the silence of 3.5 characters that ends it, and
# the reply (7 bytes) of each of the four stations, 10 bits a byte; no scan can take less.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
[ "${SCAN_MBPOLL:-1}" = 0 ] || ensure_packages mbpoll
use_programs "${1:-}"

work=$(mktemp -d)
trap 'stop_sim; rm -rf "$work"' EXIT
now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
floor_s() { awk -v rate="$1" 'BEGIN { printf "%.2f", (247 * (8 + 3.5) + 4 * 7) * 10 / rate }'; }
times() { awk -v t="$1" -v f="$2" 'BEGIN { printf "%.2f×", t / f }'; }

# scan RATE SIM-OPTIONS CLI-OPTIONS: "seconds found" of one scan of 1 to 247 on a new bus.
scan() {
    local rate=$1 sim_options=$2 cli_options=$3 t0 t1 found
    # shellcheck disable=SC2086 # the options are words
    start_sim "$bin/taven9-sim" "$work/line" "$work/sim.out" --stations 1,2,7,247 --line-timing \
        --baud "$rate" $sim_options
    t0=$(now)
    # shellcheck disable=SC2086
    found=$("$bin/taven9-cli" --port "$work/line" --baud "$rate" --json $cli_options scan \
        2>"$work/scan.err" | grep -c '"answered"' || true)
    t1=$(now)
    stop_sim
    echo "$(seconds "$t0" "$t1") $found"
}

mbpoll_scan() {
    local rate=$1 timeout=$2 found=0
    for a in $(seq 1 247); do
        if mbpoll -m rtu -b "$rate" -P none -d 8 -s 1 -a "$a" -r 2 -c 1 -t 4 -1 -q -o "$timeout" \
            "$work/line" >/dev/null 2>&1; then
            found=$((found + 1))
        fi
    done
    echo "$found"
}

echo "| rate | wire floor (s) | taven9-cli scan (s) | × floor | found | answering 12 ms late (s) | found | --window 5 (s) | found | mbpoll per address (s) | found |"
echo "| ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |"
plans=()
for rate in 9600 115200; do
    floor=$(floor_s "$rate")
    read -r plain plain_found < <(scan "$rate" "" "")
    plan=$(grep -m1 -v '^$' "$work/scan.err" || true)
    read -r late late_found < <(scan "$rate" "--delay 12" "")
    read -r window window_found < <(scan "$rate" "" "--window 5")
    mbpoll_time=- mbpoll_found=-
    if [ "${SCAN_MBPOLL:-1}" != 0 ]; then
        timeout=0.05
        [ "$rate" -gt 19200 ] && timeout=0.01
        start_sim "$bin/taven9-sim" "$work/line" "$work/sim.out" --stations 1,2,7,247 \
            --line-timing --baud "$rate"
        t0=$(now)
        mbpoll_found=$(mbpoll_scan "$rate" "$timeout")
        t1=$(now)
        stop_sim
        mbpoll_time="$(seconds "$t0" "$t1") (-o $timeout)"
    fi
    echo "| $rate | $floor | $plain | $(times "$plain" "$floor") | $plain_found | $late | $late_found | $window | $window_found | $mbpoll_time | $mbpoll_found |"
    plans+=("$rate: $plan")
done
echo
for plan in "${plans[@]}"; do
    echo "$plan"
done
