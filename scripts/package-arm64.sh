#!/usr/bin/env bash
# Makes the arm64 Debian package, dist/sdl-demos_<version>_arm64.deb: a
# release build for /usr in build-pkg-arm64/, cross-compiled inside the arm64
# build root (scripts/arm64-root.sh) with Debian's hardening flags for arm64
# (dpkg-buildflags), and packed there by cpack, whose dpkg-shlibdeps reads
# the dependencies off the arm64 libraries installed in the root. Run through
# ./package.sh.
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/.."
. scripts/arm64-root.sh

scripts/install-deps.sh --arm64
arm64_root

# Everything below runs in the build root, with the host architecture arm64
# (dpkg-architecture -a), as a Debian cross build of the package would.
in_arm64_root dpkg-architecture -aarm64 -c sh -euc '
    cd /src
    flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
    # CMAKE_BUILD_TYPE=None: the optimization is dpkg-buildflags'\'', as in Debian'\''s own builds.
    cmake -S . -B build-pkg-arm64 -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
          -DCMAKE_TOOLCHAIN_FILE=/src/cmake/toolchain-arm64.cmake -DCMAKE_INSTALL_PREFIX=/usr \
          -DCPACK_DEBIAN_PACKAGE_ARCHITECTURE=arm64 \
          -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
          -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
    cmake --build build-pkg-arm64 --parallel "$(nproc)" >/dev/null
    rm -f build-pkg-arm64/*.deb
    cd build-pkg-arm64 && cpack -G DEB >/dev/null
'

mkdir -p dist
rm -f dist/sdl-demos_*_arm64.deb
cp build-pkg-arm64/sdl-demos_*_arm64.deb dist/
ls dist/sdl-demos_*_arm64.deb
