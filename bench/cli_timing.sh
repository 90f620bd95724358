#!/usr/bin/env bash
# How long taven9-cli's bounded waits and its search take against the virtual transmitter, next
# to what their rules give: a read on a silent line (three attempts, then the quiet time), a
# watch whose every tenth reply is damaged, and the search at 300, 600, 9600 and 115200 baud
# with --line-timing, against the time its probes and replies need on the line. Whole processes,
# the median of a few runs. Prints its section of the report; ./benchmark runs it.
#   bench/cli_timing.sh BIN-DIR [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
bin=$(realpath "$1")
runs=${2:-3}
work=$(mktemp -d)
trap 'stop_sim; rm -rf "$work"' EXIT
cli=$bin/taven9-cli
summary=${TAVEN9_BENCH_SUMMARY:-/dev/null}

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# the default time-out at a rate: 100 ms and twice 19 bytes on the line, rounded up
timeout_ms() { echo $((100 + (2 * 190 * 1000 + $1 - 1) / $1)); }
# a command's wall time in ms, median of $runs runs; its exit status must be $1
timed() {
    local want=$1 status
    shift
    for _ in $(seq "$runs"); do
        local t0
        t0=$(now_ms)
        status=0
        # a run that has not ended in a minute is stuck
        timeout -s KILL 60 "$@" >/dev/null 2>&1 || status=$?
        [ "$status" = "$want" ] || { echo "$* ended with $status, not $want" >&2; exit 1; }
        echo $(($(now_ms) - t0))
    done | median
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "## Command-line waits and search"
echo
echo "\`taven9-cli\` against \`taven9-sim\`, whole processes (start-up included, about 7 ms), the"
echo "median of $runs runs each."
echo
echo "| case | time (ms) | its rule (ms) | time / rule |"
echo "| --- | --: | --: | --: |"
for rate in 9600 115200; do
    start_sim "$bin/taven9-sim" "$work/line" "$work/sim.out" --silent --baud "$rate"
    t=$(timeout_ms "$rate")
    took=$(timed 1 "$cli" --port "$work/line" --baud "$rate" read temps)
    rule=$((5 * t))
    echo "| read temps on a silent line at $rate baud: 3 attempts of $t ms, then the quiet time of $((2 * t)) ms | $took | $rule | $(ratio "$took" "$rule") |"
    echo "| Command line: silent read at $rate baud, time / its rule | ≤ 1.1 | $(ratio "$took" "$rule") | $(awk -v a="$took" -v b="$rule" 'BEGIN { print (a / b <= 1.1) ? "met" : "**not met**" }') |" >>"$summary"
    stop_sim
done

rate=115200
t=$(timeout_ms "$rate")
start_sim "$bin/taven9-sim" "$work/line" "$work/sim.out" --baud "$rate" --bad-crc 10 \
    --stats "$work/stats"
took=$(timed 0 "$cli" --port "$work/line" --baud "$rate" watch --every 0 --count 100)
stop_sim
damaged=$(sed -n 's/^bad_crc=//p' "$work/stats")
replies=$(sed -n 's/^replies=//p' "$work/stats")
damaged=$((damaged / runs))
rule=$((damaged * 3 * t))
echo "| watch --every 0 --count 100 at $rate baud, every tenth reply damaged ($damaged of $((replies / runs)) a run): each costs its attempt's $t ms and the quiet time of $((2 * t)) ms | $took | $rule | $(ratio "$took" "$rule") |"
echo
echo "Search with \`--line-timing\` (the simulator holds each reply until the probe and the reply would"
echo "have crossed the line): the rates tried in order up to the transmitter's. *Wire floor*: the"
echo "probe (8 bytes) and its reply (15 bytes) at 10 bits a byte at each rate tried; *rule*: the"
echo "window of each rate before the transmitter's, those bytes rounded up to whole milliseconds and"
echo "40 ms more, then the probe and reply at the transmitter's rate."
echo
echo "| transmitter at | rates tried | time (ms) | wire floor (ms) | rule (ms) | time / floor | time / rule |"
echo "| --: | --: | --: | --: | --: | --: | --: |"
for rate in 300 600 9600 115200; do
    start_sim "$bin/taven9-sim" "$work/line" "$work/sim.out" --line-timing --baud "$rate"
    took=$(timed 0 "$cli" --port "$work/line" search)
    stop_sim
    read -r tried floor rule < <(awk -v last="$rate" 'BEGIN {
        split("300 600 1200 2400 4800 9600 19200 38400 56000 57600 115200", r, " ")
        for (i = 1; i <= 11; ++i) {
            floor += 230000 / r[i]; ++n
            if (r[i] == last) { rule += 230000 / r[i]; break }
            rule += int((230000 + r[i] - 1) / r[i]) + 40
        }
        printf "%d %.1f %.0f\n", n, floor, rule }')
    echo "| $rate | $tried | $took | $floor | $rule | $(ratio "$took" "$floor") | $(ratio "$took" "$rule") |"
    echo "| Command line: search finds a transmitter at $rate baud (line timing), time / its rule | ≤ 1.1 | $(ratio "$took" "$rule") | $(awk -v a="$took" -v b="$rule" 'BEGIN { print (a / b <= 1.1) ? "met" : "**not met**" }') |" >>"$summary"
done
echo
start_sim "$bin/taven9-sim" "$work/line" "$work/sim.out" --line-timing --baud 115200
took=$(timed 0 "$cli" --port "$work/line" search --rates 115200)
stop_sim
echo "\`search --rates 115200\` against a transmitter at 115200 baud: $took ms, the process's start included."
echo
