#!/usr/bin/env bash
# Builds the window and the command line for 64-bit Windows and packs them: an installer and a
# zip in dist/, the installer's path printed last.
#   scripts/windows.sh        the cross Qt from scripts/windows-qt.sh (cached), then build-windows/
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

qt=$(scripts/windows-qt.sh | tail -n 1)
build=build-windows
version=$(sed -n 's/^project(taven9 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=taven9-$version-windows-x64

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
else
    cmake -S . -B "$build" >/dev/null
fi
cmake --build "$build" -j "$(nproc)"

stage=$build/stage/$name
rm -rf "$build/stage"
cmake --install "$build" --prefix "$stage" --strip >/dev/null
# The libraries too: the compiler's run-time comes with its symbols (libstdc++ 23 MB, 2 MB without).
find "$stage" -iname '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

# Every library a shipped file needs is shipped or is part of Windows.
shipped=$(find "$stage" -iname '*.dll' -printf '%f\n' | tr 'A-Z' 'a-z')
missing=$(find "$stage" \( -iname '*.exe' -o -iname '*.dll' \) -print0 |
    xargs -0 -n1 x86_64-w64-mingw32-objdump -p | sed -n 's/^\s*DLL Name: //p' |
    tr 'A-Z' 'a-z' | sort -u | while read -r dll; do
        grep -qx "$dll" <<<"$shipped" && continue
        # The system's API sets and its own libraries (those Wine has as well).
        [[ $dll == api-ms-win-* ]] && continue
        [ -f "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/$dll" ] && continue
        echo "$dll"
    done)
if [ -n "$missing" ]; then
    echo "The Windows programs need libraries that are not shipped: $missing" >&2
    exit 1
fi

mkdir -p dist
zip=dist/$name.zip
setup=dist/$name-setup.exe
rm -f "$zip" "$setup"
(cd "$build/stage" && zip -qr -X "../../$zip" "$name")
makensis -V2 -DSTAGE="$PWD/$stage" -DOUTFILE="$PWD/$setup" "$build/taven9.nsi" >&2
ls -l "$zip" "$setup" | awk '{ printf "%s %d bytes\n", $NF, $5 }' >&2
echo "$setup"
