#!/usr/bin/env bash
# platforms/linux/build.sh arm64: builds both demos for the target's
# architecture, arm64 Linux, into its row's programs folder, with Debian's cross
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

target=${1:?usage: platforms/linux/build.sh TARGET (a row of targets.txt built for Linux here)}
target_row "$target"
arch=$target_architecture
if [ "$target_system" != linux ] || [ -z "$arch" ] || [ -z "$target_build" ]; then
    echo "platforms/linux/build.sh builds no $target: its row is no Linux architecture built here" >&2
    exit 64
fi
# The folder as the build root sees it.
build_dir=$(in_build_root_path "$target_programs")

scripts/install-deps.sh "--$arch"
build_root "$arch"
in_build_root cmake -S /src -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DCMAKE_TOOLCHAIN_FILE="/src/platforms/linux/toolchain-$arch.cmake" -DDEMO_TEST_INTERPOSER=ON >/dev/null
in_build_root cmake --build "$build_dir" --parallel "$(nproc)"
echo "$target programs: $target_programs/ostrel/ostrel and $target_programs/kavrin/kavrin"
