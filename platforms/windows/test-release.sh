#!/usr/bin/env bash
# platforms/windows/test-release.sh windows [ZIP]: unpacks the Windows release
# file (by default the one ./package.sh windows made) and runs
# tests/installed_test on it through Wine, the windows row's launcher in
# targets.txt, on each of its row's runtimes: every DLL needed is in it and
# no other, ostrel plays the shipped sample from the unpacked folder, kavrin
# draws.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/targets.sh
. scripts/lib/build.sh

target=${1:?usage: platforms/windows/test-release.sh TARGET [ZIP] (windows)}
target_row "$target"
zip=${2:-$(release_file "$target")} || exit
[ -f "$zip" ] || { echo "no $zip: ./package.sh $target makes it" >&2; exit 2; }
scripts/install-deps.sh --test --windows
test_build installed_test

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
unzip -q "$zip" -d "$unpacked"
folder=$(ls -d "$unpacked"/*/)
echo "Testing $zip, unpacked in $folder"
# The test tells Windows' own DLLs from the prefix's system folder.
target_each_runtime "$target" env WINE_BASE_PREFIX="$(platforms/windows/wine-prefix.sh)" INSTALLED_PREFIX="${folder%/}" \
    "$test_build_dir/tests/installed_test"
