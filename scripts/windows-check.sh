#!/usr/bin/env bash
# Checks the Windows build under Wine, against the virtual transmitter (which stays a Linux
# program, on a pseudo-terminal that Wine sees as COM5):
#   - the installer installs silently into a new Wine prefix, with its start-menu entry;
#   - taven9-cli.exe reads all, sets then reads, watches and finds the rate at 9600, 19200 and
#     115200 baud, waits for a terminal that went away, names a port that does not exist, takes
#     \\.\COM5, shows paths as typed, tells Windows ports in its help and ends on Ctrl+C (130);
#   - taven9-trend.exe draws the log that taven9-cli.exe's watch wrote as SVG and PNG, and
#     refuses a file that is no log;
#   - the window, on a virtual screen, opens COM5, reads the live temperatures and shows the
#     request and the reply in the monitor (docs/windows.png), and names a port that does not
#     exist in its own message;
#   - the uninstaller removes it all silently.
# What Wine cannot show is skipped, with the reason. Every step has a time limit: the window
# under Wine spins for ever when it has no screen.
#   scripts/windows-check.sh     builds first (scripts/windows.sh, and build/ for the transmitter)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"

setup=$(realpath "$(scripts/windows.sh | tail -n 1)")
configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
sim_program=$PWD/build/bin/taven9-sim

