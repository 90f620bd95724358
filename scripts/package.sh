#!/usr/bin/env bash
# Builds the Debian package with CPack in build-package/ and writes it to
# dist/taven9_<version>_<arch>.deb. The package's path is the only line on standard output, and
# so the last line of the output; the build's own output goes to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"

# Debian's own compiler and linker flags, hardening included, as a package built by Debian has.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

build=build-package
{
    configure_and_build "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DTAVEN9_TESTS=OFF "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags"
    rm -rf "$build/cpack"
    cpack --config "$build/CPackConfig.cmake" -B "$build/cpack"
} >&2

debs=("$build"/cpack/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || {
    echo "package.sh: expected one package in $build/cpack, found: ${debs[*]}" >&2
    exit 1
}
mkdir -p dist
deb=dist/$(basename "${debs[0]}")
mv -f "${debs[0]}" "$deb"
realpath "$deb"
