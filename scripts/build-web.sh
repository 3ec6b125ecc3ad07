#!/usr/bin/env bash
# Builds ostrel and kavrin for the web with Debian's Emscripten into
# build/web/site/: a static site of the programs' JavaScript and WebAssembly,
# their pages, icons and the sample music (cmake/toolchain-web.cmake, web/).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/targets.sh

# Optimized for size (-Oz): what the browser loads is the figure that counts.
out=$(build_dir web)
cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-web.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_CXX_FLAGS_MINSIZEREL="-Oz -DNDEBUG" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$out" --parallel "$(nproc)"
