# Shared set-up for ./run, ./test and the benchmarks: Debian packages and the CMake build.

# qt6-l10n-tools: lrelease builds the Chinese translation, lupdate checks it; libmosquitto-dev
# (found with pkg-config) for watch --mqtt.
BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools qt6-serialport-dev
    qt6-l10n-tools libgl-dev fonts-noto-cjk libmosquitto-dev pkg-config)
# ./run: on a Wayland session Qt's Wayland platform plugin, without which the window cannot open
# where there is no XWayland.
RUN_PACKAGES=()
if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    RUN_PACKAGES+=(qt6-wayland)
fi
# ./test: the peers that the network-line tests talk to: a serial device server, a Modbus TCP
# master and a Modbus TCP server (Debian's python3 runs it; pymodbus's server imports the serial
# modules, which its package only recommends); for the window read as a screen reader reads it, a
# virtual X screen, a session bus, the accessibility bus and its Python client; man, groff and the
# locale data that render the man pages in English and Chinese; librsvg's rsvg-convert, another
# renderer that the trend program's SVG pictures are drawn with; for the watch's plant outputs an
# MQTT broker and its clients, openssl for a test CA, promtool (in prometheus), node-exporter
# read with curl, and systemd-analyze for the service's unit.
TEST_PACKAGES=(ser2net mbpoll python3-pymodbus python3-serial-asyncio xvfb dbus-daemon
    at-spi2-core gir1.2-atspi-2.0 python3-gi man-db groff-base locales librsvg2-bin mosquitto
    mosquitto-clients openssl prometheus prometheus-node-exporter curl systemd)
# ./benchmark: libmodbus and mbpoll are the reference Modbus masters, pymodbus (with the serial
# support it needs) a reference script; strace and valgrind count each exchange's system calls
# and heap allocations; the network round trip runs ser2net beside them; hyperfine times the
# trend program's pictures.
BENCH_PACKAGES=(libmodbus-dev pkg-config mbpoll python3-pymodbus python3-serial-asyncio strace
    valgrind ser2net hyperfine)
# scripts/package.sh: dpkg-shlibdeps and Debian's build flags; CPack looks at the binaries with file.
PACKAGE_PACKAGES=(dpkg-dev file binutils)
# scripts/check-package.sh: what checks the package, finds and renders its man pages, and tries
# the installed window (found and named on its virtual screen) and the installed completion.
CHECK_PACKAGES=(lintian desktop-file-utils appstream xvfb xauth xdotool x11-utils
    libglib2.0-bin bash-completion man-db groff-base locales)
# scripts/fuzz.sh: clang with its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-dev)
# scripts/format.sh: clang-format (version 14 on Debian 12), and git for the list of sources.
FORMAT_PACKAGES=(clang-format git)
# scripts/fresh-check.sh: a minimal Debian made from the mirror, the commit cloned into it, a
# network of its own (user-mode, so the host's network stays as it is) and, from outside, a look
# at the window on its virtual screen.
FRESH_PACKAGES=(debootstrap git ca-certificates slirp4netns iproute2 x11-utils)

# Test peers: programs that the tests and benchmarks start themselves, each with a configuration
# and a port of its own. Their Debian packages would also make them services of the machine, on
# fixed ports and at every boot (ser2net serves /dev/ttyS0 and /dev/ttyS1 on ports 2000 to 3001,
# mosquitto listens on 1883, node-exporter on 9100, prometheus, whose promtool the tests run, on
# 9090). Installed by these scripts, they are not started, and are left disabled.
PEER_PACKAGES=(ser2net mosquitto prometheus-node-exporter prometheus)

# scripts/windows-qt.sh and scripts/windows.sh: the mingw-w64 compilers (POSIX threads), the
# source package tools and perl for the cross Qt, the host lrelease, NSIS and zip for the
# installer and the archive, Wine and a virtual screen for the check (rsvg-convert draws the
# SVG that the Windows trend program writes, file tells the pictures' kind and size).
WINDOWS_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools qt6-l10n-tools
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-tools dpkg-dev perl nsis zip wine wine64 xvfb xauth x11-utils openbox xdotool xclip
    imagemagick librsvg2-bin file)

# apt-get as the scripts run it: without questions, and waiting up to ten minutes for the package
# system's lock that another apt-get or an automatic update may hold.
apt_get() {
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"
}

