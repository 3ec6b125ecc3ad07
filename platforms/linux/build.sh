#!/usr/bin/env bash
# Builds both demos for arm64 Linux into build/arm64/, with Debian's cross
# toolchain (platforms/linux/toolchain-arm64.cmake) inside the cached Debian 12 arm64
# build root of scripts/lib/build-root.sh. Installs on this machine only what runs the
# arm64 programs (qemu and the arm64 runtime libraries: install-deps.sh
# --arm64); the tests run them through qemu-aarch64-static, the arm64 row's
# launcher in targets.txt, with the arm64 loader and libraries found in
# Debian's multiarch folders.
# It also builds the tests' SDL interposer for arm64, which they preload into
# the arm64 ostrel.
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/../.."
. scripts/lib/build-root.sh
. scripts/lib/targets.sh

build_dir=$(build_dir arm64)

scripts/install-deps.sh --arm64
build_root arm64
in_build_root cmake -S /src -B "/src/$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DCMAKE_TOOLCHAIN_FILE=/src/platforms/linux/toolchain-arm64.cmake -DDEMO_TEST_INTERPOSER=ON >/dev/null
in_build_root cmake --build "/src/$build_dir" --parallel "$(nproc)"
echo "arm64 programs: $build_dir/ostrel/ostrel and $build_dir/kavrin/kavrin"
