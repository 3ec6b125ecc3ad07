#!/usr/bin/env bash
# platforms/web/build.sh web: builds ostrel and kavrin for the web with
# Debian's Emscripten into the row's programs folder, in site/ (build/web/site/): a static site of the programs' JavaScript and WebAssembly,
# their pages, icons and the sample music (toolchain.cmake and the pages of
# platforms/web/).
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/targets.sh

# Optimized for size (-Oz): what the browser loads is the figure that counts.
target=${1:?usage: platforms/web/build.sh TARGET (web)}
target_row "$target"
out=$target_programs
cmake -S "$build_source" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$build_source/platforms/web/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_CXX_FLAGS_MINSIZEREL="-Oz -DNDEBUG" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$out" --parallel "$(nproc)"
