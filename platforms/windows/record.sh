#!/usr/bin/env bash
# platforms/windows/record.sh TARGET FILE: the lines of the release record
# (scripts/release-record.sh) that say where the Windows zip FILE was built
# and from what: here, with mingw-w64; the DLLs' sources are the Debian source
# packages platforms/windows/build-deps.sh built them from, as the zip's
# README.txt names them.
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/../.."
. scripts/lib/targets.sh
. scripts/lib/build-record.sh

target=${1:?usage: platforms/windows/record.sh TARGET FILE}
target_row "$target"
record_host on_host
record_packages on_host Toolchain cmake gcc-mingw-w64-x86-64-win32 g++-mingw-w64-x86-64-win32 \
    binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev zip
echo "Sources:"
sed 's/^ */ /' "$target_programs/dll-sources.txt"
