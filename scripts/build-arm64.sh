#!/usr/bin/env bash
# Builds both demos for arm64 Linux into build-arm64/, with Debian's cross
# toolchain (cmake/toolchain-arm64.cmake) inside the cached Debian 12 build
# root of scripts/arm64-root.sh. Installs on this machine only what runs the
# arm64 programs (qemu and the arm64 runtime libraries: install-deps.sh
# --arm64), and writes build-arm64/launcher.env, which tells ./test.sh how to
# run them: qemu-aarch64-static PROGRAM, with the arm64 loader and libraries
# found in Debian's multiarch folders.
# It also builds the tests' SDL interposer for arm64, which they preload into
# the arm64 ostrel.
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/.."
. scripts/arm64-root.sh

build_dir=build-arm64

scripts/install-deps.sh --arm64
arm64_root
in_arm64_root cmake -S /src -B "/src/$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DCMAKE_TOOLCHAIN_FILE=/src/cmake/toolchain-arm64.cmake -DDEMO_TEST_INTERPOSER=ON >/dev/null
in_arm64_root cmake --build "/src/$build_dir" --parallel "$(nproc)"

cat >"$build_dir/launcher.env" <<END
# Written by scripts/build-arm64.sh: the arm64 programs run through qemu.
DEMO_LAUNCHER=qemu-aarch64-static
END
echo "arm64 programs: $build_dir/ostrel/ostrel and $build_dir/kavrin/kavrin"
