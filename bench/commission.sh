#!/usr/bin/env bash
# How long `taven9-cli commission` takes per unit against the virtual transmitter with
# --line-timing, next to the time its requests and replies need on the line (10 bits a byte).
# Each unit: a fresh transmitter at the factory settings (SIGUSR2 twice), then `commission
# --once` with a profile of two settings; the time is the one the program reports from finding
# the unit to its verdict, and the requests are counted by the transmitter.
#   bench/commission.sh [units [bin-dir]]   (default 10 units at each rate, build/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
units=${1:-10}
use_programs "${2:-}"

work=$(mktemp -d)
trap 'stop_sim; rm -rf "$work"' EXIT
echo '{"settings": {"interval": 30, "protocol": 2}}' >"$work/profile.json"

# After finding the unit: six reads, three writes (interval, protocol, address) each with its read
# back, six reads to verify. A read is 8 bytes out and 7 back, a write 8 and its echo 8.
reads=15 writes=3
bytes=$((reads * (8 + 7) + writes * (8 + 8)))

echo "| rate | units | per unit (ms, mean) | its $((reads + writes)) requests on the line (ms) | ratio |"
echo "| ---: | ---: | ---: | ---: | ---: |"
for rate in 9600 115200; do
    start_sim "$bin/taven9-sim" "$work/line" "$work/sim.out" --line-timing --baud "$rate"
    total=0
    for unit in $(seq "$units"); do
        kill -USR2 "$sim_pid"
        sleep 0.1
        kill -USR2 "$sim_pid"
        sleep 0.1
        # The time is read from the Chinese message.
        ms=$(LANGUAGE=zh_CN "$bin/taven9-cli" --port "$work/line" --baud "$rate" --address 1 commission --once \
            --profile "$work/profile.json" --addresses "$((10 + unit))-$((10 + unit))" 2>&1 >/dev/null |
            sed -n 's/.*用时 \([0-9]*\) 毫秒.*/\1/p')
        total=$((total + ms))
    done
    stop_sim
    awk -v total="$total" -v units="$units" -v bytes="$bytes" -v rate="$rate" 'BEGIN {
        mean = total / units; wire = bytes * 10 * 1000 / rate
        printf "| %d | %d | %.1f | %.1f | %.2f |\n", rate, units, mean, wire, mean / wire }'
done