# Installs the Debian packages that are missing: with apt-get when root, otherwise it prints the
# command to run (with sudo, or with su -c as root) and stops. Test peers among them are installed
# without being started, and left disabled.
ensure_packages() {
    local missing=() peers=()
    local p q
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" = 0 ]; then
        echo "Installing ${missing[*]}" >&2
        if [ -z "${TAVEN9_APT_UPDATED:-}" ]; then
            apt_get update -qq >&2
            export TAVEN9_APT_UPDATED=1
        fi
        local others=()
        for p in "${missing[@]}"; do
            local peer=0
            for q in "${PEER_PACKAGES[@]}"; do
                [ "$p" != "$q" ] || peer=1
            done
            if [ "$peer" = 1 ]; then
                peers+=("$p")
            else
                others+=("$p")
            fi
        done
        # The others as they come; then the peers, with what they need, on their own.
        [ ${#others[@]} -eq 0 ] ||
            apt_get install -y -qq --no-install-recommends "${others[@]}" >&2
        if [ ${#peers[@]} -gt 0 ]; then
            install_without_services "${peers[@]}"
            leave_disabled "${peers[@]}"
        fi
    else
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        echo "or, where there is no sudo, as root:" >&2
        echo "  su -c 'apt-get install -y ${missing[*]}'" >&2
        exit 1
    fi
}

# install_without_services PACKAGE...: apt-get install while a policy-rc.d refuses every start
# (invoke-rc.d and deb-systemd-invoke ask it) of what this install brings; it is taken away again
# however the install ends. A machine that has a policy of its own keeps it.
POLICY_RC=/usr/sbin/policy-rc.d
POLICY_MARK='# Put here by the taven9 scripts while they install test peers: no service starts.'
install_without_services() {
    # One that a run of these scripts left behind when it was killed is theirs to replace.
    if { [ -e "$POLICY_RC" ] || [ -L "$POLICY_RC" ]; } && ! grep -qs "$POLICY_MARK" "$POLICY_RC"; then
        apt_get install -y -qq --no-install-recommends "$@" >&2
        return
    fi
    local status=0 traps
    traps=$(trap -p INT TERM HUP)
    trap 'rm -f "$POLICY_RC"; exit 130' INT
    trap 'rm -f "$POLICY_RC"; exit 143' TERM
    trap 'rm -f "$POLICY_RC"; exit 129' HUP
    printf '%s\n' '#!/bin/sh' "$POLICY_MARK" 'exit 101' >"$POLICY_RC"
    chmod 755 "$POLICY_RC"
    apt_get install -y -qq --no-install-recommends "$@" >&2 || status=$?
    rm -f "$POLICY_RC"
    trap - INT TERM HUP
    eval "$traps"
    return "$status"
}

# leave_disabled PACKAGE...: the packages' services neither enabled at boot nor running.
leave_disabled() {
    local p unit script
    for p in "$@"; do
        while read -r unit; do
            if command -v systemctl >/dev/null; then
                systemctl disable --quiet "$unit" 2>/dev/null || true
                [ ! -d /run/systemd/system ] || systemctl stop "$unit" 2>/dev/null || true
            elif command -v deb-systemd-helper >/dev/null; then
                deb-systemd-helper disable "$unit" >/dev/null 2>&1 || true
            fi
        done < <(dpkg-query -L "$p" | sed -n 's#^\(/usr\)\{0,1\}/lib/systemd/system/\([^/]*\.\(service\|socket\|timer\|path\)\)$#\2#p')
        while read -r script; do
            if [ ! -d /run/systemd/system ]; then
                invoke-rc.d --quiet "$script" stop >/dev/null 2>&1 || true
            fi
            update-rc.d "$script" disable >/dev/null 2>&1 || true
        done < <(dpkg-query -L "$p" | sed -n 's#^/etc/init\.d/\([^/]*\)$#\1#p')
        echo "$p: installed as a test peer, its service not started and disabled" >&2
    done
}

# configure DIR [cmake arguments]: a new build tree with Ninja, an existing one brought up to date
# (the compiler, from CXX, is chosen once, when the tree is new).
configure() {
    local dir=$1
    shift
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    else
        cmake -S . -B "$dir" "$@" >/dev/null
    fi
}

configure_and_build() {
    configure "$@"
    cmake --build "$1" -j "$(nproc)"
}

# The normal build in build/, shared by ./run, ./test, the pictures and the benchmarks that use
# it: one set of flags, so that one of them after another builds nothing new. A warning fails the
# build, as it fails CI.
NORMAL_BUILD_ARGS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
build_normal() {
    configure_and_build build "${NORMAL_BUILD_ARGS[@]}"
}

# use_programs [DIR]: bin is DIR made absolute, or, without DIR, build/bin of the normal build,
# built first. For the scripts that time or photograph programs built elsewhere.
use_programs() {
    if [ -n "${1:-}" ]; then
        bin=$(realpath "$1")
    else
        ensure_packages "${BUILD_PACKAGES[@]}"
        build_normal
        bin=$PWD/build/bin
    fi
}

# start_sim PROGRAM LINK OUTPUT [arguments]: the virtual transmitter in the background, its
# terminal linked at LINK and what it prints in OUTPUT, its process in sim_pid. Returns 1, saying
# so, when it did not start. stop_sim ends it.
sim_pid=""
start_sim() {
    local program=$1 link=$2 output=$3
    shift 3
    "$program" --link "$link" "$@" >"$output" &
    sim_pid=$!
    # It prints its terminal once the link is in place.
    for _ in $(seq 200); do
        [ -s "$output" ] && break
        kill -0 "$sim_pid" 2>/dev/null || break
        sleep 0.05
    done
    if [ ! -s "$output" ] || [ ! -L "$link" ]; then
        echo "The virtual transmitter did not start (see taven9-sim --help)." >&2
        return 1
    fi
}

stop_sim() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
        sim_pid=""
    fi
}

jobs_for_tests() {
    local n
    n=$(nproc)
    [ "$n" -gt 8 ] && n=8
    echo "$n"
}
