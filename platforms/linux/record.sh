#!/usr/bin/env bash
# platforms/linux/record.sh TARGET FILE: the lines of the release record
# (scripts/release-record.sh) that say where FILE, a release file of the Linux
# row TARGET, was built and from what. The Debian packages are built in the
# Debian 12 build root of the row's architecture (scripts/lib/build-root.sh)
# with its g++ 12: natively, or with Debian's cross toolchain for that
# architecture, whose packages are named from it (its C and C++ libraries are
# its -cross packages). The source package is made by dpkg-source, the same
# in every root: no compiler goes into it. A Debian package's record also
# gives its name, version, architecture and dependencies.
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/../.."
. scripts/lib/targets.sh
. scripts/lib/build-root.sh
. scripts/lib/build-record.sh

target=${1:?usage: platforms/linux/record.sh TARGET FILE}
file=${2:?usage: platforms/linux/record.sh TARGET FILE}
target_row "$target"
arch=$target_architecture
native=$(dpkg --print-architecture)
case "$file" in
    *.dsc | *.tar.*)
        build_root "$native" >/dev/null
        record_host in_build_root
        record_packages in_build_root Toolchain dpkg-dev xz-utils
        exit
        ;;
esac

build_root "$arch" >/dev/null
libraries=(libsdl1.2-dev libsdl-mixer1.2-dev libgl-dev libglu1-mesa-dev)
if [ "$arch" = "$native" ]; then
    toolchain=(cmake g++ g++-12 binutils dpkg-dev debhelper libc6-dev)
    sources=("${libraries[@]}" libstdc++-12-dev)
else
    gnu=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)
    toolchain=(cmake "g++-$gnu" "g++-12-$gnu" "binutils-$gnu" dpkg-dev debhelper "libc6-dev-$arch-cross")
    sources=("${libraries[@]/%/:$arch}" "libstdc++-12-dev-$arch-cross")
fi
record_host in_build_root
record_packages in_build_root Toolchain "${toolchain[@]}"
echo "Package: $(dpkg-deb -f "$file" Package) $(dpkg-deb -f "$file" Version) $(dpkg-deb -f "$file" Architecture)"
echo "Depends: $(dpkg-deb -f "$file" Depends)"
record_packages in_build_root Sources "${sources[@]}"
