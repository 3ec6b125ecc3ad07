#!/usr/bin/env bash
# platforms/web/record.sh TARGET FILE: the lines of the release record
# (scripts/release-record.sh) that say where the site's zip FILE was built and
# from what: here, with Debian's Emscripten and the clang, lld and LLVM it
# runs.
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/../.."
. scripts/lib/build-record.sh

clang=$(dpkg -S "$(readlink -f "$(em-config LLVM_ROOT)/clang")" | cut -d: -f1)
record_host on_host
record_packages on_host Toolchain cmake emscripten "$clang" "lld-${clang#clang-}" "llvm-${clang#clang-}" binaryen \
    nodejs node-acorn zip
