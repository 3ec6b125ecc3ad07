#!/usr/bin/env bash
# scripts/test-windows-package.sh [ZIP]: unpacks the Windows release file
# (by default the one scripts/package-windows.sh made) and runs
# tests/installed_test on it through Wine: every DLL needed is in it and no
# other, ostrel plays the shipped sample from the unpacked folder, kavrin draws.
set -euo pipefail
cd "$(dirname "$0")/.."

zip=${1:-$(ls dist/sdl-demos-*-windows-x86_64.zip | tail -1)}
[ -f build-windows/launcher.env ] || scripts/build-windows.sh >/dev/null
scripts/install-deps.sh --test
build=build-tests-windows
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DDEMO_TARGET=windows \
    -DDEMO_PROGRAMS_DIR="$PWD/build-windows" \
    -DDEMO_LAUNCHER="$(sed -n 's/^DEMO_LAUNCHER=//p' build-windows/launcher.env)" >/dev/null
cmake --build "$build" --parallel --target installed_test >/dev/null

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
unzip -q "$zip" -d "$unpacked"
folder=$(ls -d "$unpacked"/*/)
prefix=$(scripts/wine-prefix.sh)
echo "Testing $zip, unpacked in $folder"
env $(grep -v '^#' build-windows/launcher.env | grep -v '^DEMO_LAUNCHER=') WINE_BASE_PREFIX="$prefix" \
    SDL_RUNTIME=classic INSTALLED_PREFIX="${folder%/}" "$build/tests/installed_test"