work=$(mktemp -d)
# A prefix of its own, never the user's ~/.wine; Wine's own log stays out of the output.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes the system's language from the locale: the command line then speaks English (the
# window is Chinese whatever the locale).
export LC_ALL=C.UTF-8
unset DISPLAY
# The 64-bit loader itself: Debian's wine wrapper would ask for the 32-bit half on every run.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
cleanup() {
    stop_sim
    timeout 30 wineserver -k 2>/dev/null || true
    timeout 30 wineserver -w 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

passed=0 failed=0 skipped=0
ok() {
    echo "ok    $*"
    passed=$((passed + 1))
}
# fail WHAT [OUTPUT]: a failure, with the output it is about indented below it.
fail() {
    echo "FAIL  $1"
    [ $# -lt 2 ] || sed 's/^/        /' <<<"$2"
    failed=$((failed + 1))
}
skip() {
    echo "skip  $*"
    skipped=$((skipped + 1))
}
# check NAME OUTPUT PATTERN...: every pattern (grep -E) is in the output.
check() {
    local name=$1 output=$2
    shift 2
    local pattern
    for pattern in "$@"; do
        if ! grep -Eq -- "$pattern" <<<"$output"; then
            fail "$name: no \"$pattern\" in:" "$output"
            return
        fi
    done
    ok "$name"
}

# Wine's server, started here so that what it prints when it ends goes nowhere rather than into
# the output of the program that happened to start it.
start_wineserver() {
    timeout 30 wineserver -p >/dev/null 2>&1 || true
}
start_wineserver
timeout 120 "$wine" wineboot -i >/dev/null 2>&1 || true

# The installer, silently, as an administrator's script would run it.
installed="$WINEPREFIX/drive_c/Program Files/TAVEN9"
# The same folder as the programs under Wine name it.
programs='C:\Program Files\TAVEN9'
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/TAVEN9 调试软件"
timeout 120 "$wine" "$setup" /S || true
if [ -f "$installed/taven9.exe" ] && [ -f "$installed/taven9-cli.exe" ] &&
    [ -f "$installed/taven9-trend.exe" ] && [ -f "$installed/platforms/qwindows.dll" ] &&
    [ -f "$menu/TAVEN9 调试软件.lnk" ] && [ -f "$menu/TAVEN9 温度曲线.lnk" ]; then
    ok "installer: $(basename "$setup") /S installs $(find "$installed" -type f | wc -l) files and the start-menu entries"
else
    fail "installer: $(basename "$setup") /S left no program or no start-menu entry"
    exit 1
fi

# Its lines end in CR LF, as Windows programs write them.
cli() {
    timeout 60 "$wine" "$programs\\taven9-cli.exe" "$@" 2>&1 | tr -d '\r'
}

com5=$WINEPREFIX/dosdevices/com5
temps=25.1,26.2,27.3,28.4
for rate in 9600 19200 115200; do
    start_sim "$sim_program" "$com5" "$work/sim.out" --baud "$rate" --temps "$temps"
    line=(--port COM5 --baud "$rate" --address 1)
    check "cli $rate: read all" "$(cli "${line[@]}" read all; echo "exit $?")" \
        '^temps 26\.2 27\.3 28\.4$' '^address 1$' "^baud $rate\$" '^exit 0$'
    check "cli $rate: set interval 7, then read it" \
        "$(cli "${line[@]}" set interval 7; echo "exit $?"; cli "${line[@]}" read interval)" \
        'applied' '^exit 0$' '^interval 7$'
    watch=$(cli "${line[@]}" watch --count 3 --every 0.2; echo "exit $?")
    if [ "$(grep -c '26\.2 27\.3 28\.4' <<<"$watch")" = 3 ]; then
        check "cli $rate: watch, 3 readings" "$watch" '^exit 0$'
    else
        fail "cli $rate: watch did not give 3 readings:" "$watch"
    fi
    check "cli $rate: search" "$(cli --port COM5 search; echo "exit $?")" "^baud $rate\$" '^exit 0$'
    stop_sim
done
# The transmitter's terminal goes away during watch and comes back: watch says so, waits, notes
# the gap and goes on.
start_sim "$sim_program" "$com5" "$work/sim.out" --temps "$temps"
# Straight to the file, each line as it comes (a filter between would hold them back).
timeout 60 "$wine" "$programs\\taven9-cli.exe" --port COM5 --address 1 \
    watch --count 8 --every 0.3 >"$work/watch.out" 2>&1 &
watcher=$!
# until_in FILE PID PATTERN: waits until PATTERN is in FILE, while process PID runs (30 s at most).
until_in() {
    for _ in $(seq 1 300); do
        grep -q -- "$3" "$1" && return
        kill -0 "$2" 2>/dev/null || return 0
        sleep 0.1
    done
}
until_in "$work/watch.out" "$watcher" '26\.2 27\.3 28\.4'
stop_sim
until_in "$work/watch.out" "$watcher" 'plugged in again'
start_sim "$sim_program" "$com5" "$work/sim.out" --temps "$temps"
wait "$watcher" && status=0 || status=$?
stop_sim
check "cli: the terminal gone during watch, then back" "$(tr -d '\r' <"$work/watch.out"; echo "exit $status")" \
    'the device went away or no longer responds' 'plugged in again' '^gap [0-9.]+$' '^exit 0$'
check "cli: a port that does not exist" "$(cli --port COM9 read temps; echo "exit $?")" \
    'COM9: no such serial device' '^exit 3$'
# Windows' own ways: the device name of a port, paths with their backslashes as typed, the help
# about Windows ports, and Ctrl+C, which Wine delivers to the console's handler for a SIGINT.
start_sim "$sim_program" "$com5" "$work/sim.out" --temps "$temps"
check "cli: a port by its device name, \\\\.\\COM5" \
    "$(cli --port '\\.\COM5' --address 1 read temps; echo "exit $?")" '^temps 26\.2 27\.3 28\.4$' \
    '^exit 0$'
check "cli: a Linux device path is no Windows port" \
    "$(cli --port /dev/ttyS0 read temps; echo "exit $?")" \
    'takes COMn \(n from 1 to 32767, such as COM3; also by its device name, \\\\\.\\COM3\)' '^exit 2$'
restore=$(cli --port COM5 --address 1 restore 'C:\NoSuchDir\x.json'; echo "exit $?")
if grep -qF 'C:\\NoSuchDir' <<<"$restore"; then
    fail "cli: a path shown with its backslashes doubled:" "$restore"
else
    check "cli: a path shown as it was typed" "$restore" '^taven9-cli: C:\\NoSuchDir\\x\.json: ' '^exit 2$'
fi
check "cli: the help about Windows ports" "$(cli --help)" 'Device Manager' \
    '^  130 +ended by Ctrl\+C or Ctrl\+Break'
# `timeout` passes its SIGINT on to Wine's process, which gives it to the console's handler.
timeout 60 "$wine" "$programs\\taven9-cli.exe" --port COM5 scan >"$work/scan.out" 2>&1 &
scanner=$!
until_in "$work/scan.out" "$scanner" 'address 2 baud 9600'
kill -INT "$scanner"
wait "$scanner" && status=0 || status=$?
stop_sim
check "cli: Ctrl+C during scan: the summary, then status 130" \
    "$(tr -d '\r' <"$work/scan.out" | tail -n 2; echo "exit $status")" \
    '^taven9-cli: scan interrupted: stopped at 9600 baud, address [0-9]+, with 1 found before' \
    '^exit 130$'
# The trend program draws a log that the Windows watch wrote, without a window.
start_sim "$sim_program" "$com5" "$work/sim.out" --stations 1,2 --temps 1:21.0,21.5,22.0,22.5 \
    --temps 2:24.0,24.5,25.0,25.5
cli --port COM5 --address 1,2 --count 5 --every 0.3 watch --csv 'C:\bus.csv' >/dev/null || true
stop_sim
trend() {
    timeout 60 "$wine" "$programs\\taven9-trend.exe" "$@" 2>&1 | tr -d '\r'
}
drive_c=$WINEPREFIX/drive_c
# The SVG as another renderer draws it.
check "trend: the watch's log as SVG" \
    "$(trend 'C:\bus.csv' --output 'C:\bus.svg'; echo "exit $?"; head -c 400 "$drive_c/bus.svg"
        echo; rsvg-convert "$drive_c/bus.svg" | file -)" \
    '^exit 0$' '<svg' 'PNG image data, 1200 x 600'
# Excel's convention on Windows: a new log starts with the UTF-8 byte-order mark, which the trend
# program above took.
check "cli: the watch's new log starts with a byte-order mark" \
    "$(head -c 3 "$drive_c/bus.csv" | od -An -tx1; head -n 1 "$drive_c/bus.csv" | tail -c +4)" \
    '^ ef bb bf$' '^utc,monotonic_s,station,'
check "trend: the watch's log as PNG" \
    "$(trend 'C:\bus.csv' --output 'C:\bus.png' --size 800x400; echo "exit $?"
        file "$drive_c/bus.png")" '^exit 0$' 'PNG image data, 800 x 400'
