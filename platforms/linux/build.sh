#!/usr/bin/env bash
# platforms/linux/build.sh TARGET: builds both demos for the target's
# architecture (its row's, e.g. arm64) into its row's programs folder, with
# Debian's cross toolchain (platforms/linux/toolchain-ARCH.cmake) inside the
# cached Debian 12 build root of that architecture (scripts/lib/build-root.sh).
# Installs on this machine only what runs those programs (qemu and the
# architecture's runtime libraries: install-deps.sh --arch=ARCH); the tests run
# them through the row's launcher in targets.txt (qemu-aarch64-static for
# arm64), with the architecture's loader and libraries found in Debian's
# multiarch folders.
# It also builds the tests' SDL interposer for that architecture, which they
# preload into its ostrel.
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

scripts/install-deps.sh --arch="$arch"
build_root "$arch"
in_build_root cmake -S /src -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DCMAKE_TOOLCHAIN_FILE="/src/platforms/linux/toolchain-$arch.cmake" -DDEMO_TEST_INTERPOSER=ON >/dev/null
in_build_root cmake --build "$build_dir" --parallel "$(nproc)"
echo "$target programs: $target_programs/ostrel/ostrel and $target_programs/kavrin/kavrin"
