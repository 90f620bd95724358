# Shared set-up for ./run, ./test and the benchmarks: Debian packages and the CMake build.

# qt6-l10n-tools: lrelease builds the Chinese translation, lupdate checks it.
BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools qt6-serialport-dev
    qt6-l10n-tools libgl-dev fonts-noto-cjk)
# ./run: on a Wayland session Qt's Wayland platform plugin, without which the window cannot open
# where there is no XWayland.
RUN_PACKAGES=()
if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    RUN_PACKAGES+=(qt6-wayland)
fi
# ./test: the peers that the network-line tests talk to: a serial device server, a Modbus TCP
# master and a Modbus TCP server (Debian's python3 runs it); for the lamp read as a screen reader
# reads it, a virtual X screen, a session bus, the accessibility bus and its Python client; man,
# groff and the locale data that render the man pages in English and Chinese; librsvg's
# rsvg-convert, another renderer that the trend program's SVG pictures are drawn with.
TEST_PACKAGES=(ser2net mbpoll python3-pymodbus xvfb dbus-daemon at-spi2-core gir1.2-atspi-2.0
    python3-gi man-db groff-base locales librsvg2-bin)
# ./benchmark: libmodbus and mbpoll are the reference Modbus masters, pymodbus (with the serial
# support it needs) a reference script; strace and valgrind count each exchange's system calls
# and heap allocations; the network round trip runs ser2net beside them; hyperfine times the
# trend program's pictures.
BENCH_PACKAGES=(libmodbus-dev pkg-config mbpoll python3-pymodbus python3-serial-asyncio strace
    valgrind ser2net hyperfine)
# scripts/package.sh: dpkg-shlibdeps and Debian's build flags; CPack looks at the binaries with file.
PACKAGE_PACKAGES=(dpkg-dev file binutils)
# scripts/check-package.sh: what checks the package, finds and renders its man pages, and tries
# the installed window and the installed completion.
CHECK_PACKAGES=(lintian desktop-file-utils appstream xvfb xauth xdotool libglib2.0-bin
    bash-completion man-db groff-base locales)
# scripts/fuzz.sh: clang with its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-dev)
# scripts/format.sh: clang-format (version 14 on Debian 12), and git for the list of sources.
FORMAT_PACKAGES=(clang-format git)

# scripts/windows-qt.sh and scripts/windows.sh: the mingw-w64 compilers (POSIX threads), the
# source package tools and perl for the cross Qt, the host lrelease, NSIS and zip for the
# installer and the archive, Wine and a virtual screen for the check (rsvg-convert draws the
# SVG that the Windows trend program writes).
WINDOWS_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools qt6-l10n-tools
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-tools dpkg-dev perl nsis zip wine wine64 xvfb xauth x11-utils openbox xdotool xclip
    imagemagick librsvg2-bin)

# Installs the Debian packages that are missing: with apt-get when root, otherwise it prints the
# command to run (with sudo, or with su -c as root) and stops.
ensure_packages() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" = 0 ]; then
        echo "Installing ${missing[*]}" >&2
        if [ -z "${TAVEN9_APT_UPDATED:-}" ]; then
            apt-get update -qq >&2
            export TAVEN9_APT_UPDATED=1
        fi
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
            "${missing[@]}" >&2
    else
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        echo "or, where there is no sudo, as root:" >&2
        echo "  su -c 'apt-get install -y ${missing[*]}'" >&2
        exit 1
    fi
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
