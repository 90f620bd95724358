#!/usr/bin/env bash
# Tries the Debian package as a technician meets it, as root on a Debian machine: lints it,
# installs it with apt, runs the installed programs without a display, finds and renders the
# installed man pages in English and Chinese, validates the desktop entry and the metainfo,
# starts the installed window from its desktop entry on a virtual screen against the installed
# virtual transmitter and has it find the transmitter, reads and searches it with the installed
# taven9-cli, then removes the package and checks that its files are gone.
#   scripts/check-package.sh [PACKAGE.deb]   (default: builds one with scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
if [ "$(id -u)" != 0 ]; then
    echo "check-package.sh installs and removes the package: run it as root" >&2
    exit 1
fi
ensure_packages "${CHECK_PACKAGES[@]}"
if [ $# -gt 0 ]; then
    deb=$(realpath "$1")
else
    deb=$(scripts/package.sh | tail -n 1)
fi
version=$(dpkg-deb -f "$deb" Version)
app_id=org.example.taven9_tool.taven9
step() { echo "== $*"; }
fail() {
    echo "check-package.sh: $*" >&2
    exit 1
}

step "lintian $(basename "$deb")"
lintian --fail-on error,warning "$deb"
# A Wayland session without XWayland needs Qt's Wayland plugin; the completion needs bash-completion.
for recommended in qt6-wayland bash-completion; do
    dpkg-deb -f "$deb" Recommends | grep -qw "$recommended" ||
        fail "the package does not recommend $recommended"
done

step "apt-get install $deb"
[ -n "${TAVEN9_APT_UPDATED:-}" ] || apt_get update -qq
apt_quiet() { apt_get -y -qq -o Dpkg::Use-Pty=0 "$@"; }
apt_quiet install "$deb"
mapfile -t files < <(dpkg-query -L taven9)

work=$(mktemp -d)
installed=1
cleanup() {
    stop_sim
    rm -rf "$work"
    # A check that failed half-way does not leave the package behind.
    [ "$installed" = 0 ] || apt_quiet remove taven9 >/dev/null 2>&1 || true
}
trap cleanup EXIT

step "the installed programs without a display"
headless() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }
[ "$(headless taven9 --version)" = "taven9 $version" ] || fail "taven9 --version is not $version"
headless taven9 --help | grep -q -- '--ports' || fail "taven9 --help does not list --ports"
mkdir "$work/ports"
ln -s /dev/ttyS3 "$work/ports/com7"
headless env TAVEN9_PORTS_DIR="$work/ports" taven9 --ports >"$work/ports.txt"
cat "$work/ports.txt"
[ "$(grep -c '^COM[0-9]' "$work/ports.txt")" = 20 ] || fail "taven9 --ports does not list COM1 to COM20"
grep -q '^COM7 .*entry com7 -> /dev/ttyS3$' "$work/ports.txt" || fail "taven9 --ports misses com7"
headless env LANGUAGE=en taven9-sim --help | grep -q '^Usage: taven9-sim' || fail "taven9-sim --help"
[ "$(headless taven9-cli --version)" = "taven9-cli $version" ] ||
    fail "taven9-cli --version is not $version"
headless taven9-cli --help | grep -q -- '--retries' || fail "taven9-cli --help does not list --retries"
# The command line is a QtCore program: no widgets, so it runs where no display library is.
if ldd /usr/bin/taven9-cli | grep -q 'libQt6Widgets\|libQt6Gui'; then
    fail "taven9-cli links Qt's GUI libraries"
fi

step "the installed man pages"
# The index that apropos reads is brought up to date as man-db's own trigger would.
mandb -q
for word in modbus serial; do
    found=$(apropos "$word")
    echo "apropos $word:"
    grep '^taven9' <<<"$found" || true
    for page in taven9 taven9-cli taven9-sim; do
        grep -q "^$page (1) " <<<"$found" || fail "apropos $word does not find $page(1)"
    done
