#!/usr/bin/env bash
# Builds the demos and their tests and runs the whole suite. The tests start
# their own X server (Xvfb) and record sound with SDL's disk audio driver, so
# no display or sound card is needed.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh --test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build build --parallel
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