check "trend: a file that is no log" \
    "$(trend "$programs\\LICENSE.txt" --output 'C:\no.svg'; echo "exit $?"
        [ -e "$drive_c/no.svg" ] || echo "nothing written")" \
    'is not a log written by taven9-cli watch --csv' '^exit 2$' '^nothing written$'
skip "43000 and 56000 baud: Wine reports them set, but the pseudo-terminal runs at 38400"
skip "a port in use: Wine lets a second program open a port that another one holds"
skip "modem lines: Wine's calls for them fail on a pseudo-terminal (error 50)"

# The window, on a virtual screen with a window manager, driven by clicks at its controls'
# places; what it shows is read back through the clipboard.
# Wine's desktop comes up with the first program that needs it; one that came up without a
# screen shows no window, so the window starts Wine afresh on the virtual screen.
timeout 30 wineserver -k 2>/dev/null || true
timeout 30 wineserver -w 2>/dev/null || true
start_sim "$sim_program" "$com5" "$work/sim.out" --temps "$temps"
mkdir -p docs
cat >"$work/window.sh" <<'SH'
set -u
wine=$1 out=$2 work=$3
openbox >/dev/null 2>&1 &
wm=$!
timeout 30 wineserver -p >/dev/null 2>&1
timeout 120 "$wine" "C:\\Program Files\\TAVEN9\\taven9.exe" >/dev/null 2>&1 &
app=$!
trap 'kill $app $wm 2>/dev/null; timeout 30 wineserver -k 2>/dev/null' EXIT
windows() { xwininfo -root -tree | awk '/"TAVEN / {print $1}'; }
id=""
for _ in $(seq 1 600); do
    id=$(windows | head -n 1)
    [ -n "$id" ] && break
    sleep 0.1
done
[ -n "$id" ] || { echo "window: did not appear"; exit 1; }
echo "window: appeared"
sleep 1
# Places in the window, in pixels, of the middle of the controls used.
click() { xdotool mousemove --window "$id" "$1" "$2" click 1; sleep 0.3; }
port() { click 45 82; xdotool key ctrl+a; xdotool type "$1"; sleep 0.3; }
copy() { xdotool key ctrl+a ctrl+c; sleep 0.3; timeout 5 xclip -o -selection clipboard 2>/dev/null; }
port COM5
click 131 107 # 打开
click 188 180 # the live temperatures' 读取
monitor=""
for _ in $(seq 1 40); do
    click 200 500
    monitor=$(copy)
    grep -q '接收' <<<"$monitor" && break
    sleep 0.5
done
click 200 500 # the selection goes
click 300 20  # and the focus, for the picture
sleep 0.5
import -frame -window "$id" "$out"
echo "monitor: $(tr '\t\n' '  ' <<<"$monitor")"
click 88 180
echo "temperature: $(copy)"
click 66 107 # 关闭
port COM9
click 131 107
box=""
for _ in $(seq 1 40); do
    [ "$(windows | wc -l)" -ge 2 ] && box=$(copy) && [ -n "$box" ] && break
    sleep 0.5
done
echo "message: $(tr '\r\n' '  ' <<<"$box")"
xdotool key Return
SH
window=$(timeout 300 xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
    bash "$work/window.sh" "$wine" "$work/windows.png" "$work" 2>/dev/null || true)
stop_sim
start_wineserver
sed 's/^/      /' <<<"$window"
check "window: COM5 opened, the temperatures read, the monitor shows request and reply" "$window" \
    '^window: appeared$' '^monitor: 发送: +00 +03 +00 +28 +00 +03 +84 +12 .*接收: 01 03 06 01 06 01 11 01 1C' \
    '^temperature: 26\.2$'
check "window: a port that does not exist" "$window" '^message: .*打开串口出错.*COM9: 没有这个串口设备'
if [ -s "$work/windows.png" ]; then
    cp "$work/windows.png" docs/windows.png
    echo "      the window's picture: docs/windows.png"
fi

timeout 120 "$wine" "$programs\\uninstall.exe" /S || true
# The uninstaller copies itself away and runs from there; it is done once the folder and the
# start-menu entry are gone.
for _ in $(seq 1 200); do
    [ -e "$installed" ] || [ -e "$menu" ] || break
    sleep 0.1
done
if [ ! -e "$installed" ] && [ ! -e "$menu" ]; then
    ok "uninstaller: /S removes the program folder and the start-menu entry"
else
    fail "uninstaller: left $(find "$installed" "$menu" 2>/dev/null | head -n 5 | tr '\n' ' ')"
fi

echo "Wine: $passed passed, $failed failed, $skipped skipped"
[ "$failed" = 0 ]