done
for page in taven9 taven9-cli taven9-sim; do
    [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || fail "man -w $page: $(man -w "$page")"
    [ "$(man -w -L zh_CN "$page")" = "/usr/share/man/zh_CN/man1/$page.1.gz" ] ||
        fail "man -w -L zh_CN $page: $(man -w -L zh_CN "$page")"
done
echo "man -w -L zh_CN taven9: $(man -w -L zh_CN taven9)"
scripts/check-man.sh /usr/share/man/man1/taven9*.1.gz /usr/share/man/zh_CN/man1/taven9*.1.gz

step "bash completion of taven9-cli"
# As an interactive shell meets it: bash-completion loads it by the command's name.
offered=$(bash -c '. /usr/share/bash-completion/bash_completion
    _completion_loader taven9-cli
    COMP_WORDS=(taven9-cli re) COMP_CWORD=1
    "$(complete -p taven9-cli | sed "s/.*-F \([^ ]*\) .*/\1/")" taven9-cli re taven9-cli
    echo "${COMPREPLY[*]}"')
echo "taven9-cli re<Tab>: $offered"
[ "$offered" = "read restore" ] || fail "the bash completion of taven9-cli did not offer read restore"

step "desktop entry and metainfo"
desktop-file-validate "/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "/usr/share/metainfo/$app_id.metainfo.xml"
for icon in 24x24/apps/$app_id.png scalable/apps/$app_id.svg; do
    [ -f "/usr/share/icons/hicolor/$icon" ] || fail "no icon $icon"
done

step "the window from its desktop entry, against the virtual transmitter on COM1"
rm "$work/ports/com7"
start_sim taven9-sim "$work/ports/com1" "$work/sim.out" --stats "$work/stats" ||
    fail "taven9-sim did not start"
# On the virtual screen: start the entry, find the window by its title, press "自动查找" (the
# auto-search), and wait until the transmitter has answered the window.
export TAVEN9_PORTS_DIR=$work/ports SIM_PID=$sim_pid STATS=$work/stats
export DESKTOP_FILE=/usr/share/applications/$app_id.desktop
cat >"$work/window.sh" <<'SCRIPT'
set -euo pipefail
gio launch "$DESKTOP_FILE"
# Found by its class, plain ASCII (the leader window Qt makes has it too, but is never shown), and
# known by its title in _NET_WM_NAME, UTF-8 whatever the locale: under the C locale of a fresh
# machine the older WM_NAME holds no Chinese that a search could match.
window=$(timeout 60 xdotool search --sync --onlyvisible --classname '^taven9$' | head -n 1)
title=$(LC_ALL=C.UTF-8 xprop -id "$window" _NET_WM_NAME |
    sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p')
case "$title" in
"TAVEN 调试软件 "*) ;;
*)
    echo "the window's title is \"$title\", not \"TAVEN 调试软件 …\"" >&2
    exit 1
    ;;
esac
pid=$(xdotool getwindowpid "$window")
echo "window $window \"$title\" of $(readlink "/proc/$pid/exe")"
# the centre of "自动查找"
xdotool mousemove --window "$window" 236 104 click 1
replies=0
for _ in $(seq 600); do
    kill -USR1 "$SIM_PID"
    sleep 0.1
    replies=$(sed -n 's/^replies=//p' "$STATS" 2>/dev/null || true)
    [ "${replies:-0}" -gt 0 ] && break
done
# SIGTERM closes the window and its port; it has gone, lock file and all, before the screen does.
kill "$pid"
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
! kill -0 "$pid" 2>/dev/null || { echo "the window did not end on SIGTERM" >&2; exit 1; }
[ "${replies:-0}" -gt 0 ] || { echo "the window did not reach the transmitter" >&2; exit 1; }
echo "the transmitter answered the window: replies=$replies"
SCRIPT
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/window.sh"
cat "$work/stats"
lock=/var/lock/LCK..$(head -n 1 "$work/sim.out" | sed 's#^/dev/##; s#/#_#g')
[ ! -e "$lock" ] || fail "the window left its lock file $lock behind"

step "the installed taven9-cli against the virtual transmitter on COM1"
taven9-cli --port COM1 read all
# The transmitter's temperatures drift: any number will do.
taven9-cli --json search | tee "$work/search.json"
grep -qx '{"baud":9600,"address":1,"temp":[-0-9.]*}' "$work/search.json" ||
    fail "taven9-cli search did not find the transmitter at 9600"

step "the installed taven9-cli on the installed virtual transmitter's network ports"
stop_sim
start_sim taven9-sim "$work/ports/com1" "$work/sim.out" --listen 127.0.0.1:0 \
    --listen-modbus-tcp 127.0.0.1:0 || fail "taven9-sim did not start with --listen"
raw=$(sed -n 2p "$work/sim.out")
gateway=$(sed -n 3p "$work/sim.out")
taven9-cli --port "socket://$raw" read temps
taven9-cli --port "modbus-tcp://$gateway" --address 1 read temps
stop_sim

step "the watch service's unit, as systemd reads it"
# Offline, from the unit folders: no systemd needs to run here.
if command -v systemd-analyze >/dev/null; then
    said=$(systemd-analyze verify --man=no taven9-watch@line1.service 2>&1) ||
        fail "systemd-analyze verify refused taven9-watch@line1.service: $said"
    [ -z "$said" ] || fail "systemd-analyze verify found fault with taven9-watch@line1.service: $said"
    echo "taven9-watch@line1.service: systemd-analyze verify finds nothing to say"
else
    echo "no systemd-analyze here (systemd is not installed): not verified"
fi

step "apt-get remove taven9"
apt_quiet remove taven9
installed=0
# Directories may stay only where another package still owns them.
left=()
for f in "${files[@]}"; do
    if [ -d "$f" ]; then
        dpkg-query -S "$f" >/dev/null 2>&1 || left+=("$f")
    elif [ -e "$f" ] || [ -L "$f" ]; then
        left+=("$f")
    fi
done
[ ${#left[@]} -eq 0 ] || fail "left behind: ${left[*]}"
! dpkg-query -W -f='${Status}\n' taven9 2>/dev/null | grep -q 'install ok installed' ||
    fail "still installed"
echo "removed: none of its ${#files[@]} paths is left, but directories other packages own"
