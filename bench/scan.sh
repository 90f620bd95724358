#!/usr/bin/env bash
# How long `taven9-cli scan` takes over station addresses 1 to 247 of a bus of four virtual
# transmitters (stations 1, 2, 7 and 247, --line-timing) at 9600 and at 115200 baud, next to the
# time the scan's bytes need on the wire (each request and the reply it asks for, 10 bits a byte)
# and to the same scan done with mbpoll, one run per address as a script would: once with
# mbpoll's own time-out (1 s) and once with the shortest that finds the stations here.
#   bench/scan.sh [bin-dir]   (default: build/bin, built first)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
ensure_packages mbpoll
use_programs "${1:-}"

work=$(mktemp -d)
trap 'stop_sim; rm -rf "$work"' EXIT
now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
# Each of the 247 addresses: a request of 8 bytes and the 7-byte reply it asks for.
floor_s() { awk -v rate="$1" 'BEGIN { printf "%.2f", 247 * (8 + 7) * 10 / rate }'; }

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

echo "| rate | wire floor (s) | taven9-cli scan (s) | found | mbpoll per address, -o 1 (s) | found | mbpoll per address, -o 0.05 (s) | found |"
echo "| ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |"
for rate in 9600 115200; do
    start_sim "$bin/taven9-sim" "$work/line" "$work/sim.out" --stations 1,2,7,247 --line-timing \
        --baud "$rate"
    t0=$(now)
    found=$("$bin/taven9-cli" --port "$work/line" --baud "$rate" --json scan 2>/dev/null |
        grep -c '"answered"' || true)
    t1=$(now)
    slow=$(mbpoll_scan "$rate" 1)
    t2=$(now)
    quick=$(mbpoll_scan "$rate" 0.05)
    t3=$(now)
    echo "| $rate | $(floor_s "$rate") | $(seconds "$t0" "$t1") | $found | $(seconds "$t1" "$t2") | $slow | $(seconds "$t2" "$t3") | $quick |"
    stop_sim
done
