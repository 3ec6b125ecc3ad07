#!/usr/bin/env bash
# scripts/package-deb.sh amd64|arm64: makes the Debian package of that
# architecture, dist/sdl-demos_<version>_<arch>.deb: a release build for /usr
# in build/package-<arch>/, compiled with Debian's hardening flags for that
# architecture (dpkg-buildflags) and packed by cpack, whose dpkg-shlibdeps
# names the dependencies from the libraries it was linked with. The amd64
# package is built on this machine; the arm64 one is cross-compiled inside the
# arm64 build root (scripts/arm64-root.sh), where its libraries are, with the
# host architecture arm64 (dpkg-architecture -a), as a Debian cross build of
# the package would be. Run through ./package.sh.
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/.."
. scripts/targets.sh

arch=${1:?usage: scripts/package-deb.sh amd64|arm64}
build=$(build_dir "package-$arch")
# The release build and cpack, run in the folder given (the project's, here or in a root).
release_build='
    cd "$1"
    build=$2
    shift 2
    flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
    # CMAKE_BUILD_TYPE=None: the optimization is dpkg-buildflags'\'', as in Debian'\''s own builds.
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr \
          -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
          -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" "$@" >/dev/null
    cmake --build "$build" --parallel "$(nproc)" >/dev/null
    rm -f "$build"/*.deb
    cd "$build" && cpack -G DEB >/dev/null
'
case "$arch" in
    amd64)
        if [ "$(dpkg --print-architecture)" != amd64 ]; then
            echo "the amd64 package is built on an amd64 machine, not $(dpkg --print-architecture)" >&2
            exit 2
        fi
        scripts/install-deps.sh --package
        sh -euc "$release_build" release-build "$PWD" "$build"
        ;;
    arm64)
        . scripts/arm64-root.sh
        scripts/install-deps.sh --arm64
        arm64_root
        in_arm64_root dpkg-architecture -aarm64 -c sh -euc "$release_build" release-build /src "$build" \
            -DCMAKE_TOOLCHAIN_FILE=/src/cmake/toolchain-arm64.cmake -DCPACK_DEBIAN_PACKAGE_ARCHITECTURE=arm64
        ;;
    *)
        echo "no Debian package for $arch: amd64 or arm64" >&2
        exit 64
        ;;
esac

mkdir -p dist
rm -f dist/sdl-demos_*_"$arch".deb
cp "$build"/sdl-demos_*_"$arch".deb dist/
ls dist/sdl-demos_*_"$arch".deb
