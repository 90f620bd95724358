#!/usr/bin/env bash
# What the files the user names cost and how they hold up, against the virtual transmitter:
# - the peak memory (resident set) of `commission --once` with an existing report of 100 MB, next
#   to the same run with a report of one row;
# - a watch of two stations logging onto a 64 KiB tmpfs until it is full and on: the rows in the
#   log, the lines that are not whole (a row has nine commas), the readings on standard output,
#   what standard error said and the exit status.
# Root only: the tmpfs is mounted in a folder of its own and unmounted after.
#   bench/files.sh [bin-dir]   (default build/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
# GNU time for the peak memory.
ensure_packages time
use_programs "${1:-}"
if [ "$(id -u)" != 0 ]; then
    echo "bench/files.sh mounts a tmpfs: run it as root" >&2
    exit 2
fi

work=$(mktemp -d)
full=$work/full
cleanup() {
    stop_sim
    mountpoint -q "$full" && umount "$full"
    rm -rf "$work"
}
trap cleanup EXIT
cli=$bin/taven9-cli
echo '{"settings": {"interval": 30}}' >"$work/profile.json"
header=time,assigned,address,interval,baud,autosend,send-interval,protocol,verdict

# A fresh unit at the factory settings on the line.
fresh_unit() {
    kill -USR2 "$sim_pid"
    sleep 0.2
    kill -USR2 "$sim_pid"
    sleep 0.2
}

# peak_rss REPORT: the largest resident set of one commissioning run, in KiB.
peak_rss() {
    fresh_unit
    /usr/bin/time -v "$cli" --port "$work/line" --address 1 commission --once \
        --profile "$work/profile.json" --addresses 11-11 --report "$1" 2>&1 >/dev/null |
        sed -n 's/.*Maximum resident set size (kbytes): //p'
}

start_sim "$bin/taven9-sim" "$work/line" "$work/sim.out"
echo "$header" >"$work/small.csv"
echo "2026-12-31T17:15:23Z,1,1,30,9600,off,10,1,ok" >>"$work/small.csv"
# 100 MB of rows for addresses 1 to 10; 11 is free.
python3 - "$work/big.csv" "$header" <<'EOF'
import sys
with open(sys.argv[1], "w") as out:
    out.write(sys.argv[2] + "\n")
    rows = "".join("2026-12-31T17:15:23Z,%d,%d,30,9600,off,10,1,ok\n" % (n, n) for n in range(1, 11))
    while out.tell() < 100_000_000:
        out.write(rows * 1000)
EOF
echo "| report | size (bytes) | peak RSS (KiB) |"
echo "| --- | ---: | ---: |"
for report in small big; do
    size=$(stat -c %s "$work/$report.csv")
    echo "| $report | $size | $(peak_rss "$work/$report.csv") |"
done
stop_sim

start_sim "$bin/taven9-sim" "$work/line" "$work/sim.out" --stations 1,2 --baud 115200
mkdir "$full"
mount -t tmpfs -o size=64k tmpfs "$full"
status=0
"$cli" --port "$work/line" --baud 115200 --address 1,2 --every 0.05 --count 700 watch \
    --csv "$full/log.csv" >"$work/out" 2>"$work/err" || status=$?
log=$full/log.csv
echo
echo "| log on a 64 KiB tmpfs | |"
echo "| --- | ---: |"
echo "| log size (bytes) | $(stat -c %s "$log") |"
echo "| rows in the log (header aside) | $(($(wc -l <"$log") - 1)) |"
echo "| lines not whole (not nine commas, or no line end) | $(awk -F, 'NF != 10' "$log" | wc -l) + $([ -z "$(tail -c 1 "$log")" ] && echo 0 || echo 1) |"
echo "| readings on standard output | $(grep -c ' temps ' "$work/out" || true) |"
echo "| exit status | $status |"
echo
echo "standard error:"
sed 's/^/    /' "$work/err"
