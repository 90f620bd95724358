#!/usr/bin/env bash
# What publishing to a broker costs a watch, and that its memory stays flat, against the virtual
# transmitter and a real mosquitto on 127.0.0.1:
# - the CPU time (user + system) of a watch of 10,000 readings of one station at 115200 baud,
#   as fast as the line serves them (--every 0), with a log: with --mqtt to the broker, with
#   --mqtt to a broker that is away (nothing listens), and without --mqtt, in turn, five runs
#   each; the cost per reading is the difference of the medians;
# - the resident memory of a watch of two stations every 0.05 s (an hour of rounds at --every 1,
#   in 3 minutes) with --mqtt, --metrics and a log, the broker stopped and started again every
#   30 s so that it is away half the time, sampled every 5 s.
#   bench/plant.sh [bin-dir] [seconds of the memory run]   (default build/bin, 180)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
ensure_packages mosquitto mosquitto-clients time iproute2 python3
use_programs "${1:-}"
memory_seconds=${2:-180}
cli=$bin/taven9-cli

work=$(mktemp -d)
broker_pid=""
stop_broker() {
    if [ -n "$broker_pid" ]; then
        kill "$broker_pid" 2>/dev/null || true
        wait "$broker_pid" 2>/dev/null || true
        broker_pid=""
    fi
}
cleanup() {
    stop_broker
    stop_sim
    rm -rf "$work"
}
trap cleanup EXIT

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
port=$(free_port)
away=$(free_port) # nothing listens there
printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$port" >"$work/mosquitto.conf"
start_broker() {
    mosquitto -c "$work/mosquitto.conf" >>"$work/mosquitto.log" 2>&1 &
    broker_pid=$!
    for _ in $(seq 100); do
        ss -ltn "sport = :$port" | grep -q LISTEN && return
        sleep 0.05
    done
    echo "mosquitto did not start (see $work/mosquitto.log)" >&2
    return 1
}

# cpu_ms ARGUMENTS...: the user and system time of one watch of 10,000 readings, in ms.
readings=10000
cpu_ms() {
    rm -f "$work/log.csv"
    /usr/bin/time -f '%U %S' -o "$work/time" "$cli" --port "$work/line" --baud 115200 \
        --address 1 --every 0 --count "$readings" watch --csv "$work/log.csv" "$@" \
        >/dev/null 2>"$work/err"
    local rows
    rows=$(($(wc -l <"$work/log.csv") - 1))
    if [ "$rows" != "$readings" ]; then
        echo "the watch logged $rows readings, not $readings:" >&2
        cat "$work/err" >&2
        return 1
    fi
    awk '{ printf "%d\n", ($1 + $2) * 1000 }' "$work/time"
}
median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

start_sim "$bin/taven9-sim" "$work/line" "$work/sim.out" --baud 115200
start_broker
plain=() published=() unreachable=()
for _ in 1 2 3 4 5; do
    plain+=("$(cpu_ms)")
    published+=("$(cpu_ms --mqtt "mqtt://127.0.0.1:$port/bench")")
    unreachable+=("$(cpu_ms --mqtt "mqtt://127.0.0.1:$away/bench")")
done
# What the broker holds once the runs are over: the last reading, retained.
held=$(mosquitto_sub -h 127.0.0.1 -p "$port" -t bench/1 -C 1 -W 5 2>/dev/null || true)
stop_broker
stop_sim

m_plain=$(printf '%s\n' "${plain[@]}" | median)
m_published=$(printf '%s\n' "${published[@]}" | median)
m_unreachable=$(printf '%s\n' "${unreachable[@]}" | median)
per_reading() { # MS: the difference to the watch without --mqtt, in µs a reading
    awk -v a="$1" -v b="$m_plain" -v n="$readings" 'BEGIN { printf "%+.1f", (a - b) * 1000 / n }'
}
echo "## Publishing to MQTT"
echo
echo "A watch of $readings readings of one station at 115200 baud (\`--every 0\`, with a log), five"
echo "runs of each in turn; CPU time is user + system."
echo
echo "| watch | CPU (ms), each run | median (ms) | per reading (µs) | against no --mqtt (µs a reading) |"
echo "| --- | --- | ---: | ---: | ---: |"
for kind in plain published unreachable; do
    case $kind in
    plain) label="no \`--mqtt\`" runs=("${plain[@]}") m=$m_plain ;;
    published) label="\`--mqtt\`, broker there" runs=("${published[@]}") m=$m_published ;;
    unreachable) label="\`--mqtt\`, broker away" runs=("${unreachable[@]}") m=$m_unreachable ;;
    esac
    echo "| $label | ${runs[*]} | $m | $(awk -v m="$m" -v n="$readings" 'BEGIN { printf "%.1f", m * 1000 / n }') | $(per_reading "$m") |"
done
echo
echo "Retained at the end: \`${held:-nothing}\`"
echo

# The memory run: two stations, every 0.05 s, the broker there and away by turns.
start_sim "$bin/taven9-sim" "$work/line" "$work/sim.out" --stations 1,2 --baud 115200
start_broker
"$cli" --port "$work/line" --baud 115200 --address 1,2 --every 0.05 watch \
    --csv "$work/memory.csv" --metrics "$work/memory.prom" \
    --mqtt "mqtt://127.0.0.1:$port/bench" >/dev/null 2>"$work/memory.err" &
watch_pid=$!
echo "## Memory over a long watch"
echo
echo "Two stations every 0.05 s for $memory_seconds s ($((memory_seconds * 20)) rounds, as an hour at"
echo "\`--every 1\` has 3600), with \`--mqtt\`, \`--metrics\` and a log; the broker is stopped and started"
echo "again every 30 s. Resident memory from /proc every 5 s:"
echo
echo "| s | broker | rows in the log | VmRSS (KiB) |"
echo "| ---: | --- | ---: | ---: |"
rss=()
sleep 5
for ((t = 5; t <= memory_seconds; t += 5)); do
    if ((t > 0 && t % 30 == 0)); then
        if [ -n "$broker_pid" ]; then stop_broker; else start_broker; fi
    fi
    kb=$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$watch_pid/status")
    rss+=("$kb")
    echo "| $t | $([ -n "$broker_pid" ] && echo there || echo away) | $(($(wc -l <"$work/memory.csv") - 1)) | $kb |"
    ((t < memory_seconds)) && sleep 5
done
peak=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$watch_pid/status")
kill -TERM "$watch_pid"
status=0
wait "$watch_pid" || status=$?
# After the first minute, when everything the program keeps has been made.
settled=$(printf '%s\n' "${rss[@]:11}" | sort -n)
echo
echo "From 60 s on: lowest $(head -1 <<<"$settled") KiB, highest $(tail -1 <<<"$settled") KiB; peak"
echo "(VmHWM) $peak KiB; the watch ended with status $status on SIGTERM; it said"
echo "$(grep -c 'MQTT' "$work/memory.err") times something about the broker."
