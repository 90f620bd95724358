#!/usr/bin/env bash
# Builds Qt for 64-bit Windows (mingw-w64) from Debian's own qt6-base source package, once, into a
# cache outside the work tree; a second run finds the stamp and does nothing.
#   scripts/windows-qt.sh            prints the cached Qt's prefix as its last line
#   TAVEN9_WINDOWS_CACHE=DIR         where the cache lives (default ~/.cache/taven9-windows)
#   TAVEN9_WINDOWS_JOBS=N            build jobs (default: the machine's cores)
# Debian ships no Qt for mingw, and the serial-port module's source is not served, so only
# Core, Gui, Widgets and Network are built; the Windows build has its own serial adapter.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

cache=${TAVEN9_WINDOWS_CACHE:-$HOME/.cache/taven9-windows}
jobs=${TAVEN9_WINDOWS_JOBS:-$(nproc)}
prefix=$cache/qt6-mingw64
toolchain=$cache/mingw64-toolchain.cmake

# The same packages serve the cross build of the tool and its check under Wine.
ensure_packages "${WINDOWS_PACKAGES[@]}"

# The host Qt's tools (moc, rcc, uic, ...) run during the cross build; they must be the same
# version as the source, so the source is that of the installed qt6-base-dev.
host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)

# Debian's trimmed source has no wintab.h (tablet events, direct2d), and without direct2d the
# platform plugin does not link unless directwrite3 is off too.
configure_line=(-release -shared -opensource -confirm-license -platform win32-g++
    -xplatform win32-g++ -qt-host-path /usr -prefix "$prefix" -nomake examples -nomake tests
    -no-feature-tabletevent -no-direct2d -no-feature-directwrite3 -no-opengl -no-dbus
    -no-feature-sql -no-feature-printsupport -no-feature-concurrent -no-feature-xml
    -no-feature-testlib -no-openssl -no-icu
    -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-pcre -qt-harfbuzz
    -- -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF)

stamp_text() {
    sha256sum "$0" | cut -d' ' -f1
    echo "qt6-base $host_version"
    printf '%s\n' "${configure_line[@]}"
}
stamp=$cache/stamp
if [ -f "$stamp" ] && [ -f "$prefix/bin/Qt6Core.dll" ] && [ "$(cat "$stamp")" = "$(stamp_text)" ]; then
    echo "The cross Qt is up to date in $prefix" >&2
    echo "$prefix"
    exit 0
fi

mkdir -p "$cache"
rm -rf "$prefix" "$stamp"
work=$(mktemp -d "$cache/build.XXXXXX")
# deb822 form where the system has it (Debian 12), the one-line form otherwise.
srclist=/etc/apt/sources.list.d/taven9-qt-source.sources
[ -f /etc/apt/sources.list.d/debian.sources ] || srclist=/etc/apt/sources.list.d/taven9-qt-source.list
cleanup() {
    rm -f "$srclist"
    rm -rf "$work"
}
trap cleanup EXIT

cat >"$toolchain" <<'EOF'
# 64-bit Windows with the POSIX-threads flavour of mingw-w64 (std::thread, as Qt needs).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
EOF

# The source comes from Debian's own archive: a deb-src entry for the same suites as the binary
# entries, present only while the source is fetched.
if [ "$(id -u)" != 0 ]; then
    echo "Getting Debian's qt6-base source needs root (a deb-src entry and apt-get update)." >&2
    exit 1
fi
if [ "${srclist##*.}" = sources ]; then
    sed -n 's/^Types: *deb$/Types: deb-src/p; /^Types:/!p' /etc/apt/sources.list.d/debian.sources
else
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list
fi >"$srclist"
echo "Getting the qt6-base source ($host_version)" >&2
apt_get update -qq >&2
(cd "$work" && apt_get source -qq --download-only "qt6-base=$host_version" >&2 &&
    dpkg-source -x qt6-base_*.dsc src >/dev/null)
rm -f "$srclist"
apt_get update -qq >&2 || true
echo "Configuring and building Qt for Windows with $jobs jobs (log: $work/build.log)" >&2
mkdir "$work/build"
start=$(date +%s)
(
    cd "$work/build"
    ../src/configure "${configure_line[@]}" >"$work/build.log" 2>&1 &&
        cmake --build . --parallel "$jobs" >>"$work/build.log" 2>&1 &&
        cmake --install . >>"$work/build.log" 2>&1
) || {
    tail -n 40 "$work/build.log" >&2
    cp "$work/build.log" "$cache/failed-build.log"
    echo "The cross Qt did not build; the whole log is in $cache/failed-build.log" >&2
    exit 1
}
stamp_text >"$stamp"
echo "The cross Qt is built in $prefix ($(($(date +%s) - start)) s, $(du -sh "$prefix" | cut -f1))" >&2
echo "$prefix"
