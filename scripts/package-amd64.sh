#!/usr/bin/env bash
# Makes the amd64 Debian package, dist/sdl-demos_<version>_amd64.deb: a
# release build in build-pkg/ installed under /usr, compiled with Debian's own
# hardening flags (dpkg-buildflags), packed by cpack. Run through ./package.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(dpkg --print-architecture)" != amd64 ]; then
    echo "the amd64 package is built on an amd64 machine, not $(dpkg --print-architecture)" >&2
    exit 2
fi
scripts/install-deps.sh --package

flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
# CMAKE_BUILD_TYPE=None: the optimization is dpkg-buildflags', as in Debian's own builds.
cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr \
      -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
      -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
cmake --build build-pkg --parallel >/dev/null
rm -f build-pkg/*.deb
(cd build-pkg && cpack -G DEB >/dev/null)

mkdir -p dist
rm -f dist/sdl-demos_*_amd64.deb
cp build-pkg/sdl-demos_*_amd64.deb dist/
ls dist/sdl-demos_*_amd64.deb
