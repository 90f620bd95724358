#!/usr/bin/env bash
# The trend program against its goals, on a log of a bus of eight at a reading a second for 24
# hours (691,200 rows, made by bench/trendlog.py):
#   - the window (bench_trend): opened and shown, the time per repaint while it pans and zooms,
#     and its memory;
#   - taven9-trend LOG --output FILE.svg and .png: time (hyperfine), size and peak memory;
#   - the window following a real watch of eight virtual transmitters at a reading a second
#     each, on a virtual X screen: its share of a core over a minute, next to the watch's own and
#     to the window with nothing coming; then the window reading the same eight itself
#     (taven9-trend --port), with its log.
#   bench/trend.sh [bin-dir]   (default: the release build in build-bench/, built first)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
ensure_packages hyperfine xvfb xauth time
if [ -n "${1:-}" ]; then
    bin=$(realpath "$1")
else
    ensure_packages "${BUILD_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
    configure_and_build build-bench -DCMAKE_BUILD_TYPE=Release -DTAVEN9_BENCH=ON >&2
    bin=$PWD/build-bench/bin
fi
work=$(mktemp -d)
trap 'stop_sim; rm -rf "$work"' EXIT
summary=${TAVEN9_BENCH_SUMMARY:-/dev/null}

echo "Writing the 24-hour log ..." >&2
python3 bench/trendlog.py "$work/day.csv"
rows=$(($(wc -l <"$work/day.csv") - 1))
log_mb=$(awk -v b="$(stat -c %s "$work/day.csv")" 'BEGIN { printf "%.1f", b / 1e6 }')

echo "## Trend"
echo
echo "Timing the window ..." >&2
QT_QPA_PLATFORM=offscreen "$bin/bench_trend" "$work/day.csv"
echo

# The picture of the whole day: time, size, memory.
picture_rows=()
for kind in svg png; do
    out=$work/day.$kind
    hyperfine -N -w 1 -r 5 --export-csv "$work/$kind.csv" \
        "$bin/taven9-trend $work/day.csv --output $out" >&2
    seconds=$(awk -F, 'NR == 2 { printf "%.2f ± %.2f", $2, $3 }' "$work/$kind.csv")
    mean=$(awk -F, 'NR == 2 { print $2 }' "$work/$kind.csv")
    bytes=$(stat -c %s "$out")
    peak=$(/usr/bin/time -f %M "$bin/taven9-trend" "$work/day.csv" --output "$out" 2>&1 >/dev/null |
        tail -n 1)
    picture_rows+=("| $kind | $seconds | $(awk -v b="$bytes" 'BEGIN { printf "%.0f", b / 1024 }') | $(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }') |")
    if [ "$kind" = svg ]; then
        met=$(awk -v s="$mean" -v b="$bytes" 'BEGIN { print (s <= 2 && b <= 1048576) ? "met" : "**not met**" }')
        printf '| trend: --output of the 24-hour log to SVG | ≤ 2 s, ≤ 1 MB | %s s, %s KiB | %s |\n' \
            "$(awk -v s="$mean" 'BEGIN { printf "%.2f", s }')" \
            "$(awk -v b="$bytes" 'BEGIN { printf "%.0f", b / 1024 }')" "$met" >>"$summary"
    fi
done
echo "### taven9-trend --output"
echo
echo "The same log ($rows rows, $log_mb MB) drawn into a 1200×600 picture without a window;"
echo "hyperfine, 5 runs after a warm-up; peak memory by \`/usr/bin/time\`."
echo
echo "| picture | time (s) | size (KiB) | peak memory (MB) |"
echo "| --- | --: | --: | --: |"
printf '%s\n' "${picture_rows[@]}"
echo

# CPU time of a process so far, in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
share() { awk -v t="$1" -v s="$2" -v hz="$hz" 'BEGIN { printf "%.2f", 100 * t / hz / s }'; }

echo "Following a live watch for a minute ..." >&2
export TAVEN9_PORTS_DIR=$work
start_sim "$bin/taven9-sim" "$work/com1" "$work/sim.out" --stations 1,2,3,4,5,6,7,8
cat >"$work/follow.sh" <<'SH'
set -eu
bin=$1 work=$2 seconds=$3
"$bin/taven9-trend" "$work/idle.csv" >/dev/null 2>&1 &
idle=$!
"$bin/taven9-cli" --port COM1 --address 1,2,3,4,5,6,7,8 --every 1 watch --csv "$work/live.csv" \
    >/dev/null 2>&1 &
watch=$!
sleep 3
"$bin/taven9-trend" "$work/live.csv" >/dev/null 2>&1 &
trend=$!
trap 'kill $idle $watch $trend 2>/dev/null || true' EXIT
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# After its start (and its first reading of the log), over `seconds` seconds.
sleep 5
t0=$(ticks $trend) w0=$(ticks $watch) i0=$(ticks $idle) r0=$(($(wc -l <"$work/live.csv")))
sleep "$seconds"
echo "$(($(ticks $trend) - t0)) $(($(ticks $watch) - w0)) $(($(ticks $idle) - i0)) $(($(wc -l <"$work/live.csv") - r0))"
SH
head -n 1 "$work/day.csv" >"$work/idle.csv"
seconds=60
read -r trend_ticks watch_ticks idle_ticks new_rows < <(xvfb-run -a -s "-screen 0 1400x900x24" \
    bash "$work/follow.sh" "$bin" "$work" "$seconds")
# The same bus read by the window itself, once the watch is gone from the line.
cat >"$work/live.sh" <<'SH'
set -eu
bin=$1 work=$2 seconds=$3
"$bin/taven9-trend" --port COM1 --address 1,2,3,4,5,6,7,8 --every 1 --csv "$work/window.csv" \
    >/dev/null 2>&1 &
trend=$!
trap 'kill $trend 2>/dev/null || true' EXIT
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
sleep 8
t0=$(ticks $trend) r0=$(($(wc -l <"$work/window.csv")))
sleep "$seconds"
echo "$(($(ticks $trend) - t0)) $(($(wc -l <"$work/window.csv") - r0))"
SH
read -r live_ticks live_rows < <(xvfb-run -a -s "-screen 0 1400x900x24" \
    bash "$work/live.sh" "$bin" "$work" "$seconds")
stop_sim
live_share=$(share "$live_ticks" "$seconds")
trend_share=$(share "$trend_ticks" "$seconds")
echo "### Following a live watch"
echo
echo "A real \`taven9-cli watch --every 1\` of eight virtual transmitters writing its log ($new_rows"
echo "rows in the minute measured), followed by the window on a virtual X screen; CPU time from"
echo "/proc over $seconds s, as a share of one core."
echo
echo "| process | CPU (% of a core) |"
echo "| --- | --: |"
echo "| taven9-trend following the log | $trend_share |"
echo "| taven9-cli watch writing it | $(share "$watch_ticks" "$seconds") |"
echo "| taven9-trend on a log that does not grow | $(share "$idle_ticks" "$seconds") |"
echo "| taven9-trend --port reading the eight itself, with its log ($live_rows rows) | $live_share |"
met=$(awk -v s="$trend_share" 'BEGIN { print (s <= 1) ? "met" : "**not met**" }')
printf '| trend: following a live watch at a reading a second | ≤ 1 %% of a core | %s %% | %s |\n' \
    "$trend_share" "$met" >>"$summary"
met=$(awk -v s="$live_share" 'BEGIN { print (s <= 1) ? "met" : "**not met**" }')
printf '| trend: reading the bus itself at a reading a second | ≤ 1 %% of a core | %s %% | %s |\n' \
    "$live_share" "$met" >>"$summary"
